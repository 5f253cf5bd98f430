// Meshes and materials converted into the kit's objects, written and read back; the statistics
// maps of the lists the conversions fill.
#include "VOBTestSupport.h"

#include "VOBSceneWriter.h"

#include "gnrtest/TempDir.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace vobtest;

// One conversion: the mesh and the settings that affect it, then what the kit's file must hold.
// The expected lists are flat, with three floats per position and normal and two per UV.
struct MeshCase {
    const char* what;
    MeshPtr mesh;
    std::int32_t textureCoordinates;
    bool writeLog;
    std::int32_t material;
    // Expected.
    bool uvs;
    std::vector<float> positions, normals, uvCoords;
    std::vector<std::uint32_t> indices;
};

TEST(VOBMeshConversion, TheKitHoldsAxesUVsIndicesAndOneSubMesh) {
    // The first vertex has three different coordinates, so a swapped or unsigned axis shows: (1,
    // 2, 3) must become (1, -3, 2).
    const MeshPtr one = mesh(L"one", {1, 2, 3, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 1, 2});
    const MeshPtr two = mesh(L"two", {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0},
                             {0, 2, 1, 0, 3, 2}, {0, 0, 1, 0, 1, 1, 0, 1});
    // UV set 0 stays empty while set 1 has coordinates. The conversion must then write no UVs and
    // must not fall back to the second set.
    gnrx::MeshBuilder emptySet;
    emptySet.setName(L"emptyset");
    emptySet.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    emptySet.addNormalCoords(std::vector<double>{0, 1, 0, 0, 1, 0, 0, 1, 0});
    emptySet.addUVCoords(1, std::vector<double>{0, 0, 1, 0, 0, 1});
    emptySet.addFace({0, 2, 1}, {}, 0, {0, 2, 1}, {{}, {0, 2, 1}});
    const MeshPtr noSet0 = emptySet.createSharedAndReset();

    // The normals point along y, (0, 1, 0), and turn into (0, -0, 1): the middle value is a
    // negated zero. The mesh with UVs appears twice, so that only the setting decides whether they
    // are written.
    const MeshCase cases[] = {
        {"axes",
         one,
         1,
         false,
         0,
         false,
         {1, -3, 2, 0, 0, 0, 1, 0, 0},
         {0, -0.0f, 1, 0, -0.0f, 1, 0, -0.0f, 1},
         {},
         {0, 1, 2}},
        {"two triangles with UVs",
         two,
         1,
         true,
         0,
         true,
         {0, 0, 0, 1, 0, 0, 1, -1, 0, 0, -1, 0},
         {0, -0.0f, 1, 0, -0.0f, 1, 0, -0.0f, 1, 0, -0.0f, 1},
         {0, 0, 1, 0, 1, 1, 0, 1},
         {0, 2, 1, 0, 3, 2}},
        {"NONE drops the UVs",
         two,
         0,
         false,
         0,
         false,
         {0, 0, 0, 1, 0, 0, 1, -1, 0, 0, -1, 0},
         {0, -0.0f, 1, 0, -0.0f, 1, 0, -0.0f, 1, 0, -0.0f, 1},
         {},
         {0, 2, 1, 0, 3, 2}},
        {"UV set 0 empty",
         noSet0,
         1,
         false,
         0,
         false,
         {0, 0, 0, 1, 0, 0, 0, -1, 0},
         {0, -0.0f, 1, 0, -0.0f, 1, 0, -0.0f, 1},
         {},
         {0, 2, 1}},
    };
    gnrtest::TempDir dir;
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, so that the statistics lists start empty.
        auto state = makeState();
        state->textureCoordinates = c.textureCoordinates;
        state->writeLog = c.writeLog;
        // Stands for an earlier material conversion: the mesh finds its material's name for the
        // statistics under its number, here 0.
        state->materialNames = {L"brick"};
        VXPMaterialHandle material = VXPMaterialCreateUTF16(L"m");
        VXPMeshHandle handle = convertVOBMesh(*state, c.mesh, c.material);
        const vxp::File file = writeAndRead(dir / "mesh.vob", {material}, {handle});
        ASSERT_EQ(file.meshes.size(), 1u);
        const vxp::Mesh& m = file.meshes[0];
        EXPECT_EQ(m.hasUVCoords, c.uvs);
        EXPECT_EQ(m.positions, c.positions);
        ASSERT_EQ(m.normals.size(), c.normals.size());
        // The comparison treats 0 and -0 as equal, so the sign is checked on its own.
        for (std::size_t i = 0; i < c.normals.size(); ++i) {
            EXPECT_EQ(m.normals[i], c.normals[i]) << i;
            EXPECT_EQ(std::signbit(m.normals[i]), std::signbit(c.normals[i])) << i;
        }
        EXPECT_EQ(m.uvCoords, c.uvCoords);
        EXPECT_EQ(m.indices, c.indices);
        EXPECT_EQ(m.flags, 0);
        // One sub-mesh spans the whole mesh: it starts at 0 in both ranges and counts every index
        // and vertex.
        ASSERT_EQ(m.subMeshes.size(), 1u);
        const vxp::SubMesh& s = m.subMeshes[0];
        // Twelve floats make four vertices in the case of two triangles, whose six indices must be
        // logged as two polygons.
        const auto n = static_cast<std::uint32_t>(c.positions.size() / 3);
        EXPECT_EQ(s.firstIndex, 0u);
        EXPECT_EQ(s.indexCount, c.indices.size());
        EXPECT_EQ(s.firstVertex, 0u);
        EXPECT_EQ(s.vertexCount, n);
        EXPECT_EQ(s.material, c.material);
        if (c.writeLog) {
            EXPECT_EQ(state->meshNames, std::vector<std::wstring>{c.mesh->getName()});
            EXPECT_EQ(state->meshPolygonCounts,
                      std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.indices.size() / 3)});
            EXPECT_EQ(state->meshMaterialNames, std::vector<std::wstring>{L"brick"});
        } else {
            // Without writeLog the conversion must leave the lists alone; otherwise they would
            // grow from file to file, as nothing empties them.
            EXPECT_TRUE(state->meshNames.empty());
            EXPECT_TRUE(state->meshPolygonCounts.empty());
            EXPECT_TRUE(state->meshMaterialNames.empty());
        }
    }
}

