// The encoder through gnr::generate with the assembled rules, and driven call by call over a
// context whose leaf iteration fails: files per start shape and per memory budget, names, SKIP,
// materials and nodes of a file, statistics against python3's recount, the error fallback and
// failed writes.
#include "VOBTestSupport.h"

#include "VOBEncoder.h"
#include "VOBSceneWriter.h"

#include "gnrtest/LogRecorder.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <sys/stat.h>

namespace {

using namespace vobtest;
using objtest::Lot;
using objtest::OptionEdit;
using objtest::RecordingCallbacks;

std::wstring wide(const fs::path& p) {
    return p.wstring();
}

// The sum of a key over the stats of one content type.
long sumOf(const RecordingCallbacks& c, gnr::ContentType type, const wchar_t* key) {
    long sum = 0;
    for (const auto& s : c.stats)
        if (s.type == type)
            sum += std::stol(s.values.at(key).at(0));
    return sum;
}

class VOBExport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }

    // Runs the VOB encoder over the lots into the folder (made here) with the edit applied.
    gnr::Status run(const std::vector<Lot>& lots, const fs::path& folder, const OptionEdit& edit,
                    gnr::Callbacks* callbacks) {
        fs::create_directories(folder);
        return objtest::exportLots(
            lots, callbacks,
            [&](gnr::AttributeMapBuilder& b) {
                b.setString(L"outputPath", wide(folder).c_str());
                if (edit)
                    edit(b);
            },
            VOB_ID);
    }
    // The same into the runtime's file output callbacks (textures and nothing else go there).
    gnr::Status runToFiles(const std::vector<Lot>& lots, const fs::path& folder, const OptionEdit& edit = {}) {
        fs::create_directories(folder);
        auto output = objtest::fileOutput(folder);
        return run(lots, folder, edit, output.get());
    }
    // With writeLog into recording callbacks; checks that the recount equals the reports.
    void runLogged(RecordingCallbacks& callbacks, const std::vector<Lot>& lots, const fs::path& folder,
                   const OptionEdit& edit = {}) {
        EXPECT_EQ(run(
                      lots, folder,
                      [&](gnr::AttributeMapBuilder& b) {
                          b.setBool(L"writeLog", true);
                          if (edit)
                              edit(b);
                      },
                      &callbacks),
                  gnr::STATUS_OK);
        const Recount r = recount(vobFiles(folder));
        EXPECT_EQ(static_cast<long>(r.meshes), sumOf(callbacks, gnr::CT_GEOMETRY, L"Total Meshes"));
        EXPECT_EQ(static_cast<long>(r.faces), sumOf(callbacks, gnr::CT_GEOMETRY, L"Total Polygons"));
    }

    gnrtest::TempDir dir;
};

OptionEdit startShape(const OptionEdit& more = {}) {
    return [more](gnr::AttributeMapBuilder& b) {
        b.setString(L"fileGranularity", L"START_SHAPE");
        if (more)
            more(b);
    };
}

