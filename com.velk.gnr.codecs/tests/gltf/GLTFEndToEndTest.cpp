// glTF assets through the whole runtime: a rule inserts a ".gltf" asset whose buffer and texture
// the resolve map names, an initial shape takes its geometry from a ".glb" key, and the OBJ
// encoder writes both; tinyobjloader and assimp read the files back.
#include "GLTFEmbeddedTestSupport.h"
#include "GLTFExportSupport.h"
#include "GLTFTestSupport.h"

#include "textures/TextureTestSupport.h"

#include "gnr/CacheObject.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"

namespace {

using namespace gltftest;
using objtest::Owned;

// A textured quad of two triangles (and a plain triangle beside it) naming "house.bin" and
// "wall.png".
Writer house() {
    Writer w;
    w.doc["images"] = json::array({{{"uri", "wall.png"}}});
    w.doc["textures"] = json::array({{{"source", 0}}});
    w.doc["materials"] =
        json::array({{{"name", "wall"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    const int p = w.floats({0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 3, 0}, "VEC3", 3);
    const int t = w.floats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2", 2);
    const int i = w.indices({0, 1, 2, 0, 2, 3});
    const int wall =
        w.mesh("wall", {{"attributes", {{"POSITION", p}, {"TEXCOORD_0", t}}}, {"indices", i}, {"material", 0}});
    const int roof = w.mesh("roof", w.triangle());
    w.scene({w.node({{"mesh", wall}}), w.node({{"mesh", roof}, {"translation", {0, 3, 0}}})});
    return w;
}

class GLTFEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();

        texturetest::MemRaster(4, 4, 3, GDT_Byte, [](int x, int y, int b) {
            return x * 60 + y * 10 + b;
        }).copyTo("PNG", assets / "wall.png");
        Writer w = house();
        writeFile(assets / "house.gltf", w.textWithBufferFile("house.bin"));
        writeFile(assets / "house.bin", asString(w.bin));
        Writer g = house();
        writeFile(assets / "house.glb", asString(g.glb()));
        Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
        for (const char* name : {"house.gltf", "house.bin", "house.glb", "wall.png"})
            EXPECT_EQ(builder->addEntry(util::toUTF16FromUTF8(name).c_str(), fileKey(assets / name).c_str()),
                      gnr::STATUS_OK);
        map.reset(builder->createResolveMap());
        ASSERT_NE(map, nullptr);
    }

    // Generates the shape with the OBJ encoder into `out` and reads the OBJ file back.
    objtest::ReadCounts generate(const gnr::InitialShape* shape) {
        const fs::path obj = objtest::generateOBJ(shape, out.path());
        return obj.empty() ? objtest::ReadCounts{} : objtest::readBack(obj);
    }

    static void expectHouse(const objtest::ReadCounts& counts) {
        EXPECT_EQ(counts.faces, 3u);
        EXPECT_EQ(counts.assimpFaces, 3u);
        // The written texture is named by the wall's material and lies beside the OBJ file.
        ASSERT_EQ(counts.diffuseTextures.size(), 1u);
        EXPECT_NE(counts.diffuseTextures[0].find("wall"), std::string::npos) << counts.diffuseTextures[0];
    }

    // Two lots 30 apart, each inserting the asset.
    std::vector<objtest::Lot> twoInserts() const {
        std::vector<objtest::Lot> lots;
        for (int k = 0; k < 2; ++k)
            lots.push_back(objtest::ruleLot(L"lot" + std::to_wstring(k), L"Default$InsertGLTF", map.get(), 30.0 * k));
        return lots;
    }

    // The glTF document of a written block, GLB or JSON.
    static json documentOf(const objtest::RecordingCallbacks::Entity& block, bool binary) {
        return binary ? gltfexport::parseGLB(block.bytes).document
                      : json::parse(std::string(block.bytes.begin(), block.bytes.end()));
    }

    gnrtest::TempDir assets;
    gnrtest::TempDir out;
    Owned<const gnr::ResolveMap> map;
};

TEST_F(GLTFEndToEnd, RuleInsertsAGLTFAsset) {
    const auto shape = objtest::makeShape(objtest::ruleLot(L"lot", L"Default$InsertGLTF", map.get()));
    ASSERT_NE(shape, nullptr);
    expectHouse(generate(shape.get()));
}

TEST_F(GLTFEndToEnd, InitialShapeFromAGLBKey) {
    const auto shape = objtest::assetShape(L"house", L"house.glb", map.get());
    ASSERT_NE(shape, nullptr);
    expectHouse(generate(shape.get()));
}

// The glTF encoder over two inserts of the asset, in both forms, with and without materials: the
// wall's PNG in the buffer before the vertex data or as a file named as the image, and the
// report's polygons times occurrences are the faces assimp reads.
TEST_F(GLTFEndToEnd, GLTFExportOfTwoInsertsWithTheirTexture) {
    for (const bool materials : {false, true})
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(materials ? "materials" : "plain") + (binary ? " glb" : " json"));
            const std::vector<objtest::Lot> lots = twoInserts();
            const fs::path folder =
                gltfexport::outputFolder(std::string(materials ? "materials" : "plain") + (binary ? "-glb" : "-json"));
            objtest::RecordingCallbacks out;
            ASSERT_EQ(gltfexport::exportGLTF(lots, &out,
                                             [&](gnr::AttributeMapBuilder& o) {
                                                 o.setBool(L"includeMaterials", materials);
                                                 o.setBool(L"writeLog", true);
                                                 if (!binary)
                                                     o.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
                                             }),
                      gnr::STATUS_OK);
            gltfexport::saveBlocks(out, folder);
            const std::wstring documentName = binary ? L"base_name_0.glb" : L"base_name_0.gltf";
            const auto* document = out.find(documentName);
            ASSERT_NE(document, nullptr);
            const json doc = documentOf(*document, binary);
            if (materials) {
                ASSERT_FALSE(doc["images"].empty());
                for (const json& image : doc["images"]) {
                    if (binary) {
                        EXPECT_EQ(image["mimeType"], "image/png");
                        EXPECT_FALSE(doc["bufferViews"][image["bufferView"].get<int>()].contains("target"));
                    } else {
                        EXPECT_EQ(image["uri"], image["name"]);
                        EXPECT_TRUE(fs::exists(folder / image["uri"].get<std::string>()));
                    }
                }
                if (binary) {
                    EXPECT_EQ(doc["bufferViews"][doc["images"][0]["bufferView"].get<int>()]["byteOffset"], 0);
                }
            } else {
                EXPECT_FALSE(doc.contains("images"));
                EXPECT_EQ(doc["materials"].size(), 1u);
            }
            const auto geometry = std::find_if(out.stats.begin(), out.stats.end(),
                                               [](const auto& st) { return st.values.count(L"Polygons") != 0; });
            ASSERT_NE(geometry, out.stats.end());
            EXPECT_EQ(gltfexport::assimpFaces(folder / documentName), gltfexport::reportedFaces(*geometry));
            gltfexport::readWithTinyGLTF(folder / documentName);
        }
}

// Two inserts of the asset through one cache share its decoded texture, so the file holds the
// wall's material and its image once, used by both inserts.
TEST_F(GLTFEndToEnd, GLTFExportOfACachedAssetWritesItsMaterialAndImageOnce) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "glb" : "json");
        const std::vector<objtest::Lot> lots = twoInserts();
        Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        objtest::RecordingCallbacks out;
        ASSERT_EQ(gltfexport::exportGLTF(
                      lots, &out,
                      [&](gnr::AttributeMapBuilder& o) {
                          o.setBool(L"writeLog", true);
                          if (!binary)
                              o.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
                      },
                      cache.get()),
                  gnr::STATUS_OK);
        const fs::path folder = gltfexport::outputFolder(binary ? "glb" : "json");
        gltfexport::saveBlocks(out, folder);
        const std::wstring documentName = binary ? L"base_name_0.glb" : L"base_name_0.gltf";
        const auto* document = out.find(documentName);
        ASSERT_NE(document, nullptr);
        const json doc = documentOf(*document, binary);

        std::vector<std::string> names;
        for (const json& material : doc["materials"])
            names.push_back(material.value("name", ""));
        // The wall's material and the roof's (the asset's default material).
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(std::count(names.begin(), names.end(), "wall"), 1);
        EXPECT_EQ(doc["images"].size(), 1u);
        EXPECT_EQ(doc["textures"].size(), 1u);
        const auto wall = static_cast<int>(std::find(names.begin(), names.end(), "wall") - names.begin());
        int wallPrimitives = 0;
        for (const json& mesh : doc["meshes"])
            wallPrimitives += mesh["primitives"][0]["material"].get<int>() == wall ? 1 : 0;
        EXPECT_EQ(wallPrimitives, 2);
        if (!binary) {
            std::size_t imageFiles = 0;
            for (const auto& entry : fs::directory_iterator(folder))
                imageFiles += entry.path().extension() == ".png" ? 1 : 0;
            EXPECT_EQ(imageFiles, 1u);
        }

        const auto material = std::find_if(out.stats.begin(), out.stats.end(),
                                           [](const auto& st) { return st.type == gnr::CT_MATERIAL; });
        ASSERT_NE(material, out.stats.end());
        EXPECT_EQ(material->values.at(L"Total Materials"), std::vector<std::wstring>{L"2"});
        const auto geometry = std::find_if(out.stats.begin(), out.stats.end(),
                                           [](const auto& st) { return st.values.count(L"Polygons") != 0; });
        ASSERT_NE(geometry, out.stats.end());
        EXPECT_EQ(gltfexport::assimpFaces(folder / documentName), gltfexport::reportedFaces(*geometry));
        gltfexport::readWithTinyGLTF(folder / documentName);
    }
}

