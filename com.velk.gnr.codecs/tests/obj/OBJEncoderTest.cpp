/*
 * Small lots go through the OBJ encoder into callbacks that record files, errors and statistics in
 * memory, so that texts, names, order and statuses can be compared and failures of the output can
 * be set up. The fixture holds one recorder; tests that loop over cases make a new one for each
 * case, so nothing carries over. Option edits, given as lambdas, set just what a case is about.
 * checkWithReaders comes after an export, because it puts the recorded files on disk and reads
 * them back.
 */
#include "LogRecorder.h"
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "gnrtest/NullCallbacks.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>

#include "gnrx/ExtensionManager.h"
#include "gnrx/GenerateContext.h"

namespace {

using namespace objtest;

class OBJEncoderTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no export is tried without
    // a running World.
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
    // A file that was not recorded gives a marker text, so a comparison fails with a readable
    // value instead of going through a null pointer. The header is masked, which makes texts of
    // different runs comparable.
    std::wstring text(const std::wstring& name) const {
        const auto* e = callbacks.find(name);
        return e != nullptr ? maskDate(e->text) : L"<none>";
    }
    // Every OBJ file written goes through both readers; their face and corner counts equal the
    // encoder's "Total Polygons" and the corners it wrote.
    void checkWithReaders(bool withMaterials = true) {
        gnrtest::TempDir dir;
        dumpEntities(callbacks, dir.path());
        // The statistics are walked in step with the OBJ files: stat moves on only past a matched
        // entry, so the geometry entries have to come first and in the order of the files.
        std::size_t stat = 0;
        for (const auto& e : callbacks.entities) {
            // Short names are passed over first: size() - 4 would wrap around and substr would
            // throw.
            if (e.name.size() < 4 || e.name.substr(e.name.size() - 4) != L".obj")
                continue;
            SCOPED_TRACE(util::toUTF8FromUTF16(e.name));
            const ReadCounts counts = readBack(dir / util::toUTF8FromUTF16(e.name), withMaterials);
            EXPECT_EQ(counts.faces, counts.assimpFaces);
            EXPECT_EQ(counts.corners, counts.assimpCorners);
            std::size_t faces = 0;
            // Faces are counted by the line break before them, which keeps an f inside a name or a
            // comment out of the count. The header comes first, so no face opens the text and goes
            // uncounted.
            for (std::size_t at = e.text.find(L"\nf "); at != std::wstring::npos; at = e.text.find(L"\nf ", at + 1))
                ++faces;
            EXPECT_EQ(counts.faces, faces);
            if (stat < callbacks.stats.size() && callbacks.stats[stat].type == gnr::CT_GEOMETRY) {
                EXPECT_EQ(std::to_wstring(counts.faces), callbacks.stats[stat++].values.at(L"Total Polygons").at(0));
            }
        }
    }

    RecordingCallbacks callbacks;
};

// The UV indices follow the corner order 0, 3, 2, 1 of the face. Its second corner takes UV 3,
// which is (0, 1), so the second vt line of GOLDEN_OBJ is 0.0000 1.0000.
Lot uvQuad() {
    Lot uv = quad(L"uv");
    uv.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    uv.uvIndices = {0, 3, 2, 1};
    return uv;
}

// AS_GENERATED keeps one mesh per lot instead of merging by material, so a second mesh exists that
// needs an index base. SET_ALL gives every face corner a normal index.
const OptionEdit asGeneratedWithNormals = [](gnr::AttributeMapBuilder& b) {
    b.setString(L"meshGranularity", L"AS_GENERATED");
    b.setString(L"vertexNormals", L"SET_ALL");
    b.setBool(L"writeLog", true);
};

// OBJ indices count from 1 through the whole file, not per mesh. The first mesh takes vertices 1
// to 4 and normal 1, so corners 0, 3, 2, 1 of the second are written as 5, 8, 7, 6 with normal 2.
// The second has no UVs, hence the empty middle field in 5//2. The header shows the placeholders
// that maskDate puts in.
const wchar_t* const GOLDEN_OBJ = LR"(# created with <application>
# creation date: <date>

mtllib base_name.mtl

# mesh 'uv' from geometry 'uv'
v 0.000 0.000 0.000
v 10.000 0.000 0.000
v 10.000 0.000 10.000
v 0.000 0.000 10.000
# 4 vertices

vn 0.000 1.000 0.000
# 1 vertex normal

vt 0.0000 0.0000
vt 0.0000 1.0000
vt 1.0000 1.0000
vt 1.0000 0.0000
# 4 texture coordinates

