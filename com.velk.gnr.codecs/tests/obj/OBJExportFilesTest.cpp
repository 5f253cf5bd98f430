#include "LogRecorder.h"
#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace objtest;

class OBJExportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
    gnrtest::TempDir dir;
};

TEST_F(OBJExportFiles, DefaultOptionsWriteOneFileAndItsLibrary) {
    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportLots({quad(L"parcel1"), quad(L"parcel2", 5, 20)}, output.get()), gnr::STATUS_OK);
    ASSERT_TRUE(fs::exists(dir / "base_name_0.obj"));
    ASSERT_TRUE(fs::exists(dir / "base_name.mtl"));
    const std::string text = readFile(dir / "base_name_0.obj");
    EXPECT_NE(text.find("mtllib base_name.mtl\r\n"), std::string::npos);
    const ReadCounts counts = readBack(dir / "base_name_0.obj");
    EXPECT_EQ(counts.faces, 2u);
    EXPECT_EQ(counts.corners, 8u);
    EXPECT_EQ(counts.assimpFaces, 2u);
    EXPECT_EQ(counts.assimpCorners, 8u);
}

TEST_F(OBJExportFiles, StartShapeWritesOneFilePerShapeDuringEncode) {
    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportLots({quad(L"parcel1"), quad(L"parcel2")}, output.get(),
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"fileGranularity", L"START_SHAPE");
                             b.setString(L"baseName", L"model");
                         }),
              gnr::STATUS_OK);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"model.mtl", "model_parcel1.obj", "model_parcel2.obj"}));
    for (const char* f : {"model_parcel1.obj", "model_parcel2.obj"}) {
        const ReadCounts counts = readBack(dir / f);
        EXPECT_EQ(counts.faces, 1u);
        EXPECT_EQ(counts.assimpFaces, 1u);
    }
}

TEST_F(OBJExportFiles, LifecycleThreeLotsThroughThePublicAPI) {
    std::vector<wchar_t> ids(4096);
    std::size_t size = ids.size();
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    gnr::listEncoderIds(ids.data(), &size, &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    const std::wstring list(ids.data());
    EXPECT_NE(list.find(L"com.velk.gnr.codecs.OBJEncoder;"), std::wstring::npos) << list;
    EXPECT_NE(list.find(L"com.velk.gnr.codecs.MTLEncoder;"), std::wstring::npos) << list;

    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportLots(threeLots(), output.get(),
                         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
              gnr::STATUS_OK);
    const ReadCounts counts = readBack(dir / "base_name_0.obj");
    EXPECT_EQ(counts.faces, 1u + 9u + 1u);
    EXPECT_EQ(counts.assimpFaces, 1u + 9u + 1u);
    EXPECT_EQ(counts.corners, 4u + 27u + 3u);
    EXPECT_EQ(counts.assimpCorners, 4u + 27u + 3u);
    EXPECT_EQ(counts.texcoords, 3u);
    // CR LF line ends from file output.
    EXPECT_NE(readFile(dir / "base_name_0.obj").find("\r\ns off\r\n"), std::string::npos);
}

TEST_F(OBJExportFiles, NamesWithPathStepsStayInsideTheFolder) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    auto output = fileOutput(out);
    EXPECT_EQ(exportLots({quad(L"../escape"), quad(L"a/b")}, output.get(),
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"fileGranularity", L"START_SHAPE");
                             b.setString(L"baseName", L"../up");
                         }),
              gnr::STATUS_OK);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        if (!e.is_regular_file())
            continue;
        ++files;
        EXPECT_EQ(e.path().parent_path(), out) << e.path();
        if (e.path().extension() == ".obj")
            readBack(e.path());
    }
    EXPECT_EQ(files, 3u);
}

TEST_F(OBJExportFiles, WithoutMaterialsNoLibrary) {
    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportLots({quad(L"a")}, output.get(),
                         [](gnr::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); }),
              gnr::STATUS_OK);
    EXPECT_FALSE(fs::exists(dir / "base_name.mtl"));
    const ReadCounts counts = readBack(dir / "base_name_0.obj", false);
    EXPECT_EQ(counts.faces, 1u);
}