// Each mesh breaks one rule of the conversion: a face with four corners, fewer normals than
// vertices, fewer UVs than vertices.
TEST(VOBMeshConversion, BrokenMeshesAreRefusedBeforeTheKitIsFilled) {
    gnrx::MeshBuilder quad;
    quad.setName(L"quad");
    quad.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
    quad.addNormalCoords(std::vector<double>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0});
    // The builder accepts four corners, so the refusal has to come from the conversion.
    quad.addFace({0, 3, 2, 1}, {}, 0, {0, 3, 2, 1}, {});
    // The builder checks every list against its own indices, not the normals and UVs against the
    // vertices: one normal (or UV) for three vertices passes it.
    gnrx::MeshBuilder fewNormals;
    fewNormals.setName(L"fewnormals");
    fewNormals.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    fewNormals.addNormalCoords(std::vector<double>{0, 1, 0});
    // The face's normal indices are all 0 and thus valid for the single normal.
    fewNormals.addFace({0, 2, 1}, {}, 0, {0, 0, 0}, {});
    gnrx::MeshBuilder fewUVs;
    fewUVs.setName(L"fewuvs");
    fewUVs.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    fewUVs.addNormalCoords(std::vector<double>{0, 1, 0, 0, 1, 0, 0, 1, 0});
    fewUVs.addUVCoords(0, std::vector<double>{0.5, 0.5});
    // The same with UVs: the normals are complete here, so only the short UV list can cause the
    // error.
    fewUVs.addFace({0, 2, 1}, {}, 0, {0, 2, 1}, {{0, 0, 0}});
    const MeshPtr cases[] = {quad.createSharedAndReset(), fewNormals.createSharedAndReset(),
                             fewUVs.createSharedAndReset()};
    for (const MeshPtr& m : cases) {
        SCOPED_TRACE(util::toUTF8FromUTF16(m->getName()));
        auto state = makeState();
        state->writeLog = true;
        // Caught by hand because the message is checked too: it must contain the mesh's name.
        // Reaching ADD_FAILURE records a failure without throwing.
        try {
            convertVOBMesh(*state, m, 0);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(util::toUTF8FromUTF16(m->getName())), std::string::npos) << e.what();
        }
        // A refused mesh must leave no row behind, or the statistics would count a mesh the file
        // does not have.
        EXPECT_TRUE(state->meshNames.empty());
        // Empties the kit between the cases, whatever a refused conversion had created in it.
        VXPFreeAll();
    }
}

