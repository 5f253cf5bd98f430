// The USD plug-in loaded by the runtime beside the adaptors and codecs plug-ins (the OBJ export
// tests' world): a rule inserts a USDZ asset, the OBJ encoder writes it, assimp and tinyobjloader
// read it back; a generation exported as USDZ decodes again.
#include "ObjExportSupport.h"

#include "gnr/CacheObject.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrtest/TestPng.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"
#include "util/base/StringConversion.h"

#include "usdl/ZipFileWriter.h"

#include "gnrarchivetest/ArchiveWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using objtest::Owned;

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void writePNG(const fs::path& path, std::uint8_t shade) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(gnrtest::writePng(path, 4, 4, 3, gnrtest::patternBytes(4 * 4 * 3, shade, 1)));
}

// A USDZ package of the files of `folder`, the first member its root layer.
void zipFolder(const fs::path& folder, const fs::path& package, const std::vector<std::string>& members) {
    usdl::UsdZipFileWriter writer = usdl::UsdZipFileWriter::CreateNew(package.string());
    ASSERT_TRUE(writer);
    for (const std::string& m : members)
        writer.AddFile((folder / m).string(), m);
    ASSERT_TRUE(writer.Save());
}

// A textured quad of 2 x 3 in the XY plane, its texture a member of the package.
const std::string QUAD_LAYER = R"(#usda 1.0
(
    metersPerUnit = 1
    upAxis = "Y"
)
def Mesh "wall"
{
    point3f[] points = [(0, 0, 0), (2, 0, 0), (2, 3, 0), (0, 3, 0)]
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] (
        interpolation = "vertex"
    )
    rel material:binding = </Looks/Wall>
}
def Scope "Looks"
{
    def Material "Wall"
    {
        token outputs:surface.connect = </Looks/Wall/Surface.outputs:surface>
        def Shader "Surface"
        {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Looks/Wall/Tex.outputs:rgb>
            token outputs:surface
        }
        def Shader "Tex"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @textures/wall.png@
            float2 inputs:st.connect = </Looks/Wall/Reader.outputs:result>
            float3 outputs:rgb
        }
        def Shader "Reader"
        {
            uniform token info:id = "UsdPrimvarReader_float2"
            token inputs:varname = "st"
            float2 outputs:result
        }
    }
}
)";

class USDRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
    gnrtest::TempDir dir;
    gnrtest::TempDir out;
};

// The rule's insert of "asset.usdz": the quad lands in the lot's scope (the lot at x = 30), the
// package's texture (the embedded key "asset.usdz/textures/wall.png") is written beside the OBJ.
TEST_F(USDRuntime, RuleInsertsAUSDZAsset) {
    writeFile(dir.path() / "parts" / "scene.usda", QUAD_LAYER);
    writePNG(dir.path() / "parts" / "textures" / "wall.png", 40);
    zipFolder(dir.path() / "parts", dir.path() / "asset.usdz", {"scene.usda", "textures/wall.png"});
    Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    ASSERT_EQ(builder->addEntry(L"asset.usdz", (L"file:" + (dir.path() / "asset.usdz").wstring()).c_str(), false),
              gnr::STATUS_OK);
    const Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    EXPECT_TRUE(map->hasKey(L"asset.usdz/textures/wall.png", &status));

    const auto shape = objtest::makeShape(objtest::ruleLot(L"lot", L"Default$InsertUSD", map.get(), 30));
    ASSERT_NE(shape, nullptr);
    const fs::path obj = objtest::generateOBJ(shape.get(), out.path());
    ASSERT_FALSE(obj.empty());
    const objtest::ReadCounts counts = objtest::readBack(obj);
    EXPECT_EQ(counts.faces, 1u);
    EXPECT_EQ(counts.assimpFaces, 1u);
    ASSERT_EQ(counts.diffuseTextures.size(), 1u);
    EXPECT_TRUE(fs::exists(obj.parent_path() / counts.diffuseTextures[0])) << counts.diffuseTextures[0];
    const objtest::Measures m = objtest::measure(obj);
    // The insert stretches the quad's width over the lot's first edge (x = 30, z from 0 to 10)
    // and stands it up inside the lot.
    EXPECT_NEAR(m.assimpBox[2], 0.0, 1e-4);
    EXPECT_NEAR(m.assimpBox[5], 10.0, 1e-4);
    EXPECT_GE(m.assimpBox[0], 30.0 - 1e-4);
    EXPECT_LE(m.assimpBox[3], 40.0 + 1e-4);
    EXPECT_NEAR(m.assimpBox[1], 0.0, 1e-4);
    EXPECT_GT(m.assimpBox[4], 1.0);
    for (std::size_t a = 0; a < 6; ++a)
        EXPECT_NEAR(m.assimpBox[a], m.box[a], 1e-6);
}

