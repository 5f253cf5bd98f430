/*
 * Exports small lots to FBX and reads the files back, as scene elements and through Assimp, then
 * tests the stream, material, mesh and transform code of FBXEncoder by calling it directly.
 * ByteCallbacks takes the place of the file system: it keeps bytes, statistics and calls, and can
 * be told beforehand that a file exists or that opening or writing it fails. The export tests fail
 * when the factory cannot be installed, while the stream, material and mesh tests skip; the
 * transform test does not ask for it.
 */
#include "../obj/LogRecorder.h"
#include "FBXTestSupport.h"

#include "fbx/FBXStream.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using namespace objtest;
using fbxtest::ByteCallbacks;
using fbxtest::FBX_ID;

class FBXExport : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_FAIL is fatal, and after a fatal failure in SetUp gtest does not run the test
        // body.
        if (!fbxtest::installFactory())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

// A 10 x 10 square in y = 0 with a 4 x 4 square hole.
Lot squareWithHole() {
    Lot lot;
    lot.name = L"holed";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10, 3, 0, 3, 3, 0, 7, 7, 0, 7, 7, 0, 3};
    // Vertices 0 to 3 are the outline and 4 to 7 the hole. Both rings wind the same way, with a
    // normal along +y, so one shared normal is enough for all 8 corners when holes are passed.
    lot.indices = {0, 3, 2, 1, 4, 5, 6, 7};
    lot.counts = {4, 4};
    // Face 1 is a hole of face 0; the last value is no face index but ends the entry.
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

// A quad with one UV set of four coordinates and one index per corner, which is where the 4 UV
// indices checked below come from.
Lot uvQuad() {
    Lot lot = quad(L"uv");
    lot.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    lot.uvIndices = {0, 3, 2, 1};
    return lot;
}

// Returns a reference into `out`, so the result is usable while `out` lives and takes no further
// files. Without a geometry file the count check fails but does not end the test, and the static
// empty vector keeps the reference valid.
const std::vector<std::uint8_t>& onlyFile(const ByteCallbacks& out) {
    static const std::vector<std::uint8_t> none;
    EXPECT_EQ(out.count(gnr::CT_GEOMETRY), 1u);
    for (const auto& e : out.entities)
        if (e.type == gnr::CT_GEOMETRY)
            return e.bytes;
    return none;
}