// Two generations at once into two folders give the files of two runs in turn.
TEST_F(OBJExportFiles, ConcurrencyTwoGenerationsIntoTwoFolders) {
    const auto lots = threeLots();
    auto run = [&](const fs::path& folder) {
        fs::create_directories(folder);
        auto output = fileOutput(folder);
        EXPECT_EQ(exportLots(lots, output.get()), gnr::STATUS_OK);
    };
    run(dir / "sequential");
    std::thread first(run, dir / "first");
    std::thread second(run, dir / "second");
    first.join();
    second.join();
    for (const char* folder : {"first", "second"})
        for (const char* file : {"base_name_0.obj", "base_name.mtl"})
            EXPECT_EQ(readWithoutDate(dir / folder / file), readWithoutDate(dir / "sequential" / file))
                << folder << "/" << file;
}

// Many lots of several rules (one failing) through the OBJ encoder: the same files, byte for byte
// but for the creation date, for every worker count, and readable by an independent reader. The
// grids give blocks longer than the encoder formats in one piece, the pentagon a face with a hole;
// merged by material, one mesh per shape (finalized on the workers), and triangulated.
TEST_F(OBJExportFiles, ConcurrencyManyLotsGiveTheSameFilesForEveryWorkerCount) {
    const ShapeSet shapes = manyLots();
    const std::vector<std::pair<const char*, OptionEdit>> variants = {
        {"by material", {}},
        {"a mesh per shape", [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }},
        {"a triangulated mesh per shape",
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"meshGranularity", L"AS_GENERATED");
             b.setBool(L"triangulateMeshes", true);
             b.setString(L"vertexNormals", L"SET_ALL");
         }},
    };
    for (const auto& [name, edit] : variants) {
        SCOPED_TRACE(name);
        const auto options = validatedOptions(OBJ_ID, edit);
        const fs::path folder = dir / name;
        const FolderExport reference = exportToFolder(shapes, options.get(), 0, folder / "w0");
        ASSERT_FALSE(reference.files.empty());
        const ReadCounts counts = readBack(folder / "w0" / "base_name_0.obj");
        EXPECT_GE(counts.faces, 30000u);
        EXPECT_EQ(counts.assimpFaces, counts.faces);
        for (const std::int32_t workers : {1, 2, 4, 16}) {
            SCOPED_TRACE(workers);
            const FolderExport run =
                exportToFolder(shapes, options.get(), workers, folder / ("w" + std::to_string(workers)));
            EXPECT_EQ(run.status, reference.status);
            EXPECT_EQ(run.files, reference.files);
        }
    }
}

// The city of 4 x 4 houses (green strips touching between lots, five colours, shutters extruded
// from the facades): the same files, byte for byte but for the creation date, for every worker
// count, merged by material (the default) and a mesh per shape; read back by both readers.
TEST_F(OBJExportFiles, ConcurrencyCityGivesTheSameFilesForEveryWorkerCount) {
    const ShapeSet shapes = cityLots(4);
    const std::vector<std::pair<const char*, OptionEdit>> variants = {
        {"by material", {}},
        {"a mesh per shape", [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }},
        // Each lot's reference point is found ahead, beside its leaves.
        {"a file per lot around its centroid",
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"SHAPE_CENTROID");
         }},
    };
    for (const auto& [name, edit] : variants) {
        SCOPED_TRACE(name);
        const auto options = validatedOptions(OBJ_ID, edit);
        const fs::path folder = dir / "city" / name;
        const FolderExport reference = exportToFolder(shapes, options.get(), 0, folder / "w0");
        ASSERT_EQ(reference.status, gnr::STATUS_OK);
        const bool perLot = reference.files.count("base_name_0.obj") == 0;
        const ReadCounts counts = readBack(folder / "w0" / (perLot ? "base_name_lot5.obj" : "base_name_0.obj"));
        EXPECT_GE(counts.faces, (perLot ? 1u : 16u) * 2000u);
        EXPECT_EQ(counts.assimpFaces, counts.faces);
        if (perLot) {
            // Around its own centroid: lot 5 spans 20 to 40 m in x and z, its vertices 11 m at most.
            EXPECT_EQ(reference.files.size(), 17u); // and the material library
            std::istringstream text(reference.files.at("base_name_lot5.obj"));
            std::size_t vertices = 0;
            for (std::string line; std::getline(text, line);) {
                double x = 0, y = 0, z = 0;
                if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) != 3)
                    continue;
                ++vertices;
                EXPECT_LE(std::abs(x), 11.0) << line;
                EXPECT_LE(std::abs(z), 11.0) << line;
            }
            EXPECT_EQ(vertices, counts.vertices);
        }
        for (const std::int32_t workers : {1, 2, 4, 16}) {
            SCOPED_TRACE(workers);
            const FolderExport run =
                exportToFolder(shapes, options.get(), workers, folder / ("w" + std::to_string(workers)));
            EXPECT_EQ(run.status, reference.status);
            EXPECT_EQ(run.files, reference.files);
        }
    }
}