// A resolve map whose "asset.cmodel" is a unit box in OBJ, its lower three faces of the
// material "brick" (brick.png), its upper three of "roof" (roof.png).
Owned<const gnr::ResolveMap> texturedBox(const fs::path& folder) {
    std::ostringstream obj;
    obj << "mtllib asset.mtl\n";
    for (int i = 0; i < 8; ++i)
        obj << "v " << (i & 1) << ' ' << ((i >> 1) & 1) << ' ' << ((i >> 2) & 1) << '\n';
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    const int faces[6][4] = {{1, 3, 4, 2}, {1, 2, 6, 5}, {1, 5, 7, 3}, {2, 4, 8, 6}, {3, 7, 8, 4}, {5, 6, 8, 7}};
    for (int f = 0; f < 6; ++f) {
        if (f == 0 || f == 3)
            obj << "usemtl " << (f == 0 ? "brick" : "roof") << '\n';
        obj << 'f';
        for (int k = 0; k < 4; ++k)
            obj << ' ' << faces[f][k] << '/' << k + 1;
        obj << '\n';
    }
    writeFile(folder / "asset.obj", obj.str());
    writeFile(folder / "asset.mtl",
              "newmtl brick\nKd 1 1 1\nmap_Kd brick.png\nnewmtl roof\nKd 1 1 1\nmap_Kd roof.png\n");
    writePNG(folder / "brick.png", 10);
    writePNG(folder / "roof.png", 90);
    Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    for (const auto& [key, file] : std::vector<std::pair<std::wstring, std::string>>{{L"asset.cmodel", "asset.obj"},
                                                                                     {L"asset.mtl", "asset.mtl"},
                                                                                     {L"brick.png", "brick.png"},
                                                                                     {L"roof.png", "roof.png"}})
        EXPECT_EQ(files->addEntry(key.c_str(), (L"file:" + (folder / file).wstring()).c_str(), true), gnr::STATUS_OK);
    return Owned<const gnr::ResolveMap>(files->createResolveMapAndReset());
}

// The two lots of the split rule (x = 0 and 30) over the textured box written into `assets`,
// exported through the USD encoder as `fileType` (base name "model") into `out`.
gnr::Status exportSplitBoxes(const fs::path& assets, const fs::path& out, const wchar_t* fileType) {
    const auto asset = texturedBox(assets);
    const Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    std::vector<objtest::Lot> lots;
    for (int k = 0; k < 2; ++k)
        lots.push_back(objtest::ruleLot(L"lot" + std::to_wstring(k), L"Default$AssetCopies", asset.get(), 30.0 * k));
    auto output = objtest::fileOutput(out);
    return objtest::exportLots(
        lots, output.get(),
        [fileType](gnr::AttributeMapBuilder& o) {
            o.setString(L"baseName", L"model");
            o.setString(L"fileType", fileType);
        },
        L"com.velk.gnr.codecs.USDEncoder", cache.get());
}

std::array<double, 6> boundsOf(const gnrx::Mesh& mesh) {
    std::array<double, 6> b = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    const std::vector<double>& c = mesh.getVertexCoords();
    for (std::size_t i = 0; i < c.size(); ++i) {
        b[i % 3] = std::min(b[i % 3], c[i]);
        b[3 + i % 3] = std::max(b[3 + i % 3], c[i]);
    }
    return b;
}