TEST_F(FBXExport, MeshElementsFollowTheOptions) {
    struct Case {
        const char* what;
        Lot lot;
        OptionEdit edit;
        int polygons;
        std::vector<bool> holes; // empty: no hole element
        int normals;             // normal direct entries; -1: no normal element
        // 0 stands for normals stored without indices, one entry per corner, which the test
        // expects in direct mode.
        int normalIndices;
        std::vector<std::string> uvSets; // per layer, "" for none
    };
    // The square and its hole have 8 vertices, so filling the area around the hole takes 8 + 2 - 2
    // = 8 triangles with 8 * 3 = 24 normal indices. Passed holes keep two polygons with 4 + 4 = 8
    // indices, and discarding the hole leaves one polygon with 4. The flat faces share a single
    // normal unless normals are separated.
    const Case cases[] = {
        {"holes passed",
         squareWithHole(),
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         2,
         {false, true},
         1,
         8,
         {""}},
        {"holes triangulated", squareWithHole(), {}, 8, {}, 1, 24, {""}},
        {"holes passed but meshes triangulated",
         squareWithHole(),
         [](gnr::AttributeMapBuilder& b) {
             // Triangulating the meshes wins over PASS: the hole does not stay a polygon of its
             // own, and the numbers match those of the triangulated case.
             b.setString(L"facesWithHoles", L"PASS");
             b.setBool(L"triangulateMeshes", true);
         },
         8,
         {},
         1,
         24,
         {""}},
        {"holes discarded",
         squareWithHole(),
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"DISCARD_HOLES"); },
         1,
         {},
         1,
         4,
         {""}},
        {"separated normals",
         quad(L"q"),
         [](gnr::AttributeMapBuilder& b) { b.setString(L"normalsIndexing", L"SEPARATED"); },
         1,
         {},
         4,
         0,
         {""}},
        {"no normals",
         quad(L"q"),
         [](gnr::AttributeMapBuilder& b) { b.setString(L"vertexNormals", L"NONE"); },
         1,
         {},
         -1,
         0,
         {""}},
        {"all UV sets", uvQuad(), {}, 1, {}, 1, 4, {"uvSet0"}},
        {"first UV set",
         uvQuad(),
         [](gnr::AttributeMapBuilder& b) { b.setString(L"textureCoordinates", L"FIRST"); },
         1,
         {},
         1,
         4,
         {"uvSet0"}},
        {"no UVs",
         uvQuad(),
         [](gnr::AttributeMapBuilder& b) { b.setString(L"textureCoordinates", L"NONE"); },
         1,
         {},
         1,
         4,
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteCallbacks out;
        EXPECT_EQ(exportLots({c.lot}, &out, c.edit, FBX_ID), gnr::STATUS_OK);
        const auto& bytes = onlyFile(out);
        const fbxtest::ImportedScene scene = fbxtest::importScene(bytes);
        // ASSERT ends the whole test and not just this case, because the lines below would read
        // through a null pointer.
        ASSERT_NE(scene.scene, nullptr);
        const auto nodes = scene.meshNodes();
        ASSERT_EQ(nodes.size(), 1u);
        const fbxrec::Mesh& mesh = *nodes[0]->mesh();
        EXPECT_EQ(mesh.polygonCount(), c.polygons);
        const fbxrec::Layer* layer0 = mesh.layer(0);
        ASSERT_NE(layer0, nullptr);
        ASSERT_NE(layer0->materials(), nullptr);
        // One material covers the mesh, so a single index 0 is stored in place of one per polygon.
        EXPECT_EQ(layer0->materials()->mappingMode(), fbxrec::MappingMode::AllSame);
        EXPECT_EQ(layer0->materials()->indexArray().data(), std::vector<int>{0});
        if (c.holes.empty()) {
            EXPECT_EQ(layer0->holes(), nullptr);
        } else {
            // There is one flag per polygon: {false, true} says that the second polygon is a hole.
            ASSERT_NE(layer0->holes(), nullptr);
            EXPECT_EQ(layer0->holes()->directArray().data(), c.holes);
        }
        if (c.normals < 0) {
            EXPECT_EQ(layer0->normals(), nullptr);
        } else {
            ASSERT_NE(layer0->normals(), nullptr);
            EXPECT_EQ(layer0->normals()->directArray().count(), static_cast<std::size_t>(c.normals));
            EXPECT_EQ(layer0->normals()->indexArray().count(), static_cast<std::size_t>(c.normalIndices));
            EXPECT_EQ(layer0->normals()->referenceMode(),
                      c.normalIndices == 0 ? fbxrec::ReferenceMode::Direct : fbxrec::ReferenceMode::IndexToDirect);
        }
        // A missing layer and a layer without UVs both count as "", so the cases without UVs do
        // not depend on whether an empty layer was made.
        for (std::size_t i = 0; i < c.uvSets.size(); ++i) {
            const fbxrec::Layer* layer = mesh.layer(static_cast<int>(i));
            const fbxrec::LayerElementUV* uv = layer != nullptr ? layer->uvs() : nullptr;
            EXPECT_EQ(uv != nullptr ? uv->name() : std::string(), c.uvSets[i]);
            if (uv != nullptr) {
                EXPECT_EQ(uv->indexArray().count(), 4u);
            }
        }
        // Assimp serves as a second, independent reader; here it is asked just whether it can read
        // the file.
        const fbxtest::ReadBack assimp = fbxtest::readWithAssimp(bytes);
        EXPECT_TRUE(assimp.read) << assimp.error;
    }
}