// A GLB the encoder wrote is an asset again: the resolve-map provider lists its image, the adaptor
// serves the image's buffer view byte for byte, and an initial shape taking the GLB's geometry
// writes as many faces as assimp reads from the GLB, with a texture per image.
TEST_F(GLTFEndToEnd, ExportedGLBReadsBackWithItsEmbeddedTexture) {
    const std::vector<objtest::Lot> lots = twoInserts();
    objtest::RecordingCallbacks written;
    ASSERT_EQ(gltfexport::exportGLTF(lots, &written), gnr::STATUS_OK);
    const auto* document = written.find(L"base_name_0.glb");
    ASSERT_NE(document, nullptr);
    writeFile(assets / "exported.glb", asString(document->bytes));
    const gltfexport::GLB glb = gltfexport::parseGLB(document->bytes);
    const json& images = glb.document["images"];
    ASSERT_FALSE(images.empty());

    Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    ASSERT_EQ(builder->addEntry(L"exported.glb", fileKey(assets / "exported.glb").c_str()), gnr::STATUS_OK);
    Owned<const gnr::ResolveMap> exported(builder->createResolveMap());
    ASSERT_NE(exported, nullptr);
    const auto entries = entriesOf(exported.get());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::wstring key = L"exported.glb/img" + std::to_wstring(i);
        ASSERT_EQ(entries.count(key), 1u) << i;
        const json& view = glb.document["bufferViews"][images[i]["bufferView"].get<int>()];
        const auto begin = glb.bin.begin() + view.value("byteOffset", 0);
        EXPECT_EQ(served(gnrx::URI::create(entries.at(key))), std::string(begin, begin + view["byteLength"].get<int>()))
            << i;
    }

    const auto shape = objtest::assetShape(L"exported", L"exported.glb", exported.get());
    ASSERT_NE(shape, nullptr);
    const objtest::ReadCounts counts = generate(shape.get());
    EXPECT_EQ(counts.faces, gltfexport::assimpFaces(assets / "exported.glb"));
    EXPECT_EQ(counts.diffuseTextures.size(), images.size());
}

} // namespace