// A text of several formatting windows (over 2^19 lines): with worker threads the calling thread
// writes one window while the next is formatted; the file is the same as without workers.
TEST_F(OBJExportFiles, ConcurrencyATextOfSeveralWindowsIsTheSameForEveryWorkerCount) {
    ShapeSet shapes;
    shapes.add(grid(L"north", 400, 0.0));
    shapes.add(grid(L"south", 400, 500.0));
    const auto options = validatedOptions(OBJ_ID, {});
    const FolderExport reference = exportToFolder(shapes, options.get(), 0, dir / "w0");
    ASSERT_EQ(reference.files.count("base_name_0.obj"), 1u);
    const std::string& text = reference.files.at("base_name_0.obj");
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 1 << 19);
    EXPECT_EQ(readBack(dir / "w0" / "base_name_0.obj").faces, 320000u);
    for (const std::int32_t workers : {2, 16}) {
        SCOPED_TRACE(workers);
        const FolderExport run = exportToFolder(shapes, options.get(), workers, dir / ("w" + std::to_string(workers)));
        EXPECT_EQ(run.status, reference.status);
        EXPECT_EQ(run.files, reference.files);
    }
}

} // namespace

namespace {

// The block with three courtyard lots, exported eight times in one process without workers and
// once with 16: every export the same files, byte for byte (the hip roofs over the courtyards
// included).
TEST_F(OBJExportFiles, ConcurrencyACourtyardBlockGivesTheSameFilesOnEveryRun) {
    const ShapeSet shapes = courtyardBlock();
    const auto options = validatedOptions(OBJ_ID, {});
    const FolderExport reference = exportToFolder(shapes, options.get(), 0, dir / "r0");
    ASSERT_EQ(reference.status, gnr::STATUS_OK);
    ASSERT_EQ(reference.files.count("base_name_0.obj"), 1u);
    const ReadCounts counts = readBack(dir / "r0" / "base_name_0.obj");
    EXPECT_GT(counts.faces, 25u * 200);
    EXPECT_EQ(counts.assimpFaces, counts.faces);
    for (int run = 1; run <= 8; ++run) {
        SCOPED_TRACE(run);
        const std::int32_t workers = run == 8 ? 16 : 0;
        const FolderExport again = exportToFolder(shapes, options.get(), workers, dir / ("r" + std::to_string(run)));
        EXPECT_EQ(again.status, reference.status);
        EXPECT_TRUE(again.files == reference.files);
    }
}

} // namespace