// Compares the statistics reported for each file with what Assimp counts in it, for both file
// types. With a budget of 1 the three shapes end up in three files.
TEST_F(FBXExport, MemoryBudgetFilesReadBackAsTheirStatisticsSay) {
    for (const wchar_t* fileType : {L"BINARY", L"TEXT"}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(fileType));
        gnrtest::TempDir dir;
        ShapeSet shapes;
        shapes.add(grid(L"g1", 300, 0));
        shapes.add(grid(L"g2", 300, 400));
        shapes.add(squareWithHole());
        const auto options = validatedOptions(FBX_ID, [&](gnr::AttributeMapBuilder& b) {
            b.setString(L"baseName", L"city");
            b.setInt(L"memoryBudget", 1);
            b.setBool(L"writeLog", true);
            b.setString(L"fileType", fileType);
        });
        ByteCallbacks out;
        // Options and encoder names are parallel arrays, matched by position.
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {FBX_ID};
        ASSERT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers,
                                &out, nullptr, nullptr),
                  gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 3u);
        EXPECT_EQ(out.entities[0].name, L"city_0.fbx");
        EXPECT_EQ(out.entities[1].name, L"city_1.fbx");
        EXPECT_EQ(out.entities[2].name, L"city_2.fbx");
        EXPECT_EQ(out.entities[0].closedIndices, std::vector<std::uint64_t>{0});
        EXPECT_EQ(out.entities[2].closedIndices, std::vector<std::uint64_t>{2});
        ASSERT_EQ(out.stats.size(), 6u);
        // Each file reports twice, geometry first and material second, so file 1 has stats[2] and
        // stats[3], and three files make 6 reports.
        for (std::size_t f = 0; f < 3; ++f) {
            SCOPED_TRACE(f);
            const auto& geometry = out.stats[2 * f];
            const auto& material = out.stats[2 * f + 1];
            EXPECT_EQ(geometry.type, gnr::CT_GEOMETRY);
            EXPECT_EQ(geometry.indices, std::vector<std::uint64_t>{f});
            EXPECT_EQ(material.type, gnr::CT_MATERIAL);
            EXPECT_TRUE(material.indices.empty());
            for (const wchar_t* key :
                 {L"Total Polygons", L"Total Meshes", L"Name", L"Polygons", L"Instance Occurrences", L"Material"})
                EXPECT_EQ(geometry.values.count(key), 1u) << util::toUTF8FromUTF16(key);
            EXPECT_EQ(material.values.count(L"Total Materials"), 1u);
            EXPECT_EQ(material.values.count(L"Name"), 1u);
            const fbxtest::ReadBack r = fbxtest::readWithAssimp(out.entities[f].bytes);
            ASSERT_TRUE(r.read) << r.error;
            // Statistics arrive as text, so the reader's counts are turned into wide strings
            // before the comparison.
            EXPECT_EQ(std::to_wstring(r.meshes), geometry.values.at(L"Total Meshes").at(0));
            EXPECT_EQ(std::to_wstring(r.faces), geometry.values.at(L"Total Polygons").at(0));
            EXPECT_EQ(std::to_wstring(r.materials), material.values.at(L"Total Materials").at(0));
        }
        // The first file holds just the grid g1, which spans 300 from the origin. The box read
        // back has the same numbers, so the coordinates come through unscaled.
        const fbxtest::ReadBack first = fbxtest::readWithAssimp(out.entities[0].bytes);
        EXPECT_NEAR(first.box[0], 0, 1e-6);
        EXPECT_NEAR(first.box[3], 300, 1e-6);
        EXPECT_NEAR(first.box[5], 300, 1e-6);
        // stats[4] belongs to the third file, the square with its hole, which the default options
        // cut into 8 triangles.
        EXPECT_EQ(out.stats[4].values.at(L"Total Polygons"), std::vector<std::wstring>{L"8"});
        EXPECT_EQ(out.stats[5].values.at(L"Name"), std::vector<std::wstring>{L"QuarnelMaterial_mat"});
        // The text ends in a comma even though it lists a single material.
        EXPECT_EQ(out.stats[4].values.at(L"Material"), std::vector<std::wstring>{L"QuarnelMaterial_mat(1),"});
    }
}