// Material values of the tests: name, colours, shine, opacity, textures per key, transforms.
struct Values {
    std::wstring name = L"m";
    std::vector<double> diffuse = {0.25, 0.5, 0.75};
    std::vector<double> specular = {0, 0, 0};
    double shininess = 7;
    double opacity = 0.5;
    std::vector<TexturePtr> diffuseMap, bumpMap;
};

// The transforms are fixed and differ between the maps, so a layer's offsets and tilings tell
// which map's transform it received: 3 and 4 for the colour map, 7 and 8 for the dirt map.
MaterialPtr material(const Values& v) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", v.name);
    b.setFloatArray(L"diffuseColor", v.diffuse);
    b.setFloatArray(L"specularColor", v.specular);
    b.setFloat(L"shininess", v.shininess);
    b.setFloat(L"opacity", v.opacity);
    b.setFloat(L"colormap.tu", 0.1);
    b.setFloat(L"colormap.tv", 0.2);
    b.setFloat(L"colormap.su", 3);
    b.setFloat(L"colormap.sv", 4);
    b.setFloat(L"dirtmap.tu", 0.5);
    b.setFloat(L"dirtmap.tv", 0.6);
    b.setFloat(L"dirtmap.su", 7);
    b.setFloat(L"dirtmap.sv", 8);
    b.setFloat(L"bumpmap.su", 2);
    // An empty list leaves the key unset on the builder.
    if (!v.diffuseMap.empty())
        b.setTextureArray(L"diffuseMap", v.diffuseMap, std::vector<std::wstring>(v.diffuseMap.size(), L""));
    if (!v.bumpMap.empty())
        b.setTextureArray(L"bumpMap", v.bumpMap, std::vector<std::wstring>(v.bumpMap.size(), L""));
    return b.createSharedAndReset();
}

class VOBMaterialConversion : public ::testing::Test {
protected:
    // The state is made only after the check that the runtime is up; the fatal failure returns
    // from SetUp and skips the test body.
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
        state = makeState();
        state->baseName = L"base";
    }
    // The materials converted in order and read back.
    std::vector<vxp::Material> convert(const std::vector<MaterialPtr>& materials) {
        // Converts all materials before writing. The state outlives the call, so calling this
        // twice in a test behaves like two files of one run.
        std::vector<VXPMaterialHandle> handles;
        for (const MaterialPtr& m : materials)
            handles.push_back(convertVOBMaterial(&callbacks, *state, m));
        // The counter gives each call its own file: m1.vob, then m2.vob.
        return writeAndRead(dir / ("m" + std::to_string(++runs) + ".vob"), handles, {}).materials;
    }

    gnrtest::TempDir dir;
    objtest::RecordingCallbacks callbacks;
    std::unique_ptr<VOBEncoderState> state;
    int runs = 0;
};

