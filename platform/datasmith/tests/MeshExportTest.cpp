// Mesh export to GLB, read back by assimp and (through CTest gnr_datasmith_glb_validation) the
// Khronos glTF validator, which reads the folder named by GNR_DATASMITH_GLB_OUTPUT.
#include "SceneTestSupport.h"

#include "util/base/StringConversion.h"

#include "gnrtest/TempDir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Level 0: a quad of two faces, material ids 0 and 1; level 1: one face. UVs in channels 0 and 2
// (channel 1 empty), one zero normal, three coloured corners on level 0.
FDatasmithMesh twoLevelMesh() {
    FDatasmithMesh base;
    base.SetVerticesCount(4);
    base.SetVertex(0, 0.1f, 0.2f, 0.3f);
    // Values such as 0.1f, 100.7f and 1e-7f have no short exact form, so a unit scale or a
    // rounding text round trip would change their bits and show up in the bitwise comparison of
    // the assimp test.
    base.SetVertex(1, 100.7f, 0.0f, 1e-7f);
    base.SetVertex(2, 100.0f, 100.0f, -3.3f);
    base.SetVertex(3, 0.0f, 100.0f, 0.0f);
    base.SetFacesCount(2);
    base.SetFace(0, 0, 1, 2, 0);
    base.SetFace(1, 0, 2, 3, 1);
    // Normals belong to corners, not vertices: corner k is 3 * face + position, so two faces give
    // corners 0 to 5. Length 2 makes the exporter normalise them.
    for (int k = 0; k < 6; ++k)
        base.SetNormal(k, 0.0f, 0.0f, 2.0f);
    // Corner 4 is the second corner of face 1 (3 * 1 + 1), which uses vertex 2.
    base.SetNormal(4, 0.0f, 0.0f, 0.0f);
    base.SetUVChannelsCount(3);
    for (int channel : {0, 2}) {
        base.SetUVCount(channel, 4);
        for (int i = 0; i < 4; ++i)
            base.SetUV(channel, i, 0.25 * i, channel);
        base.SetFaceUV(0, channel, 0, 1, 2);
        base.SetFaceUV(1, channel, 0, 2, 3);
    }
    // Colours are also set per corner. Corners 2, 3 and 4 stay unset, so each face mixes coloured
    // and uncoloured corners; the alpha of 128 on corner 5 checks that alpha is carried too.
    base.SetVertexColor(0, FColor(255, 0, 0, 255));
    base.SetVertexColor(1, FColor(0, 255, 0, 255));
    base.SetVertexColor(5, FColor(0, 0, 255, 128));

    FDatasmithMesh lod;
    lod.SetVerticesCount(3);
    lod.SetVertex(0, 0, 0, 0);
    lod.SetVertex(1, 100, 0, 0);
    lod.SetVertex(2, 0, 100, 0);
    lod.SetFacesCount(1);
    // Only material id 1 occurs on this level, so its first primitive is not the one for id 0.
    lod.SetFace(0, 0, 1, 2, 1);
    lod.SetUVChannelsCount(3);
    for (int channel : {0, 2}) {
        lod.SetUVCount(channel, 3);
        for (int i = 0; i < 3; ++i)
            lod.SetUV(channel, i, i, 0);
        lod.SetFaceUV(0, channel, 0, 1, 2);
    }
    base.AddLOD(lod);
    return base;
}

// Returns the JSON chunk of a complete GLB file. The 12-byte file header is followed by the
// chunk's length and type, four bytes each, so the length sits at offset 12 and the text starts at
// 20. The length is copied as stored, little-endian, which suits a little-endian host.
nlohmann::json glbJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    return nlohmann::json::parse(bytes.substr(20, length));
}

// Depth-first search that tests a node before its children and returns the first match, or nullptr
// when the name does not occur. The starting node must not be null.
const aiNode* findNode(const aiNode* node, const char* name) {
    if (std::strcmp(node->mName.C_Str(), name) == 0)
        return node;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (const aiNode* found = findNode(node->mChildren[i], name))
            return found;
    return nullptr;
}

class DatasmithMeshExport : public ::testing::Test {
protected:
    void SetUp() override { FDatasmithExporterManager::Initialize(); }
    // Hands a written GLB to the validator run; without the environment variable it does nothing.
    // The files land side by side in one folder, so each test needs its own mesh name, and
    // overwriting lets the folder be reused between runs.
    void keep(const fs::path& file) {
        if (const char* out = std::getenv("GNR_DATASMITH_GLB_OUTPUT"))
            fs::copy_file(file, fs::path(out) / file.filename(), fs::copy_options::overwrite_existing);
    }
    std::wstring assets() const { return util::fromOSNarrow(mDir.path().string()); }
    // The test framework builds a new fixture for each test, so files of one test are not seen by
    // another.
    gnrtest::TempDir mDir;
};

} // namespace