// The slash becomes an underscore and the second "a/b" gets "_1" to keep it apart from the first.
// "c" stays without a number, so the suffix marks a repeated name and is not a file counter.
TEST_F(FBXExport, StartShapeFileNamesAreLegalAndUnique) {
    ByteCallbacks out;
    ASSERT_EQ(exportLots(
                  {quad(L"a/b"), quad(L"a/b", 10, 20), quad(L"c", 10, 40)}, &out,
                  [](gnr::AttributeMapBuilder& b) {
                      b.setString(L"fileGranularity", L"START_SHAPE");
                      b.setString(L"baseName", L"city");
                  },
                  FBX_ID),
              gnr::STATUS_OK);
    ASSERT_EQ(out.entities.size(), 3u);
    EXPECT_EQ(out.entities[0].name, L"city_a_b.fbx");
    EXPECT_EQ(out.entities[1].name, L"city_a_b_1.fbx");
    EXPECT_EQ(out.entities[2].name, L"city_c.fbx");
}

TEST_F(FBXExport, ExistingFilesAreSkippedAndAFailedWriteFailsOnlyItsFile) {
    {
        ByteCallbacks out;
        // The file is marked as existing before the export, so SKIP leaves it alone. That is not
        // treated as a failure: the status stays OK, a warning is logged and the file of shape 1
        // is written as usual.
        out.existing.insert(L"base_name_a.fbx");
        LogRecorder log;
        ASSERT_EQ(exportLots(
                      {quad(L"a"), quad(L"b", 10, 20)}, &out,
                      [](gnr::AttributeMapBuilder& b) {
                          b.setString(L"fileGranularity", L"START_SHAPE");
                          b.setString(L"existingFiles", L"SKIP");
                      },
                      FBX_ID),
                  gnr::STATUS_OK);
        EXPECT_TRUE(out.errors.empty());
        ASSERT_EQ(out.entities.size(), 1u);
        EXPECT_EQ(out.entities[0].name, L"base_name_b.fbx");
        EXPECT_EQ(out.entities[0].closedIndices, std::vector<std::uint64_t>{1});
        EXPECT_EQ(log.at(gnr::LOG_WARNING),
                  std::vector<std::wstring>{L"Encoder 'com.velk.gnr.codecs.FBXEncoder' : must "
                                            L"not override, skipping write operation of "
                                            L"'base_name_a.fbx'."});
    }
    {
        // START_SHAPE names files after the shapes: "base_name_a.fbx" answers writes with 10.
        ByteCallbacks out;
        out.writeStatus[L"base_name_a.fbx"] = gnr::STATUS_FILE_WRITE_FAILED;
        LogRecorder log;
        // One failed file lowers the overall status to STATUS_NOT_ALL_IS_GENERATED, while the
        // callbacks get STATUS_ENCODE_FAILED for shape 0 alone.
        EXPECT_EQ(exportLots(
                      {quad(L"a"), quad(L"b", 10, 20)}, &out,
                      [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }, FBX_ID),
                  gnr::STATUS_NOT_ALL_IS_GENERATED);
        const auto errors = log.at(gnr::LOG_ERROR);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].rfind(L"[fbx] Failed exporting (error: ", 0), 0u) << util::toUTF8FromUTF16(errors[0]);
        ASSERT_EQ(out.errors.size(), 1u);
        EXPECT_EQ(out.errors[0].index, 0u);
        EXPECT_EQ(out.errors[0].status, gnr::STATUS_ENCODE_FAILED);
        // The failure must not spill over into the next file, so that one is read back and has to
        // hold its mesh.
        const auto* next = out.find(L"base_name_b.fbx");
        ASSERT_NE(next, nullptr);
        const fbxtest::ReadBack r = fbxtest::readWithAssimp(next->bytes);
        EXPECT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.meshes, 1u);
    }
}