TEST_F(VOBMaterialConversion, SettingsAndTheStrengthThreshold) {
    // The strength is either 0 or 100. A single specular component of 0.000001 is enough for 100,
    // while 0.0000009 still counts as no specular colour.
    const struct {
        std::vector<double> specular;
        float strength;
    } cases[] = {{{0, 0, 0}, 0.0f}, {{0, 0.000001, 0}, 100.0f}, {{0.0000009, 0, 0}, 0.0f}};
    for (const auto& c : cases) {
        Values v;
        v.specular = c.specular;
        const auto read = convert({material(v)});
        ASSERT_EQ(read.size(), 1u);
        const vxp::Material& m = read[0];
        EXPECT_EQ(m.name, "m");
        EXPECT_EQ(m.diffuse, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
        // The file holds floats, so the expected double is narrowed before an exact comparison.
        EXPECT_EQ(m.specular[0], static_cast<float>(c.specular[0]));
        EXPECT_EQ(m.specular[1], static_cast<float>(c.specular[1]));
        EXPECT_EQ(m.specularShine, 7.0f);
        EXPECT_EQ(m.specularStrength, c.strength);
        EXPECT_EQ(m.opacity, 0.5f);
        EXPECT_EQ(m.ior, 1.0f);
        EXPECT_TRUE(m.layers.empty());
    }
}

TEST_F(VOBMaterialConversion, LayersInWalkOrderWithTheTransformOfTheirPosition) {
    Values v;
    // The bump layer must come out first, ahead of both diffuse textures.
    v.bumpMap = {texture(L"bump", 1)};
    const TexturePtr dirt = texture(L"dirt", 3);
    v.diffuseMap = {texture(L"colour", 2), dirt};
    Values invalidFirst;
    invalidFirst.name = L"second";
    // The invalid texture yields no layer but still occupies position 0, so the dirt texture
    // behind it keeps position 1.
    invalidFirst.diffuseMap = {invalidTexture(), dirt};
    const auto read = convert({material(v), material(invalidFirst)});
    ASSERT_EQ(read.size(), 2u);
    const auto& layers = read[0].layers;
    // One bump layer and two diffuse layers. The diffuse ones share a type and differ in their
    // transform: position 0 takes the colour map's, position 1 the dirt map's.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].type, 5);
    EXPECT_EQ(layers[0].uTiling, 2.0f);
    EXPECT_EQ(layers[1].type, 2);
    EXPECT_EQ((std::array<float, 4>{layers[1].uOffset, layers[1].vOffset, layers[1].uTiling, layers[1].vTiling}),
              (std::array<float, 4>{0.1f, 0.2f, 3.0f, 4.0f}));
    EXPECT_EQ(layers[2].type, 2);
    EXPECT_EQ((std::array<float, 4>{layers[2].uOffset, layers[2].vOffset, layers[2].uTiling, layers[2].vTiling}),
              (std::array<float, 4>{0.5f, 0.6f, 7.0f, 8.0f}));
    for (const auto& l : layers)
        EXPECT_EQ(l.strength, 1.0f);
    // Only the valid second texture: one layer, at position 1 with the dirt map's transform.
    ASSERT_EQ(read[1].layers.size(), 1u);
    EXPECT_EQ(read[1].layers[0].uTiling, 7.0f);
    // The dirt texture is the same texture in both materials: written once, named alike.
    EXPECT_EQ(read[1].layers[0].texture, layers[2].texture);
    // Four layers were made from three different textures: bump, colour and dirt.
    EXPECT_EQ(callbacks.count(gnr::CT_TEXTURE), 3u);
}

TEST_F(VOBMaterialConversion, TexturesAreWrittenOncePerRunAsValidImages) {
    // One texture object used by both materials and by both files below.
    const TexturePtr shared = texture(L"shared", 9);
    Values a;
    a.name = L"same";
    a.diffuseMap = {shared};
    Values b = a;
    b.diffuse = {1, 0, 0}; // other contents, the same name
    // Both materials keep their name: the conversion does not make equal names distinct.
    const auto first = convert({material(a), material(b)});
    const auto second = convert({material(a)}); // the next file
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].name, "same");
    EXPECT_EQ(first[1].name, "same");
    ASSERT_EQ(first[0].layers.size(), 1u);
    ASSERT_EQ(second[0].layers.size(), 1u);
    EXPECT_EQ(first[1].layers[0].texture, first[0].layers[0].texture);
    EXPECT_EQ(second[0].layers[0].texture, first[0].layers[0].texture);
    // Three conversions in two files used the texture, yet only one was handed to the callbacks.
    ASSERT_EQ(callbacks.count(gnr::CT_TEXTURE), 1u);
    const auto& written = callbacks.entities[0];
    // The layer must carry the very name the texture was written under, or the file would point to
    // nothing.
    EXPECT_EQ(util::toUTF8FromUTF16(written.name), first[0].layers[0].texture);
    // djpeg or pngcheck reads the written texture.
    const fs::path file = dir / fs::path(written.name);
    {
        // The inner scope closes the stream, so the external tool reads a complete file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(written.bytes.data()),
                  static_cast<std::streamsize>(written.bytes.size()));
    }
    int status = 0;
    // The tool is chosen by the bytes and not by the extension, since the encoder decides the
    // format.
    const std::string command = objtest::isJPEG(written.bytes) ? "djpeg -pnm '" + file.string() + "' > /dev/null"
                                                               : "pngcheck -q '" + file.string() + "'";
    vxptest::run(command + " 2>&1", status);
    EXPECT_EQ(status, 0) << command;
}