g uv
s off
usemtl QuarnelMaterial
f 1/1/1 4/2/1 3/3/1 2/4/1
# 1 face

# mesh 'plain' from geometry 'plain'
v 20.000 0.000 0.000
v 25.000 0.000 0.000
v 25.000 0.000 5.000
v 20.000 0.000 5.000
# 4 vertices

vn 0.000 1.000 0.000
# 1 vertex normal

g plain
s off
usemtl QuarnelMaterial
f 5//2 8//2 7//2 6//2
# 1 face

)";

const wchar_t* const GOLDEN_MTL = L"newmtl QuarnelMaterial\nillum 3\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 0\nd 1\n"
                                  L"Tf 1.0 1.0 1.0\nNi 1.0\n\n";

TEST_F(OBJEncoderTest, GoldenExportWithIndexBasesAcrossMeshes) {
    EXPECT_EQ(exportLots({uvQuad(), quad(L"plain", 5, 20)}, &callbacks, asGeneratedWithNormals), gnr::STATUS_OK);
    EXPECT_EQ(text(L"base_name_0.obj"), GOLDEN_OBJ);
    EXPECT_EQ(text(L"base_name.mtl"), GOLDEN_MTL);
    const auto* obj = callbacks.find(L"base_name_0.obj");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->type, gnr::CT_GEOMETRY);
    EXPECT_EQ(obj->encoding, gnr::SimpleOutputCallbacks::SE_NATIVE);
    EXPECT_EQ(obj->closedIndices, (std::vector<std::uint64_t>{0, 1}));
    // Looked up in the raw text, because text() masks this part of the header.
    EXPECT_NE(obj->text.find(L"# created with  (based on "), std::wstring::npos);
    ASSERT_EQ(callbacks.stats.size(), 2u);
    const auto& stats = callbacks.stats[0];
    EXPECT_EQ(stats.indices, (std::vector<std::uint64_t>{0, 1}));
    // A total is one string for the file, while Name, Polygons and Material hold one string per
    // mesh in mesh order, so entry i of each describes the same mesh.
    EXPECT_EQ(stats.values.at(L"Total Polygons"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(stats.values.at(L"Total Meshes"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(stats.values.at(L"Name"), (std::vector<std::wstring>{L"uv", L"plain"}));
    EXPECT_EQ(stats.values.at(L"Polygons"), (std::vector<std::wstring>{L"1", L"1"}));
    EXPECT_EQ(stats.values.at(L"Material"), (std::vector<std::wstring>{L"QuarnelMaterial", L"QuarnelMaterial"}));
    checkWithReaders();
}

TEST_F(OBJEncoderTest, SameBytesUnderADecimalCommaLocale) {
    // Wide and narrow streams take their punctuation from different facets, so both are replaced.
    // With groups of three digits, a stream that follows the global locale would write 25000.25 as
    // 25.000,25.
    struct CommaGrouping : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
        wchar_t do_thousands_sep() const override { return L'.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    struct NarrowCommaGrouping : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // A size of 5000.25 at x = 20000 puts the far corner at x = 25000.25, a number with both a
    // thousands group and a fraction.
    const std::vector<Lot> lots{uvQuad(), quad(L"plain", 5000.25, 20000)};
    RecordingCallbacks classic;
    EXPECT_EQ(exportLots(lots, &classic, asGeneratedWithNormals), gnr::STATUS_OK);
    // The locale owns the facets made with new and deletes them when its last copy goes.
    const std::locale comma(std::locale(std::locale::classic(), new CommaGrouping), new NarrowCommaGrouping);
    const std::locale saved = std::locale::global(comma);
    const gnr::Status status = exportLots(lots, &callbacks, asGeneratedWithNormals);
    // Restored before the status is checked, so that assertions and later tests run under the
    // previous locale.
    std::locale::global(saved);
    EXPECT_EQ(status, gnr::STATUS_OK);
    ASSERT_EQ(callbacks.entities.size(), classic.entities.size());
    for (std::size_t i = 0; i < classic.entities.size(); ++i)
        EXPECT_EQ(maskDate(callbacks.entities[i].text), maskDate(classic.entities[i].text));
    EXPECT_NE(text(L"base_name_0.obj").find(L"v 25000.250 0.000 5000.250\n"), std::wstring::npos);
}

TEST_F(OBJEncoderTest, CoordinatesSnapToThePrecision) {
    // A unit quad at the origin moved by the global offset: the written values are the offsets.
    struct Case {
        double precision;
        std::vector<double> offset;
        const wchar_t* lines; // the vertices (0, 0, 0) and (1, 0, 0)
    };
    // The precision sets the number of decimals, not a grid of its multiples: 0.002 gives three
    // decimals, so -0.0006 becomes -0.001, although the nearest multiple of 0.002 is 0. With
    // precision 1, 2.4 gives 2 and its neighbour 3.4 gives 3, without a decimal point. A value
    // that rounds to zero, such as -0.0004, loses its minus sign.
    const Case cases[] = {
        {1, {2.4, 3.6, 0.4}, L"v 2 4 0\nv 3 4 0\n"},
        {0.001, {-0.0004, 1, 0}, L"v 0.000 1.000 0.000\nv 1.000 1.000 0.000\n"},
        {0.002, {0.0123456, 0, -0.0006}, L"v 0.012 0.000 -0.001\nv 1.012 0.000 -0.001\n"},
        {0.001, {0.0009, -0.0004, 0}, L"v 0.001 0.000 0.000\nv 1.001 0.000 0.000\n"},
        {0.00001, {0.000004, 0, 0}, L"v 0.00000 0.00000 0.00000\nv 1.00000 0.00000 0.00000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precision);
        RecordingCallbacks out;
        EXPECT_EQ(exportLots({quad(L"unit", 1)}, &out,
                             [&](gnr::AttributeMapBuilder& b) {
                                 b.setFloat(L"vertexPrecision", c.precision);
                                 b.setBool(L"mergeVertices", false);
                                 b.setFloatArray(L"globalOffset", c.offset.data(), 3);
                             }),
                  gnr::STATUS_OK);
        const auto* e = out.find(L"base_name_0.obj");
        ASSERT_NE(e, nullptr);
        // One search for both lines also checks that the two vertices follow each other directly.
        EXPECT_NE(e->text.find(c.lines), std::wstring::npos) << e->text;
    }
}

TEST_F(OBJEncoderTest, CoordinatesJustShortOfAStepRoundToTheStep) {
    // The lot is centred in single precision, so a corner at z = -1 may come back as -0.99999994:
    // both corners of the edge are written -1, none 0.
    Lot lot;
    lot.name = L"trapezoid";
    lot.vertices = {-2.5, 0, -1, 2.5, 0, -1, 3.5, 0, 1, -3.5, 0, 1};
    lot.indices = {0, 3, 2, 1};
    lot.counts = {4};
    EXPECT_EQ(exportLots({lot}, &callbacks,
                         [](gnr::AttributeMapBuilder& b) {
                             // With whole steps, cutting off the fraction would turn -0.99999994
                             // into 0; rounding to the nearest step gives -1.
                             b.setFloat(L"vertexPrecision", 1);
                             b.setBool(L"mergeVertices", false);
                         }),
              gnr::STATUS_OK);
    const std::wstring obj = text(L"base_name_0.obj");
    std::vector<std::wstring> depths;
    // The blank after v keeps vn and vt lines out. From each vertex line the text after the last
    // blank is taken, its z: a line "v 3 0 -1" gives "-1".
    for (std::size_t at = obj.find(L"\nv "); at != std::wstring::npos; at = obj.find(L"\nv ", at + 1)) {
        const std::size_t end = obj.find(L'\n', at + 1);
        const std::size_t lastBlank = obj.rfind(L' ', end);
        depths.push_back(obj.substr(lastBlank + 1, end - lastBlank - 1));
    }
    // Sorting takes the order of the vertices out of the comparison; as text, "-1" comes before
    // "1".
    std::sort(depths.begin(), depths.end());
    EXPECT_EQ(depths, (std::vector<std::wstring>{L"-1", L"-1", L"1", L"1"})) << obj;
    checkWithReaders();
}

TEST_F(OBJEncoderTest, FailuresOfTheOutputReachGenerateErrorWithTheFileClosed) {
    struct Case {
        const char* what;
        std::function<void(RecordingCallbacks&)> arrange;
        const wchar_t* error;
        bool opened;
    };
    // Only a failed open leaves no file on record. In the other two cases the file was opened, so
    // the encoder has to close it on its way out.
    const Case cases[] = {
        {"open", [](RecordingCallbacks& c) { c.openStatus[L"model_parcel1.obj"] = gnr::STATUS_COULD_NOT_OPEN_FILE; },
         L"Encoder 'com.velk.gnr.codecs.OBJEncoder' : failed to open file/block 'model_parcel1.obj': Could not open "
         L"file.",
         false},
        {"write", [](RecordingCallbacks& c) { c.writeStatus[L"model_parcel1.obj"] = gnr::STATUS_FILE_WRITE_FAILED; },
         L"Encoder 'com.velk.gnr.codecs.OBJEncoder' : failed to write file/block 'model_parcel1.obj'.", true},
        {"close", [](RecordingCallbacks& c) { c.closeStatus[L"model_parcel1.obj"] = gnr::STATUS_COULD_NOT_CLOSE_FILE; },
         L"Encoder 'com.velk.gnr.codecs.OBJEncoder' : failed to close file/block 'model_parcel1.obj'.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        c.arrange(out);
        LogRecorder log;
        const gnr::Status status =
            exportLots({quad(L"parcel1"), quad(L"parcel2")}, &out, [](gnr::AttributeMapBuilder& b) {
                // One file per shape confines the failure to shape 0: the file of parcel2 and the
                // material library are still written, and the call reports that not all was
                // generated.
                b.setString(L"fileGranularity", L"START_SHAPE");
                b.setString(L"baseName", L"model");
            });
        EXPECT_EQ(status, gnr::STATUS_NOT_ALL_IS_GENERATED);
        ASSERT_EQ(out.errors.size(), 1u);
        EXPECT_EQ(out.errors[0].index, 0u);
        EXPECT_EQ(out.errors[0].status, gnr::STATUS_ENCODE_FAILED);
        const auto* failed = out.find(L"model_parcel1.obj");
        EXPECT_EQ(failed != nullptr, c.opened);
        if (failed != nullptr) {
            // This holds for the close case too: the closing call must have been made even though
            // it returns a failure.
            EXPECT_TRUE(failed->closed);
        }
        EXPECT_NE(out.find(L"model_parcel2.obj"), nullptr);
        EXPECT_NE(out.find(L"model.mtl"), nullptr);
        const auto errors = log.at(gnr::LOG_ERROR);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
}

// Grids of 200 x 200 quads (grid, ObjExportSupport.h) are large enough to pass a budget of 1 MB.
TEST_F(OBJEncoderTest, MemoryBudget) {
    struct Case {
        const char* what;
        int budget;
        bool skip;
        std::vector<std::wstring> files;
    };
    // A budget of 0 sets no limit, so all three grids wait for finish and share one file. With 1,
    // each grid passes the budget by itself and gets its own numbered file. The library comes last
    // in each list, and the order is compared as well.
    const Case cases[] = {
        {"budget 0: one file in finish", 0, false, {L"base_name_0.obj", L"base_name.mtl"}},
        {"budget 1: a file per large shape",
         1,
         false,
         {L"base_name_0.obj", L"base_name_1.obj", L"base_name_2.obj", L"base_name.mtl"}},
        {"skip the present first file", 1, true, {L"base_name_1.obj", L"base_name_2.obj", L"base_name.mtl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        LogRecorder log;
        if (c.skip)
            out.existing.insert(L"base_name_0.obj");
        EXPECT_EQ(exportLots({grid(L"a", 200, 0), grid(L"b", 200, 300), grid(L"c", 200, 600)}, &out,
                             [&](gnr::AttributeMapBuilder& b) {
                                 b.setInt(L"memoryBudget", c.budget);
                                 b.setString(L"existingFiles", c.skip ? L"SKIP" : L"OVERWRITE");
                             }),
                  gnr::STATUS_OK);
        std::vector<std::wstring> names;
        for (const auto& e : out.entities)
            names.push_back(e.name);
        EXPECT_EQ(names, c.files);
        if (c.skip) {
            EXPECT_EQ(log.at(gnr::LOG_WARNING),
                      std::vector<std::wstring>{L"Encoder 'com.velk.gnr.codecs.OBJEncoder' : must not override, "
                                                L"skipping write operation of 'base_name_0.obj'."});
            // A skipped file still uses up its number and its shape: shape 0 goes with
            // base_name_0.obj and is not carried over, so base_name_1.obj holds shape 1 alone.
            EXPECT_EQ(out.find(L"base_name_1.obj")->closedIndices, std::vector<std::uint64_t>{1});
        }
    }
}

TEST_F(OBJEncoderTest, FailingLeavesFallBackToTheInitialShape) {
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        RecordingCallbacks out;
        const auto shape = makeShape(quad(L"failing"));
        // The array holds plain pointers, so shape has to outlive the context and the encoder
        // calls below.
        const gnr::InitialShape* shapes[] = {shape.get()};
        ForeignContext context(shapes, 1, &out);
        const auto options =
            validatedOptions(OBJ_ID, [&](gnr::AttributeMapBuilder& o) { o.setBool(L"errorFallback", fallback); });
        // The encoder is driven by hand through init, encode and finish, which lets the test see
        // an exception that leaves encode.
        auto encoder = gnrx::ExtensionManager::instance()->createEncoder(OBJ_ID, options.get(), &out);
        encoder->init(context);
        if (fallback) {
            EXPECT_NO_THROW(encoder->encode(context, 0));
        } else {
            EXPECT_THROW(encoder->encode(context, 0), std::invalid_argument);
        }
        // Needed in both cases: with the fallback, the file is written only here; without it,
        // finish must find nothing to write after the failed encode.
        encoder->finish(context);
        if (fallback) {
            ASSERT_EQ(out.errors.size(), 1u);
            EXPECT_EQ(out.errors[0].index, 0u);
            EXPECT_EQ(out.errors[0].status, gnr::STATUS_UNSPECIFIED_ERROR);
            // rfind from position 0 can match only at the start, so this tests the prefix and
            // leaves the rest of the message open.
            EXPECT_EQ(out.errors[0].message.rfind(L"OBJEncoder::encode failed", 0), 0u) << out.errors[0].message;
            const auto* e = out.find(L"base_name_0.obj");
            ASSERT_NE(e, nullptr);
            EXPECT_NE(e->text.find(L"v 10.000 0.000 10.000\n"), std::wstring::npos);
            EXPECT_NE(e->text.find(L"# 1 face\n"), std::wstring::npos);
        } else {
            EXPECT_TRUE(out.errors.empty());
            EXPECT_TRUE(out.entities.empty());
        }
    }
}

TEST_F(OBJEncoderTest, OtherCallbacksMeetStatus27WhenAFileIsWritten) {
    // These callbacks take errors and string arrays, but the encoder cannot write files through
    // them.
    struct Plain : gnrtest::NullCallbacks<> {
        std::vector<gnr::Status> statuses;
        gnr::Status generateError(size_t, gnr::Status s, const wchar_t*) override {
            statuses.push_back(s);
            return gnr::STATUS_OK;
        }
        gnr::Status evalStringArray(size_t, std::int32_t, const wchar_t*, const wchar_t* const*, size_t,
                                    size_t) override {
            return gnr::STATUS_OK;
        }
    };
    Plain perShape;
    EXPECT_EQ(exportLots({quad(L"a")}, &perShape,
                         [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
              gnr::STATUS_ILLEGAL_CALLBACK_OBJECT); // the geometry still pending at finish meets it again
    // Exactly one error is reported for the shape; the second failure, at finish, shows only in
    // the status that the export returns.
    EXPECT_EQ(perShape.statuses, std::vector<gnr::Status>{gnr::STATUS_ILLEGAL_CALLBACK_OBJECT});
    Plain atFinish;
    // With the default options nothing is written before finish, so the status comes from there.
    EXPECT_EQ(exportLots({quad(L"a")}, &atFinish), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

TEST_F(OBJEncoderTest, NamesOfFilesAndLibrary) {
    struct Case {
        const char* what;
        OptionEdit edit;
        std::vector<std::wstring> files;
        const wchar_t* mtllib; // null: none
    };
    // A blank separates file names in an mtllib line, so the library's name gets an underscore
    // where the OBJ name may keep its blank.
    const Case cases[] = {
        {"a blank stays in the OBJ names only",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", L"my model"); },
         {L"my model_0.obj", L"my_model.mtl"},
         L"mtllib my_model.mtl\n"},
        {"no materials",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); },
         {L"base_name_0.obj"},
         nullptr},
        {"path steps in shape names",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); },
         {L".._up_x.obj", L"base_name.mtl"},
         L"mtllib base_name.mtl\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        EXPECT_EQ(exportLots({quad(L"../up/x")}, &out, c.edit), gnr::STATUS_OK);
        std::vector<std::wstring> names;
        for (const auto& e : out.entities)
            names.push_back(e.name);
        // For this case the rule is checked rather than the exact spelling: no slash is left in
        // the OBJ name, so it cannot lead into another folder.
        if (std::string(c.what) == "path steps in shape names") {
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[0].find(L'/'), std::wstring::npos) << names[0];
            EXPECT_EQ(names[1], L"base_name.mtl");
        } else {
            EXPECT_EQ(names, c.files);
        }
        // The OBJ file is recorded before the library, so it is entity 0; at() throws if nothing
        // was written.
        const std::wstring text = out.entities.at(0).text;
        if (c.mtllib != nullptr) {
            EXPECT_NE(text.find(c.mtllib), std::wstring::npos);
            EXPECT_NE(text.find(L"usemtl "), std::wstring::npos);
        } else {
            EXPECT_EQ(text.find(L"mtllib"), std::wstring::npos);
            EXPECT_EQ(text.find(L"usemtl"), std::wstring::npos);
        }
    }
}

} // namespace