namespace {

bool hasLine(const std::vector<std::wstring>& lines, const std::wstring& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
}

// A lot with a coordinate that is not a number is refused when the shape is made, with the
// shape's name and the first such coordinate in the log; nothing reaches an encoder.
TEST_F(OBJExportFiles, NonFiniteCoordinatesOfALotAreIllegalGeometry) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> vertices, uvs;
        std::wstring line;
    };
    const std::vector<Case> cases = {
        {"NaN corner",
         {0, 0, 0, 10, 0, 0, 10, nan, 10, 0, 0, 10},
         {},
         L"initial shape 'bad lot': vertex 2 (coordinate 7) is not finite"},
        {"infinite corner",
         {0, 0, 0, inf, 0, 0, 10, 0, 10, 0, 0, 10},
         {},
         L"initial shape 'bad lot': vertex 1 (coordinate 3) is not finite"},
        {"NaN UV",
         {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10},
         {0, 0, 1, 0, 1, nan, 0, 1},
         L"initial shape 'bad lot': UV 2 (coordinate 5) is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        ASSERT_EQ(builder->setAttributes(World::get().ruleFile().c_str(), L"Default$Lot", 1, L"bad lot",
                                         World::get().noAttributes(), nullptr),
                  gnr::STATUS_OK);
        const std::uint32_t indices[] = {0, 3, 2, 1};
        const std::uint32_t counts[] = {4};
        ASSERT_EQ(builder->setGeometry(c.vertices.data(), c.vertices.size(), indices, 4, counts, 1), gnr::STATUS_OK);
        if (!c.uvs.empty()) {
            ASSERT_EQ(builder->setUVs(c.uvs.data(), c.uvs.size(), indices, 4, counts, 1, 0), gnr::STATUS_OK);
        }
        gnr::Status status = gnr::STATUS_OK;
        const Owned<const gnr::InitialShape> shape(builder->createInitialShape(&status));
        EXPECT_EQ(shape, nullptr);
        EXPECT_EQ(status, gnr::STATUS_ILLEGAL_GEOMETRY);
        EXPECT_TRUE(hasLine(log.at(gnr::LOG_ERROR), c.line)) << ::testing::PrintToString(log.at(gnr::LOG_ERROR));
    }
}

// A package path with nothing at it: "File not found." and the path in the log, not a damaged
// header.
TEST_F(OBJExportFiles, AMissingRulePackageIsNotFound) {
    LogRecorder log;
    const std::wstring path = (dir / "missing.rpk").wstring();
    gnr::Status status = gnr::STATUS_OK;
    const Owned<const gnr::ResolveMap> map(gnr::createResolveMap((L"file:" + path).c_str(), nullptr, &status));
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(status, gnr::STATUS_FILE_NOT_FOUND);
    EXPECT_TRUE(hasLine(log.at(gnr::LOG_ERROR), L"RPK/7zip file not found: " + path));
    EXPECT_FALSE(hasLine(log.at(gnr::LOG_ERROR), L"invalid header"));
}

// Encoder options that were not completed by the encoder's info: the log names the keys that are
// missing (an empty map misses every key) and those the encoder does not know.
TEST_F(OBJExportFiles, OptionsWithoutTheEncodersKeysAreLoggedByKey) {
    ShapeSet shapes;
    shapes.add(quad(L"parcel"));
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> empty(b->createAttributeMap());
    b->setString(L"baseName", L"x");
    b->setString(L"baseNmae", L"y");
    const Owned<const gnr::AttributeMap> typo(b->createAttributeMap());
    for (const gnr::AttributeMap* options : {empty.get(), typo.get()}) {
        LogRecorder log;
        auto output = fileOutput(dir.path());
        const gnr::AttributeMap* optionList[] = {options};
        const wchar_t* encoders[] = {OBJ_ID};
        EXPECT_NE(gnr::generate(shapes.pointers.data(), 1, nullptr, encoders, 1, optionList, output.get(), nullptr,
                                nullptr, nullptr),
                  gnr::STATUS_OK);
        const std::vector<std::wstring> errors = log.at(gnr::LOG_ERROR);
        EXPECT_TRUE(hasLine(errors, L"options of encoder 'com.velk.gnr.codecs.OBJEncoder': missing keys: "));
        EXPECT_TRUE(hasLine(errors, options == empty.get() ? L"baseName, " : L"unknown keys: baseNmae"))
            << ::testing::PrintToString(errors);
    }
}

} // namespace