// The stream gathers bytes in a buffer of 1024 and passes them on when it is full, on flush,
// before a seek and at close. The size of the entity shows what has gone out at each point.
TEST(FBXStream, BuffersSmallWritesAndCountsThemInThePosition) {
    if (!fbxtest::installFactory())
        GTEST_SKIP();
    ByteCallbacks out;
    const std::vector<std::uint64_t> indices{3};
    FBXEncoder::GnrFbxStream stream(out, indices, 0);
    EXPECT_EQ(stream.state(), fbxrec::Stream::Empty);
    char name[] = "block.fbx";
    ASSERT_TRUE(stream.open(name));
    EXPECT_EQ(stream.state(), fbxrec::Stream::Open);
    const std::vector<std::uint8_t> bytes(3000, 7);

    EXPECT_EQ(stream.write(bytes.data(), 1024), 1024u);
    EXPECT_EQ(out.entities[0].bytes.size(), 1024u); // a full buffer goes out at once
    EXPECT_EQ(stream.write(bytes.data(), 1023), 1023u);
    EXPECT_EQ(out.entities[0].bytes.size(), 1024u);
    // 1024 bytes sent plus 1023 still in the buffer; a position that left out the buffer would be
    // 1024.
    EXPECT_EQ(stream.position(), 2047);
    EXPECT_EQ(stream.write(bytes.data(), 1), 1u); // fills the buffer
    EXPECT_EQ(out.entities[0].bytes.size(), 2048u);
    EXPECT_EQ(stream.write(bytes.data(), 10), 10u);
    EXPECT_TRUE(stream.flush());
    // 2048 + 10 = 2058: flush sends a buffer that is only partly filled.
    EXPECT_EQ(out.entities[0].bytes.size(), 2058u);
    EXPECT_EQ(stream.write(bytes.data(), 2500), 2500u); // 1024 through the buffer, 1476 directly
    // 2058 + 2500 = 4558, so nothing is left in the buffer and the calls recorded next start from
    // an empty one.
    EXPECT_EQ(out.entities[0].bytes.size(), 4558u);

    out.calls.clear();
    // The first seek has to send these 5 bytes before it moves, otherwise they would land at the
    // new position; "write 1 5" therefore stands first in the calls.
    stream.write(bytes.data(), 5);
    stream.seek(0, fbxrec::SeekOrigin::Begin);
    stream.seek(2, fbxrec::SeekOrigin::Current);
    // Begin and Current arrive as 0 and 1, and a value that is neither, such as 7, arrives as 2.
    // setPosition(4) turns into a seek from the beginning.
    stream.seek(-1, static_cast<fbxrec::SeekOrigin>(7));
    stream.setPosition(4);
    EXPECT_EQ(out.calls,
              (std::vector<std::wstring>{L"write 1 5", L"seek 1 0 0", L"seek 1 2 1", L"seek 1 -1 2", L"seek 1 4 0"}));
    EXPECT_EQ(stream.error(), 0);
    // The stream is for writing: a read gives 0 bytes and raises the error flag, which has to be
    // cleared by hand.
    EXPECT_EQ(stream.read(nullptr, 1), 0u);
    EXPECT_EQ(stream.error(), 1);
    stream.clearError();
    EXPECT_EQ(stream.readerId(), -1);
    EXPECT_EQ(stream.writerId(), -1);

    // The position is 4 after the seeks, so close writes these 3 bytes over bytes 4 to 6. The size
    // is therefore 4558 + 5 = 4563 and not 4566.
    stream.write(bytes.data(), 3);
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(stream.state(), fbxrec::Stream::Closed);
    EXPECT_TRUE(out.entities[0].closed);
    EXPECT_EQ(out.entities[0].closedIndices, indices);
    EXPECT_EQ(out.entities[0].bytes.size(), 4563u);
}