TEST_F(VOBMaterialConversion, PlainFilesAreReferencedWhenTexturesAreNotCollected) {
    state->collectTextures = false;
    Values v;
    // The first texture is backed by a plain file, the second exists only in memory.
    v.diffuseMap = {texture(L"wall.png", 4, true), texture(L"packed", 5)};
    const auto read = convert({material(v)});
    ASSERT_EQ(read[0].layers.size(), 2u);
    // The layer holds the full path of the source file, with no copy made.
    EXPECT_EQ(read[0].layers[0].texture, "/textures/wall.png");
    EXPECT_EQ(callbacks.count(gnr::CT_TEXTURE), 1u); // the texture in memory is still written
    EXPECT_EQ(read[0].layers[1].texture, util::toUTF8FromUTF16(callbacks.entities[0].name));
}

TEST_F(VOBMaterialConversion, NoTextureCoordinatesNoLayersAndNothingWritten) {
    // Without texture coordinates a layer would be of no use, so the valid texture below must be
    // neither named nor written.
    state->textureCoordinates = 0;
    state->writeLog = true;
    Values v;
    v.diffuseMap = {texture(L"t", 4)};
    const auto read = convert({material(v)});
    EXPECT_TRUE(read[0].layers.empty());
    EXPECT_EQ(callbacks.count(gnr::CT_TEXTURE), 0u);
    // No texture columns may arise either, not even empty ones.
    EXPECT_TRUE(state->materialTextureNames.empty());
    logVOBStatistics(*state, &callbacks);
    // Both reports are sent even though no mesh was converted. Geometry comes first, so index 1 is
    // the material report.
    ASSERT_EQ(callbacks.stats.size(), 2u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const auto& [key, value] : callbacks.stats[1].values)
        EXPECT_NE(key.rfind(L"Texture_", 0), 0u) << util::toUTF8FromUTF16(key);
}

// The stats record of the content type.
const objtest::RecordingCallbacks::Stats* statsOf(const objtest::RecordingCallbacks& c, gnr::ContentType type,
                                                  std::size_t nth = 0) {
    // The counter drops only for records of the wanted type, because the type is tested first.
    // With nth 1 the first match is passed over and the second returned; too few matches give
    // null.
    for (const auto& s : c.stats)
        if (s.type == type && nth-- == 0)
            return &s;
    return nullptr;
}