namespace {

// A lot whose outline crosses itself (a bow-tie) and a lot whose corners run clockwise seen from
// above (its normal points down) are generated as given, with a warning that names the lot; a
// lot in the right order gets none.
TEST_F(OBJExportFiles, BowTieAndClockwiseLotsAreWarnedAboutByName) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> indices;
        std::wstring line;
    };
    const std::vector<Case> cases = {
        {"bow-tie",
         {0, 3, 1, 2},
         L"Initial shape 'odd lot' contained: 1 face(s) whose outline crosses itself (kept as given); "},
        {"clockwise",
         {0, 1, 2, 3},
         L"Initial shape 'odd lot' contained: 1 face(s) facing down, clockwise seen from above (kept as given); "},
        {"counter-clockwise", {0, 3, 2, 1}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lot lot = quad(L"odd lot");
        lot.indices = c.indices;
        LogRecorder log;
        fs::create_directories(dir / c.name);
        auto output = fileOutput(dir / c.name);
        EXPECT_EQ(exportLots({lot}, output.get()), gnr::STATUS_OK);
        const std::vector<std::wstring> warnings = log.at(gnr::LOG_WARNING);
        if (c.line.empty()) {
            EXPECT_FALSE(hasLine(warnings, L"Initial shape 'odd lot' contained")) << ::testing::PrintToString(warnings);
        } else {
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.line), 1) << ::testing::PrintToString(warnings);
        }
    }
}

} // namespace

namespace {

// Attributes the rule file cannot take are warned about with the lot and the attribute: a value
// of another type than the declared one, a name it does not declare.
TEST_F(OBJExportFiles, AttributesTheRuleCannotTakeAreWarnedAbout) {
    const std::wstring astral = L"h\U0001D11E";
    struct Case {
        const char* name;
        std::function<void(gnr::AttributeMapBuilder&)> set;
        std::wstring line;
    };
    const std::vector<Case> cases = {
        {"a string for a float", [&](gnr::AttributeMapBuilder& b) { b.setString(astral.c_str(), L"tall"); },
         L"initial shape 'lot': SRL Attribute " + astral + L" has wrong type (expected "},
        {"a name not declared", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"hieght", 30); },
         L"initial shape 'lot': attribute 'hieght' is not declared by rule file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        c.set(*b);
        const Owned<const gnr::AttributeMap> attributes(b->createAttributeMap());
        Lot lot = quad(L"lot");
        lot.startRule = L"Default$AttrExtruded";
        lot.attributes = attributes.get();
        LogRecorder log;
        fs::create_directories(dir / c.name);
        auto output = fileOutput(dir / c.name);
        EXPECT_EQ(exportLots({lot}, output.get()), gnr::STATUS_OK);
        EXPECT_TRUE(hasLine(log.at(gnr::LOG_WARNING), c.line)) << ::testing::PrintToString(log.at(gnr::LOG_WARNING));
    }
}

// Option values the encoder cannot take, given to its info's validation: a text that is none of
// the option's enumerants, a value of another type. Validation succeeds with the option's default
// in their place and a warning that names the encoder, the option and the value; a value it can
// take is kept without a word.
TEST_F(OBJExportFiles, OptionValuesTheEncoderCannotTakeAreReplacedWithAWarning) {
    const wchar_t* const GLTF = L"com.velk.gnr.codecs.GLTFEncoder";
    struct Case {
        const char* name;
        const wchar_t* encoder;
        OptionEdit edit;
        const wchar_t* key;
        gnr::Attributable::PrimitiveType type;
        std::wstring value;
        std::wstring line; // empty: no warning at all
    };
    const std::vector<Case> cases = {
        {"an unknown enumerant", OBJ_ID,
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"PER_MATERIALS"); }, L"meshGranularity",
         gnr::Attributable::PT_STRING, L"PER_MATERIAL",
         L"com.velk.gnr.codecs.OBJEncoder: option 'meshGranularity' has the value 'PER_MATERIALS', which is none of "
         L"its "
         L"values; its default 'PER_MATERIAL' is used."},
        {"a string for a float", OBJ_ID, [](gnr::AttributeMapBuilder& b) { b.setString(L"vertexPrecision", L"fine"); },
         L"vertexPrecision", gnr::Attributable::PT_FLOAT, L"0.001",
         L"com.velk.gnr.codecs.OBJEncoder: option 'vertexPrecision' has the string value 'fine', not of type float; "
         L"its "
         L"default is used."},
        {"a float for an int", GLTF, [](gnr::AttributeMapBuilder& b) { b.setFloat(L"memoryBudget", 20.5); },
         L"memoryBudget", gnr::Attributable::PT_INT, L"500",
         L"com.velk.gnr.codecs.GLTFEncoder: option 'memoryBudget' has the float value '20.5', not of type int; its "
         L"default is used."},
        {"an output format in lower case", GLTF,
         [](gnr::AttributeMapBuilder& b) { b.setString(L"outputFormat", L"gltf_json_with_external_data"); },
         L"outputFormat", gnr::Attributable::PT_STRING, L"GLTF_GLB_WITH_SINGLE_BUFFER",
         L"com.velk.gnr.codecs.GLTFEncoder: option 'outputFormat' has the value 'gltf_json_with_external_data', which "
         L"is "
         L"none of its values; its default 'GLTF_GLB_WITH_SINGLE_BUFFER' is used."},
        {"a value it takes", GLTF,
         [](gnr::AttributeMapBuilder& b) { b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA"); },
         L"outputFormat", gnr::Attributable::PT_STRING, L"GLTF_JSON_WITH_EXTERNAL_DATA", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        Owned<const gnr::AttributeMap> states;
        const Owned<const gnr::AttributeMap> validated = validatedOptions(c.encoder, c.edit, &states);
        ASSERT_NE(validated, nullptr);
        EXPECT_EQ(validated->getType(c.key), c.type);
        EXPECT_EQ(valueText(*validated, c.key), c.value);
        ASSERT_NE(states, nullptr);
        EXPECT_EQ(valueText(*states, c.key), L"ENABLED");
        const std::vector<std::wstring> warnings = log.at(gnr::LOG_WARNING);
        if (c.line.empty())
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
        else
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.line), 1) << ::testing::PrintToString(warnings);
    }
}

