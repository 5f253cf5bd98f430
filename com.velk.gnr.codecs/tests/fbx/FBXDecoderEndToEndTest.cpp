// FBX assets through the whole runtime: a rule inserts the Blender fixture that a resolve map
// names, an initial shape takes its geometry from the fixture's key, and the OBJ encoder writes
// them with the embedded texture; tinyobjloader and assimp read the files back.

#include "FBXDecoderTestSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace {

using namespace fbxdectest;
using objtest::Owned;

class FBXDecoderEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        ensureWorld();
        fs::copy_file(fixture("box_zup.fbx"), assets / "box.fbx");
        map = mapOf(L"box.fbx", assets / "box.fbx");
        ASSERT_NE(map.get(), nullptr);
    }

    // Generates the shape with the OBJ encoder into `out`; the OBJ file written.
    fs::path generate(const gnr::InitialShape* shape) {
        const auto options = objtest::validatedOptions(objtest::OBJ_ID);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {objtest::OBJ_ID};
        auto output = objtest::fileOutput(out.path());
        EXPECT_EQ(gnr::generate(&shape, 1, nullptr, encoders, 1, optionPointers, output.get(), nullptr, nullptr),
                  gnr::STATUS_OK);
        for (const auto& entry : fs::directory_iterator(out.path()))
            if (entry.path().extension() == ".obj")
                return entry.path();
        ADD_FAILURE() << "no OBJ file written";
        return {};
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
    objtest::Lot lot = objtest::quad(L"lot");
    lot.startRule = L"Default$InsertFBX";
    lot.resolveMap = map.get();
    const auto shape = objtest::makeShape(lot);
    ASSERT_NE(shape, nullptr);
    expectBox(generate(shape.get()), false);
}

TEST_F(FBXDecoderEndToEnd, InitialShapeFromTheFixturesKey) {
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    ASSERT_EQ(builder->setAttributes(objtest::World::get().ruleFile().c_str(), L"Default$Lot", 1, L"box",
                                     objtest::World::get().noAttributes(), map.get()),
              gnr::STATUS_OK);
    ASSERT_EQ(builder->resolveGeometry(L"box.fbx", map.get()), gnr::STATUS_OK);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset(&status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    expectBox(generate(shape.get()), true);
}

} // namespace