OptionEdit budget(int mib) {
    return [mib](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", mib); };
}

TEST(VOBWriteDecision, GranularityBudgetAndTotal) {
    const struct {
        std::int32_t granularity, budget;
        std::uint64_t total;
        bool due;
    } cases[] = {
        {1, 0, 0, true},         {1, 500, 0, true},
        {0, 0, 1u << 30, false}, {0, -3, 1u << 30, false},
        {0, 1, 1048575, false},  {0, 1, 1048576, true},
        {0, 2, 2097151, false},  {0, 2, 2097152, true},
        {2, 1, 1u << 30, false}, {0, 2147483647, 2147483647ull * 1048576, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isVOBWriteDue(c.granularity, c.budget, c.total), c.due)
            << c.granularity << " " << c.budget << " " << c.total;
}

TEST_F(VOBExport, StartShapeWritesOneFilePerRecordedInitialShape) {
    std::vector<Lot> lots = {objtest::quad(L"a", 10, 0), objtest::quad(L"nothing", 10, 20), objtest::quad(L"c", 10, 40),
                             objtest::quad(L"d", 10, 60)};
    lots[1].startRule = L"Default$Nothing";
    RecordingCallbacks c;
    runLogged(c, lots, dir / "start", startShape());
    EXPECT_EQ(names(vobFiles(dir / "start")),
              (std::vector<std::string>{"base_name_a.vob", "base_name_c.vob", "base_name_d.vob"}));
    // One geometry report per file, each with its own initial shape only.
    std::vector<std::vector<std::uint64_t>> indices;
    for (const auto& s : c.stats)
        if (s.type == gnr::CT_GEOMETRY) {
            indices.emplace_back(s.indices.begin(), s.indices.end());
            EXPECT_EQ(s.values.at(L"Total Meshes"), std::vector<std::wstring>{L"1"});
        }
    EXPECT_EQ(indices, (std::vector<std::vector<std::uint64_t>>{{0}, {2}, {3}}));
    for (const auto& file : vobFiles(dir / "start")) {
        const vxp::File f = vxp::readFile(file);
        EXPECT_EQ(f.objectName, "base_name");
        EXPECT_EQ(f.unitToMeters, 1.0f);
        EXPECT_TRUE(f.keepYZ);
    }
}

// Every base name the file system takes is written (a 245-character one gives a 251-character
// file name), and the .vob files get the mode of the OBJ encoder's files under the same umask.
TEST_F(VOBExport, LongBaseNamesAndTheModeOfEveryOtherOutput) {
    const mode_t saved = ::umask(027);
    for (const std::size_t length : {std::size_t{9}, std::size_t{245}}) {
        SCOPED_TRACE(length);
        const std::wstring base(length, L'b');
        const fs::path folder = dir / std::to_string(length);
        ASSERT_EQ(runToFiles({objtest::quad(L"a")}, folder,
                             [&](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", base.c_str()); }),
                  gnr::STATUS_OK);
        const fs::path vob = folder / (std::string(length, 'b') + "_0.vob");
        ASSERT_EQ(names(vobFiles(folder)), std::vector<std::string>{vob.filename().string()});
        EXPECT_EQ(recount(vobFiles(folder)).meshes, 1u);
        const fs::path objFolder = dir / ("obj" + std::to_string(length));
        fs::create_directories(objFolder);
        auto output = objtest::fileOutput(objFolder);
        ASSERT_EQ(objtest::exportLots({objtest::quad(L"a")}, output.get()), gnr::STATUS_OK);
        struct stat vobStat {
        }, objStat{};
        ASSERT_EQ(::stat(vob.c_str(), &vobStat), 0);
        ASSERT_EQ(::stat((objFolder / "base_name_0.obj").c_str(), &objStat), 0);
        EXPECT_EQ(vobStat.st_mode & 0777, objStat.st_mode & 0777);
        EXPECT_EQ(vobStat.st_mode & 0777, 0640u);
    }
    ::umask(saved);
}

TEST_F(VOBExport, UnlimitedBudgetWritesOneFileAtTheEndAndNothingForNothing) {
    ASSERT_EQ(runToFiles({objtest::quad(L"a"), objtest::quad(L"b", 10, 20)}, dir / "one", budget(0)), gnr::STATUS_OK);
    EXPECT_EQ(names(vobFiles(dir / "one")), std::vector<std::string>{"base_name_0.vob"});
    EXPECT_EQ(recount(vobFiles(dir / "one")).meshes, 1u); // merged per material

    // Without writeLog nothing is reported.
    RecordingCallbacks quiet;
    ASSERT_EQ(run({objtest::quad(L"a")}, dir / "quiet", {}, &quiet), gnr::STATUS_OK);
    EXPECT_TRUE(quiet.stats.empty());
    EXPECT_EQ(recount(vobFiles(dir / "quiet")).files, 1u);

    Lot nothing = objtest::quad(L"n");
    nothing.startRule = L"Default$Nothing";
    ASSERT_EQ(runToFiles({nothing}, dir / "none"), gnr::STATUS_OK);
    EXPECT_TRUE(vobFiles(dir / "none").empty());
}

TEST_F(VOBExport, ABudgetOfOneMebibyteSplitsALargeModelIntoNumberedFiles) {
    std::vector<Lot> lots;
    for (int i = 0; i < 3; ++i)
        lots.push_back(objtest::grid(L"g" + std::to_wstring(i), 160, 200.0 * i));
    RecordingCallbacks c;
    runLogged(c, lots, dir / "budget", budget(1));
    EXPECT_EQ(names(vobFiles(dir / "budget")),
              (std::vector<std::string>{"base_name_0.vob", "base_name_1.vob", "base_name_2.vob"}));
    EXPECT_EQ(sumOf(c, gnr::CT_GEOMETRY, L"Total Polygons"), 3 * 2 * 160 * 160);
}

TEST_F(VOBExport, SkipLeavesAnyEntryAtThePathAndCountsTheFile) {
    const fs::path folder = dir / "skip";
    fs::create_directories(folder / "base_name_1.vob");
    std::ofstream(folder / "base_name_0.vob") << "kept";
    std::vector<Lot> lots;
    for (int i = 0; i < 3; ++i)
        lots.push_back(objtest::grid(L"g" + std::to_wstring(i), 160, 200.0 * i));
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    RecordingCallbacks callbacks;
    ASSERT_EQ(run(
                  lots, folder,
                  [](gnr::AttributeMapBuilder& b) {
                      b.setInt(L"memoryBudget", 1);
                      b.setString(L"existingFiles", L"SKIP");
                      b.setBool(L"writeLog", true);
                  },
                  &callbacks),
              gnr::STATUS_OK);
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              (std::vector<std::wstring>{
                  L"Encoder 'com.velk.gnr.codecs.VOBEncoder' : must not override, skipping write operation of "
                  L"'base_name_0.vob'.",
                  L"Encoder 'com.velk.gnr.codecs.VOBEncoder' : must not override, skipping write operation of "
                  L"'base_name_1.vob'."}));
    EXPECT_EQ(objtest::readFile(folder / "base_name_0.vob"), "kept");
    EXPECT_TRUE(fs::is_directory(folder / "base_name_1.vob"));
    EXPECT_EQ(recount({folder / "base_name_2.vob"}).files, 1u);
    EXPECT_EQ(callbacks.count(gnr::CT_GEOMETRY), 0u);
    EXPECT_EQ(callbacks.stats.size(), 6u); // the skipped files are reported too
}

TEST_F(VOBExport, MaterialsByContentInOrderOfAppearance) {
    // Colours gives two materials (red, blue) per lot, Coloured one (orange): met red, blue, red,
    // blue, orange; the file holds red, blue, orange.
    std::vector<Lot> lots = {objtest::quad(L"a"), objtest::quad(L"b", 10, 20), objtest::quad(L"c", 10, 40)};
    lots[0].startRule = L"Default$Colours";
    lots[1].startRule = L"Default$Colours";
    lots[2].startRule = L"Default$Coloured";
    const OptionEdit asGenerated = [](gnr::AttributeMapBuilder& b) {
        b.setString(L"meshGranularity", L"AS_GENERATED");
    };
    RecordingCallbacks c;
    runLogged(c, lots, dir / "materials", asGenerated);
    const vxp::File f = vxp::readFile(dir / "materials" / "base_name_0.vob");
    // Red and blue of both lots are one material each, orange the third.
    ASSERT_EQ(f.materials.size(), 3u);
    std::set<std::array<float, 3>> colours;
    for (const auto& m : f.materials)
        colours.insert(m.diffuse);
    EXPECT_EQ(colours.size(), 3u);
    // Numbered in order of first appearance over the nodes (instance order, then mesh order).
    std::vector<std::int32_t> firstSeen;
    for (const auto& node : f.nodes) {
        ASSERT_TRUE(node.mesh.has_value());
        for (const auto& s : f.meshes.at(*node.mesh).subMeshes)
            if (std::find(firstSeen.begin(), firstSeen.end(), s.material) == firstSeen.end())
                firstSeen.push_back(s.material);
    }
    EXPECT_EQ(firstSeen, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_GT(f.nodes.size(), 3u);

    // Without materials: one default material, every sub-mesh uses 0.
    RecordingCallbacks d;
    runLogged(d, lots, dir / "nomaterials", [&](gnr::AttributeMapBuilder& b) {
        asGenerated(b);
        b.setBool(L"includeMaterials", false);
    });
    const vxp::File g = vxp::readFile(dir / "nomaterials" / "base_name_0.vob");
    ASSERT_EQ(g.materials.size(), 1u);
    EXPECT_EQ(g.materials[0].diffuse, (std::array<float, 3>{1, 1, 1}));
    for (const auto& m : g.meshes)
        for (const auto& s : m.subMeshes)
            EXPECT_EQ(s.material, 0);
}

TEST_F(VOBExport, PerMaterialNodesAreUniqueWithinAFileAndRepeatAcrossFiles) {
    std::vector<Lot> lots = {objtest::quad(L"a"), objtest::quad(L"b", 10, 20)};
    lots[0].startRule = L"Default$Colours";
    lots[1].startRule = L"Default$Colours";
    RecordingCallbacks c;
    runLogged(c, lots, dir / "nodes", startShape());
    const auto files = vobFiles(dir / "nodes");
    ASSERT_EQ(files.size(), 2u);
    const vxp::File a = vxp::readFile(files[0]);
    const vxp::File b = vxp::readFile(files[1]);
    ASSERT_EQ(a.nodes.size(), 2u);
    EXPECT_NE(a.nodes[0].name, a.nodes[1].name);
    EXPECT_EQ(a.nodes[1].name.rfind(a.nodes[0].name, 0), 0u) << a.nodes[1].name; // uniquified from the first
    ASSERT_EQ(b.nodes.size(), 2u);
    EXPECT_EQ(b.nodes[0].name, a.nodes[0].name);
    EXPECT_EQ(b.nodes[1].name, a.nodes[1].name);
    // Every node's name is its material's name, or that name made unique.
    EXPECT_EQ(a.nodes[0].name, a.materials[0].name);
}

// The encoder created by the runtime over a context whose leaf iteration fails, so every encode
// falls back (or not) to the initial shape's own geometry.
class VOBEncoderCalls : public VOBExport {
protected:
    void SetUp() override {
        VOBExport::SetUp();
        if (IsSkipped())
            return;
        for (const wchar_t* name : {L"first", L"second", L"third"})
            shapes.add(objtest::quad(name, 10, 20.0 * static_cast<double>(shapes.owned.size())));
        fs::create_directories(folder);
    }
    // The runtime's encoder over validated options, or one of the test's own over the options as
    // given (the runtime refuses an incomplete set).
    std::shared_ptr<gnrx::Encoder> create(const OptionEdit& edit, gnr::Callbacks* c, bool validated = true) {
        const auto withPath = [&](gnr::AttributeMapBuilder& b) {
            b.setString(L"outputPath", wide(folder).c_str());
            if (edit)
                edit(b);
        };
        if (validated) {
            options = objtest::validatedOptions(VOB_ID, withPath);
        } else {
            gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
            withPath(*b);
            options.reset(b->createAttributeMap());
            return std::make_shared<VOBEncoder>(VOB_ID, options.get(), c);
        }
        return gnrx::ExtensionManager::instance()->createEncoder(VOB_ID, options.get(), c);
    }
    objtest::ForeignContext context(gnr::Callbacks* c) {
        return objtest::ForeignContext(shapes.pointers.data(), shapes.pointers.size(), c);
    }

    objtest::ShapeSet shapes;
    gnrtest::Owned<const gnr::AttributeMap> options;
    fs::path folder = dir / "calls";
    RecordingCallbacks callbacks;
};

TEST_F(VOBEncoderCalls, StartShapeWritesDuringEncodeAndFinishWritesNothing) {
    auto encoder = create(startShape(), &callbacks);
    auto ctx = context(&callbacks);
    encoder->init(ctx);
    for (std::size_t i = 0; i < 3; ++i) {
        encoder->encode(ctx, i);
        EXPECT_EQ(vobFiles(folder).size(), i + 1);
    }
    encoder->finish(ctx);
    EXPECT_EQ(names(vobFiles(folder)),
              (std::vector<std::string>{"base_name_first.vob", "base_name_second.vob", "base_name_third.vob"}));
    EXPECT_EQ(recount(vobFiles(folder)).meshes, 3u);
}

TEST_F(VOBEncoderCalls, FallbackOnOrMissingReportsAndWritesTheInitialShape) {
    const struct {
        const char* what;
        OptionEdit edit;
        bool validated;
    } cases[] = {
        {"on", [](gnr::AttributeMapBuilder& b) { b.setBool(L"errorFallback", true); }, true},
        {"missing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        RecordingCallbacks recorded;
        auto encoder = create(c.edit, &recorded, c.validated);
        auto ctx = context(&recorded);
        encoder->init(ctx);
        encoder->encode(ctx, 0);
        encoder->finish(ctx);
        ASSERT_EQ(recorded.errors.size(), 1u);
        EXPECT_EQ(recorded.errors[0].index, 0u);
        EXPECT_EQ(recorded.errors[0].status, gnr::STATUS_UNSPECIFIED_ERROR);
        EXPECT_EQ(recorded.errors[0].message.rfind(L"VOBEncoder::encode failed", 0), 0u);
        const auto files = vobFiles(folder);
        ASSERT_EQ(files.size(), 1u);
        const Recount r = recount(files);
        EXPECT_EQ(r.meshes, 1u);
        EXPECT_EQ(r.faces, 2u); // the quad lot, triangulated
    }
}

TEST_F(VOBEncoderCalls, FallbackOffLetsTheFailureLeaveEncode) {
    auto encoder = create([](gnr::AttributeMapBuilder& b) { b.setBool(L"errorFallback", false); }, &callbacks);
    auto ctx = context(&callbacks);
    encoder->init(ctx);
    EXPECT_ANY_THROW(encoder->encode(ctx, 0));
    encoder->finish(ctx);
    EXPECT_TRUE(callbacks.errors.empty());
    EXPECT_TRUE(vobFiles(folder).empty());
}

TEST_F(VOBEncoderCalls, CallbacksOfAnotherKindGiveStatus27) {
    gnrtest::NullCallbacks<> plain;
    auto encoder = create({}, &plain);
    auto ctx = context(&plain);
    encoder->init(ctx);
    try {
        encoder->encode(ctx, 0);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

TEST_F(VOBEncoderCalls, AFailedWriteLeavesEncodeAndFinishNamingTheFile) {
    folder = dir / "missing" / "folder";
    for (const bool perShape : {true, false}) {
        SCOPED_TRACE(perShape);
        auto encoder = create(perShape ? startShape() : budget(0), &callbacks);
        auto ctx = context(&callbacks);
        encoder->init(ctx);
        const VOBEncoder& vob = dynamic_cast<const VOBEncoder&>(*encoder);
        try {
            encoder->encode(ctx, 0);
            if (perShape)
                ADD_FAILURE() << "no exception";
            encoder->finish(ctx);
            ADD_FAILURE() << "no exception";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_NE(std::string(e.what()).find(perShape ? "base_name_first.vob" : "base_name_0.vob"),
                      std::string::npos)
                << e.what();
        }
        if (perShape) {
            ASSERT_NE(vob.state(), nullptr);
            EXPECT_TRUE(vob.state()->pendingInitialShapes.empty());
        }
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(VOBExport, WriterEdgesAnEmptyPreparatorAndAStartShapeFlushWithoutName) {
    RecordingCallbacks callbacks;
    for (const bool materials : {true, false}) {
        auto state = makeState();
        state->outputPath = wide(dir.path());
        state->includeMaterials = materials;
        state->fileGranularity = 1; // START_SHAPE, flushed without an initial-shape name
        writeVOBScene(&callbacks, *state, nullptr);
        EXPECT_EQ(state->fileCount, 1);
        EXPECT_TRUE(state->flushed);
        const vxp::File f = vxp::readFile(dir / "base_name_0.vob");
        EXPECT_TRUE(f.nodes.empty());
        EXPECT_EQ(f.materials.size(), materials ? 0u : 1u);
        EXPECT_EQ(recount({dir / "base_name_0.vob"}).files, 1u);
        fs::remove(dir / "base_name_0.vob");
    }
    // writeLog with callbacks of another kind: status 27 before the preparator is emptied.
    gnrtest::NullCallbacks<> plain;
    auto state = makeState();
    state->outputPath = wide(dir.path());
    state->writeLog = true;
    state->flushed = false;
    EXPECT_THROW(writeVOBScene(&plain, *state, nullptr), gnrx::StatusException);
    EXPECT_FALSE(state->flushed);
    EXPECT_TRUE(vobFiles(dir.path()).empty());
}

} // namespace