// The same values in options given to generate without validation: the encoder writes what its
// defaults give (a GLB for an output format it does not know), and says so once per call.
TEST_F(OBJExportFiles, UnvalidatedOptionValuesTheEncoderCannotTakeAreWarnedAbout) {
    struct Case {
        const char* name;
        const wchar_t* encoder;
        OptionEdit edit;
        const char* extension;
        std::wstring line;
    };
    const std::vector<Case> cases = {
        {"an unknown output format", L"com.velk.gnr.codecs.GLTFEncoder",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"outputFormat", L"GLTF"); }, ".glb",
         L"com.velk.gnr.codecs.GLTFEncoder: option 'outputFormat' has the value 'GLTF', which is none of its values; "
         L"its default 'GLTF_GLB_WITH_SINGLE_BUFFER' is used."},
        {"a string for a float", OBJ_ID, [](gnr::AttributeMapBuilder& b) { b.setString(L"vertexPrecision", L"fine"); },
         ".obj",
         L"com.velk.gnr.codecs.OBJEncoder: option 'vertexPrecision' has the string value 'fine', not of type float; "
         L"its "
         L"default is used."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Owned<const gnr::AttributeMap> defaults = validatedOptions(c.encoder);
        ASSERT_NE(defaults, nullptr);
        Owned<gnr::AttributeMapBuilder> edit(gnr::AttributeMapBuilder::create());
        c.edit(*edit);
        const Owned<const gnr::AttributeMap> edited(edit->createAttributeMap());
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::createFromAttributeMap(defaults.get()));
        gnr::Status merged = gnr::STATUS_UNSPECIFIED_ERROR;
        b->updateFromAttributeMap(edited.get(), true, &merged);
        ASSERT_EQ(merged, gnr::STATUS_OK);
        const Owned<const gnr::AttributeMap> options(b->createAttributeMap());
        ShapeSet shapes;
        shapes.add(quad(L"parcel"));
        shapes.add(quad(L"parcel 2", 10, 20));
        fs::create_directories(dir / c.name);
        auto output = fileOutput(dir / c.name);
        LogRecorder log;
        const gnr::AttributeMap* optionList[] = {options.get()};
        const wchar_t* encoders[] = {c.encoder};
        EXPECT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionList,
                                output.get(), nullptr, nullptr),
                  gnr::STATUS_OK);
        const std::vector<std::wstring> warnings = log.at(gnr::LOG_WARNING);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.line), 1) << ::testing::PrintToString(warnings);
        bool written = false;
        for (const auto& entry : fs::directory_iterator(dir / c.name))
            written = written || entry.path().extension() == c.extension;
        EXPECT_TRUE(written);
    }
}