TEST_F(DatasmithMeshExport, TwoLevelsReadBackByAssimp) {
    FDatasmithMesh mesh = twoLevelMesh();
    // The mesh is also passed as the fourth argument, where the other tests of this fixture pass
    // nullptr. The level count of 2 below shows that this adds no level.
    auto element = FDatasmithMeshExporter().ExportToUObject(assets().c_str(), L"two levels", mesh, &mesh,
                                                            EDSExportLightmapUV::IfNotPresent);
    ASSERT_TRUE(element);
    const fs::path file = mDir / "two levels.glb";
    ASSERT_TRUE(fs::is_regular_file(file));
    keep(file);

    EXPECT_EQ(element->name(), L"two levels");
    EXPECT_EQ(fs::path(util::toOSNarrow(element->file())), file);
    EXPECT_EQ(element->lightmapUV(), EDSExportLightmapUV::IfNotPresent);
    ASSERT_EQ(element->levelCount(), 2);
    EXPECT_EQ(element->levels()[0].faces, 2);
    // Counts the shared vertices of the model, 4, and not the 6 face corners that the file is
    // compared by.
    EXPECT_EQ(element->levels()[0].vertices, 4);
    EXPECT_EQ(element->levels()[1].faces, 1);
    EXPECT_EQ(element->levels()[0].uvChannels, (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(element->levels()[0].colors);
    EXPECT_FALSE(element->levels()[1].colors);
    // The model keeps the raw normals; only the file holds unit ones.
    EXPECT_EQ(mesh.normals()[0][2], 2.0f);

    // The importer owns the scene, so it must outlive every pointer taken from it. Flags of 0 ask
    // for no post-processing: joined vertices or generated normals would upset the
    // corner-by-corner comparison.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    ASSERT_TRUE(scene) << importer.GetErrorString();
    const FDatasmithMesh* levels[] = {&mesh, &mesh.lods()[0]};
    for (int k = 0; k < 2; ++k) {
        const aiNode* node = findNode(scene->mRootNode, ("LOD" + std::to_string(k)).c_str());
        ASSERT_TRUE(node) << k;
        const FDatasmithMesh& level = *levels[k];
        // Primitives in ascending material id, corners in face order: positions bit for bit.
        std::vector<std::array<float, 3>> expected, actual;
        // Level 0 gives vertices 0, 1, 2 for id 0 and then 0, 2, 3 for id 1, six positions from
        // four vertices. Level 1 has nothing for id 0 and gives 0, 1, 2 for id 1.
        for (int id : {0, 1})
            for (const auto& face : level.faces())
                if (face.materialId == id)
                    for (int v : face.vertices)
                        expected.push_back(level.vertices()[v]);
        unsigned faces = 0;
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            const aiMesh* part = scene->mMeshes[node->mMeshes[m]];
            faces += part->mNumFaces;
            EXPECT_EQ(part->GetNumUVChannels(), 2u);
            EXPECT_EQ(part->HasVertexColors(0), k == 0);
            for (unsigned i = 0; i < part->mNumVertices; ++i)
                actual.push_back({part->mVertices[i].x, part->mVertices[i].y, part->mVertices[i].z});
            // Checks the length of whatever normals are there; a part without normals passes this
            // loop.
            for (unsigned i = 0; i < part->mNumVertices && part->HasNormals(); ++i) {
                const aiVector3D& n = part->mNormals[i];
                EXPECT_NEAR(n.Length(), 1.0f, 1e-6f);
            }
        }
        EXPECT_EQ(static_cast<int>(faces), element->levels()[k].faces);
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(actual.size(), expected.size());
        // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f are equal as numbers
        // but differ here.
        for (size_t i = 0; i < actual.size(); ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(std::memcmp(&actual[i][a], &expected[i][a], sizeof(float)), 0)
                    << "level " << k << " corner " << i;
    }

    const nlohmann::json json = glbJson(file);
    // glTF numbers texture coordinate sets without gaps, so source channel 2 becomes TEXCOORD_1
    // once the empty channel 1 is left out. The extras keep the source number, which would
    // otherwise be lost.
    for (const auto& primitive : json["meshes"][0]["primitives"])
        EXPECT_EQ(primitive["extras"]["uvChannels"]["TEXCOORD_1"], 2);
    EXPECT_EQ(json["meshes"][0]["primitives"][1]["extras"]["materialId"], 1);
    EXPECT_EQ(json["nodes"][1]["name"], "LOD1");
}

TEST_F(DatasmithMeshExport, ZeroNormalBecomesTheFaceNormalAndUncolouredCornersWhite) {
    FDatasmithMesh mesh = twoLevelMesh();
    auto element = FDatasmithMeshExporter().ExportToUObject(assets().c_str(), L"normals", mesh, nullptr,
                                                            EDSExportLightmapUV::Never);
    ASSERT_TRUE(element);
    keep(mDir / "normals.glb");
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile((mDir / "normals.glb").string(), 0);
    ASSERT_TRUE(scene);
    const aiNode* node = findNode(scene->mRootNode, "LOD0");
    // One mesh per material id, in ascending order, so index 1 below is the part with id 1.
    ASSERT_TRUE(node && node->mNumMeshes == 2);
    const aiMesh* second = scene->mMeshes[node->mMeshes[1]]; // face 1: corners 3, 4, 5
    // Corner 4 had a zero normal: face 0, 2, 3 lies in the plane z = f(x, y), its normal is not (0, 0, 1).
    const aiVector3D n = second->mNormals[1];
    EXPECT_NEAR(n.Length(), 1.0f, 1e-6f);
    // The edges from vertex 0 are about (99.9, 99.8, -3.6) and (-0.1, 99.8, -0.3). Their cross
    // product is about (329, 30, 9980), which normalises to a z of about 0.99945.
    EXPECT_LT(n.z, 1.0f);
    // Corner 3 was given (0, 0, 2), so only its length changes.
    EXPECT_EQ(second->mNormals[0], aiVector3D(0, 0, 1));
    EXPECT_EQ(second->mColors[0][1], aiColor4D(1, 1, 1, 1));
    EXPECT_NEAR(second->mColors[0][2].a, 128.0f / 255.0f, 1e-6f);
}

// No vertex position is set, so the corners keep their defaults. The expected result is that of a
// face without area, whose cross product has no direction to normalise; the exporter then falls
// back to +z instead of writing NaN or a zero vector.
TEST_F(DatasmithMeshExport, DegenerateFaceGetsUpNormal) {
    FDatasmithMesh mesh;
    mesh.SetVerticesCount(3);
    mesh.SetFacesCount(1);
    mesh.SetFace(0, 0, 1, 2, 0);
    auto element = FDatasmithMeshExporter().ExportToUObject(assets().c_str(), L"degenerate", mesh, nullptr,
                                                            EDSExportLightmapUV::Never);
    ASSERT_TRUE(element);
    keep(mDir / "degenerate.glb");
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile((mDir / "degenerate.glb").string(), 0);
    ASSERT_TRUE(scene && scene->mNumMeshes == 1);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(scene->mMeshes[0]->mNormals[i], aiVector3D(0, 0, 1));
}

TEST_F(DatasmithMeshExport, FailuresGiveNoElementAndAGeneralErrorAtTheNextExport) {
    // The exact count of two errors at the end holds only if no error from earlier work is still
    // pending, so the test starts from reset state.
    datasmith::resetSdkCalls();
    FDatasmithExporterManager::Initialize();
    FDatasmithMesh mesh = datasmithtest::triangle();
    const std::wstring missing = assets() + L"/no/such/folder";
    EXPECT_FALSE(
        FDatasmithMeshExporter().ExportToUObject(missing.c_str(), L"m", mesh, nullptr, EDSExportLightmapUV::Never));

    FDatasmithMesh broken = datasmithtest::triangle();
    // The mesh has vertices 0 to 2. Catching the exception does not clear the mesh: it remembers
    // the bad index, and the export that follows refuses to write it.
    EXPECT_THROW(broken.SetVertex(7, 0, 0, 0), std::out_of_range);
    EXPECT_FALSE(FDatasmithMeshExporter().ExportToUObject(assets().c_str(), L"broken", broken, nullptr,
                                                          EDSExportLightmapUV::Never));
    EXPECT_FALSE(fs::exists(mDir / "broken.glb"));

    // The mesh exporter is given no logger, so its failures wait until a scene export supplies
    // one. They arrive in the order they happened, and the scene export itself still succeeds.
    auto logger = std::make_shared<FDatasmithLogger>();
    FDatasmithSceneExporter exporter;
    exporter.SetName(L"s");
    exporter.SetOutputPath(assets().c_str());
    exporter.SetLogger(logger);
    ASSERT_TRUE(exporter.Export(FDatasmithSceneFactory::CreateScene(L"s"), false));
    ASSERT_EQ(logger->GetGeneralErrorsCount(), 2);
    EXPECT_EQ(std::wstring(logger->GetGeneralError(0)), L"cannot write mesh file " + missing + L"/m.glb");
    EXPECT_EQ(std::wstring(logger->GetGeneralError(1)),
              L"mesh \"broken\" was given an index out of range and is not written");
}