TEST(FBXStream, FailuresSetTheErrorFlag) {
    if (!fbxtest::installFactory())
        GTEST_SKIP();
    const std::vector<std::uint64_t> indices;
    const std::vector<std::uint8_t> bytes(2000, 1);
    {
        ByteCallbacks out;
        out.writeStatus[L"w.fbx"] = gnr::STATUS_FILE_WRITE_FAILED;
        FBXEncoder::GnrFbxStream stream(out, indices, 0);
        char name[] = "w.fbx";
        ASSERT_TRUE(stream.open(name));
        // These bytes stay in the buffer, so the write succeeds although the file refuses data;
        // the failure shows once they have to be sent.
        EXPECT_EQ(stream.write(bytes.data(), 10), 10u); // buffered
        EXPECT_EQ(stream.error(), 0);
        // 10 + 2000 bytes exceed the buffer of 1024, which forces a write to the callbacks. It
        // fails, and the call then reports 0 bytes.
        EXPECT_EQ(stream.write(bytes.data(), 2000), 0u);
        EXPECT_EQ(stream.error(), 1);
    }
    {
        // The last bytes cannot be written at close: close fails.
        ByteCallbacks out;
        out.writeStatus[L"c.fbx"] = gnr::STATUS_FILE_WRITE_FAILED;
        FBXEncoder::GnrFbxStream stream(out, indices, 0);
        char name[] = "c.fbx";
        ASSERT_TRUE(stream.open(name));
        stream.write(bytes.data(), 10);
        // Created after the write, so the exact list below holds just what close logs.
        LogRecorder log;
        EXPECT_FALSE(stream.close());
        EXPECT_EQ(stream.error(), 1);
        EXPECT_EQ(log.at(gnr::LOG_ERROR), std::vector<std::wstring>{L"Encoder 'com.velk.gnr.codecs.FBXEncoder' : "
                                                                    L"failed to close file/block."});
    }
    {
        ByteCallbacks out;
        out.existing.insert(L"s.fbx");
        // With 1 as the last argument an existing file is not opened. open returns false and
        // raises the error flag as for a real failure, so skipped() is what tells the two apart.
        FBXEncoder::GnrFbxStream stream(out, indices, 1);
        char name[] = "s.fbx";
        EXPECT_FALSE(stream.open(name));
        EXPECT_TRUE(stream.skipped());
        EXPECT_EQ(stream.error(), 1);
    }
    {
        ByteCallbacks out;
        out.openStatus[L""] = gnr::STATUS_COULD_NOT_OPEN_FILE;
        FBXEncoder::GnrFbxStream stream(out, indices, 0);
        // An open refused by the callbacks is a failure and not a skip, so skipped() stays false.
        // A null name is accepted as input here.
        EXPECT_FALSE(stream.open(nullptr));
        EXPECT_FALSE(stream.skipped());
        EXPECT_EQ(stream.error(), 1);
    }
}

TEST(FBXMaterials, LambertOrPhongAndTransparency) {
    if (!fbxtest::installFactory())
        GTEST_SKIP();
    struct Case {
        double specular;
        double opacity;
        const char* model;
    };
    // A specular value of 1e-6 is enough for Phong while 9e-7 falls to Lambert, so the limit lies
    // between the two. An opacity of 0.25 gives a transparency factor of 1 - 0.25 = 0.75.
    const Case cases[] = {{1e-6, 1, "Phong"}, {9e-7, 1, "Lambert"}, {0, 0.25, "Lambert"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specular);
        gnrx::MaterialBuilder builder;
        builder.setFloatArray(L"specularColor", {c.specular, 0, 0});
        builder.setFloat(L"opacity", c.opacity);
        builder.setString(L"name", L"brick");
        const auto material = builder.createShared();
        FBXEncoderContext context;
        // The context needs a manager before the call, because scene objects are created through
        // it.
        context.manager = std::make_unique<fbxrec::Manager>();
        fbxrec::SurfaceMaterial* surface = FBXEncoder::createSurfaceMaterial(context, *material);
        EXPECT_EQ(surface->name(), "brick_mat");
        EXPECT_EQ(surface->shadingModel(), c.model);
        EXPECT_DOUBLE_EQ(surface->findProperty("TransparencyFactor")->getDouble(), 1 - c.opacity);
        // The colour is white in all three cases; the amount of transparency is carried by the
        // factor.
        EXPECT_EQ(surface->findProperty("TransparentColor")->getVec3(), (fbxrec::Vec3{1, 1, 1}));
    }
}