// A block of lots that all carry the same attribute the rule cannot take: one warning for the
// generate call, naming the first lot, however many lots carry it; the next call warns again.
TEST_F(OBJExportFiles, AnAttributeWarningComesOncePerGenerateCall) {
    const std::wstring astral = L"h\U0001D11E";
    struct Case {
        const char* name;
        std::function<void(gnr::AttributeMapBuilder&)> set;
        std::wstring problem;
    };
    const std::vector<Case> cases = {
        {"a string for a float", [&](gnr::AttributeMapBuilder& b) { b.setString(astral.c_str(), L"tall"); },
         L"SRL Attribute " + astral + L" has wrong type (expected "},
        {"a name not declared", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"hieght", 30); },
         L"attribute 'hieght' is not declared by rule file '"},
        {"both at once",
         [&](gnr::AttributeMapBuilder& b) {
             b.setString(astral.c_str(), L"tall");
             b.setFloat(L"hieght", 30);
         },
         L"attribute 'hieght' is not declared by rule file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        c.set(*b);
        const Owned<const gnr::AttributeMap> attributes(b->createAttributeMap());
        std::vector<Lot> lots;
        for (int i = 0; i < 40; ++i) {
            Lot lot = quad(L"lot " + std::to_wstring(i), 10, 12.0 * i);
            lot.startRule = L"Default$AttrExtruded";
            lot.attributes = attributes.get();
            lots.push_back(lot);
        }
        fs::create_directories(dir / c.name);
        for (int call = 0; call < 2; ++call) {
            LogRecorder log;
            auto output = fileOutput(dir / c.name);
            EXPECT_EQ(exportLots(lots, output.get()), gnr::STATUS_OK);
            const std::vector<std::wstring> warnings = log.at(gnr::LOG_WARNING);
            const auto about = [&](const std::wstring& problem) {
                return std::count_if(warnings.begin(), warnings.end(), [&](const std::wstring& line) {
                    return line.find(problem) != std::wstring::npos;
                });
            };
            EXPECT_EQ(about(c.problem), 1) << ::testing::PrintToString(warnings);
            EXPECT_TRUE(hasLine(warnings, L"initial shape 'lot 0': " + c.problem))
                << ::testing::PrintToString(warnings);
            EXPECT_EQ(about(L"initial shape 'lot 1'"), 0) << ::testing::PrintToString(warnings);
        }
    }
}

// A lot whose geometry, resolved from a file, holds a coordinate that is not a number: the
// encoder refuses it as illegal geometry instead of writing "nan".
TEST_F(OBJExportFiles, NonFiniteGeometryIsNotWritten) {
    const fs::path file = dir / "nan.obj";
    std::ofstream(file) << "v 0 0 0\nv 10 0 0\nv nan 0 10\nv 0 0 10\nf 1 4 3 2\n";
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    ASSERT_EQ(builder->setAttributes(World::get().ruleFile().c_str(), L"Default$Lot", 1, L"resolved lot",
                                     World::get().noAttributes(), nullptr),
              gnr::STATUS_OK);
    const gnr::Status resolved = builder->resolveGeometry((L"file:" + file.wstring()).c_str());
    ASSERT_EQ(resolved, gnr::STATUS_OK);
    const Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset());
    ASSERT_NE(shape, nullptr);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    LogRecorder log;
    gnr::Status status = gnr::STATUS_OK;
    {
        auto output = fileOutput(out);
        const auto options =
            validatedOptions(OBJ_ID, [](gnr::AttributeMapBuilder& o) { o.setBool(L"errorFallback", false); });
        const gnr::AttributeMap* optionList[] = {options.get()};
        const wchar_t* encoders[] = {OBJ_ID};
        const gnr::InitialShape* shapes[] = {shape.get()};
        status = gnr::generate(shapes, 1, nullptr, encoders, 1, optionList, output.get(), nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(status, gnr::STATUS_NOT_ALL_IS_GENERATED);
    EXPECT_TRUE(
        hasLine(log.at(gnr::LOG_ERROR), L"initial shape 'resolved lot' (index 0): a vertex of a shape is not finite"))
        << ::testing::PrintToString(log.at(gnr::LOG_ERROR));
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(readFile(entry.path()).find("nan"), std::string::npos) << entry.path();
}

} // namespace