// Follows the lists from the conversions through logVOBStatistics, with two meshes of different
// size and two materials with different numbers of textures.
TEST_F(VOBMaterialConversion, StatisticsTableOfMeshesAndTexturesPerMaterial) {
    state->writeLog = true;
    Values a;
    a.name = L"A";
    a.diffuseMap = {texture(L"a.jpg", 1, true), texture(L"b.png", 2, true)};
    Values b;
    b.name = L"B";
    b.diffuseMap = {texture(L"c.jpg", 3, true)};
    // Materials are converted before the meshes, as in the scene writer, because a mesh looks up
    // its material's name by number: 0 is A and 1 is B.
    convertVOBMaterial(&callbacks, *state, material(a));
    convertVOBMaterial(&callbacks, *state, material(b));
    convertVOBMesh(*state, mesh(L"walls", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 2, 1}), 0);
    convertVOBMesh(
        *state,
        mesh(L"roof", {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1}, {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 2, 1, 1, 2, 3}),
        1);
    // The kit's objects can go before the report, which reads only the lists in the state.
    VXPFreeAll();
    state->pendingInitialShapes = {4, 7};
    logVOBStatistics(*state, &callbacks);
    const auto* geometry = statsOf(callbacks, gnr::CT_GEOMETRY);
    const auto* materials = statsOf(callbacks, gnr::CT_MATERIAL);
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(geometry->indices, (std::vector<std::uint64_t>{4, 7}));
    // One triangle in the walls and two in the roof make 3.
    EXPECT_EQ(geometry->values.at(L"Total Polygons"), std::vector<std::wstring>{L"3"});
    EXPECT_EQ(geometry->values.at(L"Total Meshes"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(geometry->values.at(L"Name"), (std::vector<std::wstring>{L"walls", L"roof"}));
    EXPECT_EQ(geometry->values.at(L"Polygons"), (std::vector<std::wstring>{L"1", L"2"}));
    EXPECT_EQ(geometry->values.at(L"Material"), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_TRUE(materials->indices.empty());
    EXPECT_EQ(materials->values.at(L"Total Materials"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(materials->values.at(L"Name"), (std::vector<std::wstring>{L"A", L"B"}));
    // A column holds one texture position across the materials: the first texture of A, then the
    // first of B.
    EXPECT_EQ(materials->values.at(L"Texture_0"), (std::vector<std::wstring>{L"a.jpg", L"c.jpg"}));
    // B has no second texture, so its row is padded with an empty text and the columns stay
    // aligned.
    EXPECT_EQ(materials->values.at(L"Texture_1"), (std::vector<std::wstring>{L"b.png", L""}));
    // The total, the names and two texture columns make four entries, so no third column was
    // added.
    EXPECT_EQ(materials->values.size(), 4u);
    // The lists are empty for the next file.
    EXPECT_TRUE(state->meshNames.empty() && state->meshPolygonCounts.empty() && state->meshMaterialNames.empty());
    EXPECT_TRUE(state->materialNames.empty() && state->materialTextureNames.empty());
}

TEST_F(VOBMaterialConversion, AWrittenTextureKeepsItsSourceNameInTheStatistics) {
    state->writeLog = true;
    // A new scope, so the names of the two textures below can clash only with each other.
    state->textureNamespace = state->namePreparator.newNamespace();
    Values a;
    a.name = L"A";
    // Two textures of one source name: the second is written under a uniquified name.
    a.diffuseMap = {texture(L"tile.jpg", 1, true), texture(L"tile.jpg", 2, false)};
    // Replaces the second texture with one from another folder but with the same file name. Its
    // image is 2 x 2 pixels of three bytes, hence the 12 zeroed bytes.
    a.diffuseMap[1] = gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/other/tile.jpg"), 2,
                                                                   2, gnrx::Texture::RGB8, new std::uint8_t[12]());
    convertVOBMaterial(&callbacks, *state, material(a));
    VXPFreeAll();
    ASSERT_EQ(callbacks.count(gnr::CT_TEXTURE), 2u);
    // Both were written, and the second must not take the first one's name.
    EXPECT_NE(callbacks.entities[0].name, callbacks.entities[1].name);
    logVOBStatistics(*state, &callbacks);
    const auto* materials = statsOf(callbacks, gnr::CT_MATERIAL);
    ASSERT_NE(materials, nullptr);
    // The statistics show the source name in both columns, not the name made for the written copy.
    EXPECT_EQ(materials->values.at(L"Texture_0"), std::vector<std::wstring>{L"tile.jpg"});
    EXPECT_EQ(materials->values.at(L"Texture_1"), std::vector<std::wstring>{L"tile.jpg"});
}

} // namespace