// Two lots (x = 0 and 30), each extruded by 10 and split along its first edge (world z) into
// three inserts of the box and a rest, exported as one USDZ package and decoded again through
// the runtime: one mesh per instance prim at the split positions, each with the box's two
// textured materials on its subsets, and one mesh per rest.
TEST_F(USDRuntime, USDZExportDecodesAgain) {
    ASSERT_EQ(exportSplitBoxes(dir.path(), out.path(), L"USDZ"), gnr::STATUS_OK);
    fs::path package;
    for (const auto& entry : fs::recursive_directory_iterator(out.path()))
        if (entry.path().extension() == ".usdz")
            package = entry.path();
    ASSERT_FALSE(package.empty());

    Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    ASSERT_EQ(builder->addEntry(L"model.usdz", (L"file:" + package.wstring()).c_str(), false), gnr::STATUS_OK);
    const Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    std::wstring warnings;
    const auto geometry = gnrx::DataBackend::resolveGeometry(
        nullptr, L"model.usdz", dynamic_cast<const gnrx::ResolveMap*>(map.get()), &warnings);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(warnings, L"");
    std::vector<std::pair<double, double>> instances; // lowest x and z
    std::size_t rests = 0;
    for (const auto& mesh : geometry->getMeshes()) {
        SCOPED_TRACE(util::toOSNarrow(mesh->getName()));
        const std::array<double, 6> b = boundsOf(*mesh);
        EXPECT_NEAR(b[3] - b[0], 10.0, 1e-5);
        EXPECT_NEAR(b[4] - b[1], 10.0, 1e-5);
        if (mesh->getMaterials().size() == 1) {
            ++rests;
            EXPECT_NEAR(b[5] - b[2], 4.0, 1e-5);
            continue;
        }
        instances.emplace_back(b[0], b[2]);
        EXPECT_NEAR(b[5] - b[2], 2.0, 1e-5);
        // The merged box's material and one per subset: "brick" and "roof", each textured.
        ASSERT_EQ(mesh->getMaterials().size(), 3u);
        for (std::size_t k = 1; k < 3; ++k) {
            const auto& material = mesh->getMaterials()[k];
            EXPECT_NE(material->diffuseMap().at(0), nullptr);
            EXPECT_NE(material->colormap().find(L".png"), std::wstring::npos) << util::toOSNarrow(material->colormap());
        }
        EXPECT_GE(mesh->getUVSetsCount(), 1u);
    }
    EXPECT_EQ(rests, 2u);
    std::sort(instances.begin(), instances.end());
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {0, 2}, {0, 4}, {30, 0}, {30, 2}, {30, 4}};
    ASSERT_EQ(instances.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(instances[i].first, expected[i].first, 1e-5);
        EXPECT_NEAR(instances[i].second, expected[i].second, 1e-5);
    }
}

// The USDC export of USDZExportDecodesAgain's lots, its files packed as the members of a ZIP
// archive and of a 7-Zip rule package and decoded through the package's resolve map: every
// subset material keeps its texture, found at the key of the exported texture file.
class USDPackagedExport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning(); }

    gnrtest::TempDir dir;
    gnrtest::TempDir out;
};

TEST_F(USDPackagedExport, CrateExportDecodesWithItsTexturesFromPackages) {
    ASSERT_EQ(exportSplitBoxes(dir.path(), out.path(), L"USDC"), gnr::STATUS_OK);
    std::vector<gnrarchivetest::Item> items;
    std::string root;
    std::size_t textureFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().lexically_relative(out.path()).generic_string();
        std::ifstream in(entry.path(), std::ios::binary);
        items.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
        if (entry.path().filename() == "model.usdc")
            root = name;
        textureFiles += entry.path().extension() == ".png";
    }
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(textureFiles, 2u);

    for (const bool rulePackage : {false, true}) {
        SCOPED_TRACE(rulePackage ? "7-Zip rule package" : "ZIP archive");
        Owned<const gnr::ResolveMap> map;
        if (rulePackage) {
            const fs::path package = dir.path() / "export.rpk";
            gnrarchivetest::write7z(package, items);
            map.reset(gnr::createResolveMap((L"file:" + package.wstring()).c_str()));
        } else {
            const fs::path package = dir.path() / "export.zip";
            gnrarchivetest::writeZip(package, items);
            Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
            for (const auto& item : items) {
                const std::wstring key = util::fromOSNarrow(item.name);
                ASSERT_EQ(
                    builder->addEntry(key.c_str(), (L"zip:file:" + package.wstring() + L"!/" + key).c_str(), true),
                    gnr::STATUS_OK);
            }
            map.reset(builder->createResolveMap());
        }
        ASSERT_NE(map, nullptr);
        const auto* extensionMap = dynamic_cast<const gnrx::ResolveMap*>(map.get());
        std::wstring warnings;
        const auto geometry =
            gnrx::DataBackend::resolveGeometry(nullptr, util::fromOSNarrow(root), extensionMap, &warnings);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(warnings, L"");
        std::size_t bound = 0;
        for (const auto& mesh : geometry->getMeshes()) {
            SCOPED_TRACE(util::toOSNarrow(mesh->getName()));
            if (mesh->getMaterials().size() == 1)
                continue; // a rest of the lot, untextured
            ASSERT_EQ(mesh->getMaterials().size(), 3u);
            for (std::size_t k = 1; k < 3; ++k) {
                const auto& material = mesh->getMaterials()[k];
                ASSERT_FALSE(material->diffuseMap().empty());
                const auto& texture = material->diffuseMap().at(0);
                ASSERT_NE(texture, nullptr);
                EXPECT_TRUE(texture->isValid());
                const std::wstring key = material->colormap();
                EXPECT_NE(extensionMap->resolveKey(key), nullptr) << util::toOSNarrow(key);
                bound += texture->isValid();
            }
        }
        EXPECT_EQ(bound, 12u) << "two textured subsets of each of the six inserted boxes";
    }
}

} // namespace