TEST(FBXMeshes, UVSetsGoToTheirLayers) {
    if (!fbxtest::installFactory())
        GTEST_SKIP();
    gnrx::MeshBuilder b;
    b.setName(L"three");
    b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1});
    const std::size_t face = b.addFace();
    b.setFaceVertexIndices(face, {0, 2, 1});
    for (std::uint32_t set : {0u, 2u}) { // set 1 stays empty
        b.addUVCoords(set, {0, 0, 1, 0, 1, 1});
        b.setFaceUVIndices(face, set, {0, 2, 1});
    }
    const auto mesh = b.createSharedAndReset();
    // The count follows the highest set number: sets 0 and 2 make three, with the empty set 1
    // included.
    ASSERT_EQ(mesh->getUVSetsCount(), 3u);
    for (const bool firstOnly : {true, false}) {
        SCOPED_TRACE(firstOnly);
        FBXEncoderContext context;
        fbxrec::Manager manager;
        auto* target = manager.create<fbxrec::Mesh>("three");
        // Layer 0 is made here, so with firstOnly the count stays 1, and otherwise two more layers
        // are added.
        target->createLayer();
        FBXEncoder::writePolygons(context, *target, *mesh);
        FBXEncoder::writeUVs(context, *target, *mesh, firstOnly);
        ASSERT_EQ(target->layerCount(), firstOnly ? 1 : 3);
        ASSERT_NE(target->layer(0)->uvs(), nullptr);
        EXPECT_EQ(target->layer(0)->uvs()->name(), "uvSet0");
        EXPECT_EQ(target->layer(0)->uvs()->indexArray().data(), (std::vector<int>{0, 2, 1}));
        if (!firstOnly) {
            // The empty set keeps its layer, without UVs. That way the layer number stays equal to
            // the set number, and set 2 goes to layer 2 as "uvSet2" instead of moving up.
            EXPECT_EQ(target->layer(1)->uvs(), nullptr);
            ASSERT_NE(target->layer(2)->uvs(), nullptr);
            EXPECT_EQ(target->layer(2)->uvs()->name(), "uvSet2");
        }
    }
}

TEST(FBXTransforms, MirrorsReadBackAndShearIsDropped) {
    // Column-major: a mirror in x, a rotation about y by 90 degrees, a translation.
    const std::vector<double> mirrored = {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 5, 6, 7, 1};
    fbxrec::Manager manager;
    fbxrec::Node* node = manager.create<fbxrec::Node>("n");
    // The first three columns have lengths 1, 2 and 3, and their determinant is -6. Rotation with
    // positive scales cannot give a negative determinant, so a scale has to turn negative for the
    // matrix to read back.
    FBXEncoder::setNodeTransformation(*node, mirrored);
    const fbxrec::Matrix4 back = node->localTransform();
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(back.m[i], mirrored[i], 1e-9) << i;
    EXPECT_EQ(node->lclTranslation, (fbxrec::Vec3{5, 6, 7}));

    // The second column (1, 1, 0) is not perpendicular to the first (1, 0, 0), which translation,
    // rotation and scale of one node cannot express.
    const std::vector<double> sheared = {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    fbxrec::Node* shearedNode = manager.create<fbxrec::Node>("s");
    LogRecorder log;
    FBXEncoder::setNodeTransformation(*shearedNode, sheared);
    // The largest difference over the 16 entries must be clearly above rounding. This shows that
    // the shear was lost, without fixing which rotation and scale take its place.
    double largest = 0;
    for (std::size_t i = 0; i < 16; ++i)
        largest = std::max(largest, std::abs(shearedNode->localTransform().m[i] - sheared[i]));
    EXPECT_GT(largest, 1e-3);
    const auto warnings = log.at(gnr::LOG_WARNING);
    // Searches the warnings instead of comparing the whole list, so a further warning does not
    // break the test.
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        L"[fbx] Node 's' transformation has shear; it is written without it."),
              warnings.end());
}

} // namespace
