// FBX assets through the whole runtime: a rule inserts the Blender fixture that a resolve map
// names, an initial shape takes its geometry from the fixture's key, and the OBJ encoder writes
// them with the embedded texture; tinyobjloader and assimp read the files back.

#include "FBXDecoderTestSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace {

using namespace fbxdectest;

class FBXDecoderEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        ensureWorld();
        fs::copy_file(fixture("box_zup.fbx"), assets / "box.fbx");
        map = mapOf(L"box.fbx", assets / "box.fbx");
        ASSERT_NE(map.get(), nullptr);
    }

    static void expectBox(const fs::path& obj, bool extents) {
        const objtest::ReadCounts counts = objtest::readBack(obj);
        EXPECT_EQ(counts.faces, 6u);
        EXPECT_EQ(counts.assimpFaces, 6u);
        // The embedded texture is written beside the OBJ file (readBack checks it is there).
        ASSERT_EQ(counts.diffuseTextures.size(), 1u);
        if (!extents)
            return;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(obj.string(), 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        Box box;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            for (unsigned v = 0; v < scene->mMeshes[m]->mNumVertices; ++v) {
                const aiVector3D& p = scene->mMeshes[m]->mVertices[v];
                box.add(p.x, p.y, p.z);
            }
        const auto e = box.extents();
        EXPECT_NEAR(e[0], 1.0, 1e-4);
        EXPECT_NEAR(e[1], 3.0, 1e-4);
        EXPECT_NEAR(e[2], 2.0, 1e-4);
    }

    gnrtest::TempDir assets;
    gnrtest::TempDir out;
    codecstest::Owned<const gnr::ResolveMap> map;
};

TEST_F(FBXDecoderEndToEnd, RuleInsertsTheBlenderFixture) {
    const auto shape = objtest::makeShape(objtest::ruleLot(L"lot", L"Default$InsertFBX", map.get()));
    ASSERT_NE(shape, nullptr);
    expectBox(objtest::generateOBJ(shape.get(), out.path()), false);
}

TEST_F(FBXDecoderEndToEnd, InitialShapeFromTheFixturesKey) {
    const auto shape = objtest::assetShape(L"box", L"box.fbx", map.get());
    ASSERT_NE(shape, nullptr);
    expectBox(objtest::generateOBJ(shape.get(), out.path()), true);
}

} // namespace
