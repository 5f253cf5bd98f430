// One layer set read three ways: through file URIs with no resolve map, and from a ZIP archive
// whose members are the map's keys. Its arcs compose relative to each layer, its textures are keys
// anchored at the layer that binds them, and asset paths leaving an archive are refused. Also the
// decode log: dropped arcs, the depth limit, meshes the builder refuses, cubes with materials.
#include "ObjExportSupport.h"
#include "USDTestSupport.h"
#include "USDWorldSupport.h"

#include "decoder/USDDecoder.h"
#include "library/USDRegistration.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/KeptFolder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"

#include "gnrarchivetest/ArchiveWriters.h"
#include "usdl/ZipFileWriter.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

const std::string HEADER = "#usda 1.0\n(\n    metersPerUnit = 1\n    upAxis = \"Y\"\n";
const std::string ST = "    texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] (\n"
                       "        interpolation = \"vertex\"\n    )\n";

std::string quad(const std::string& name, const std::string& extra = "") {
    return "def Mesh \"" + name +
           "\"\n{\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
           "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n" +
           extra + "}\n";
}

// A material /Looks/M in the layer with a diffuse texture of the asset path.
std::string looks(const std::string& file) {
    return HEADER +
           ")\ndef Scope \"Looks\"\n{\n    def Material \"M\"\n    {\n"
           "        token outputs:surface.connect = </Looks/M/Surface.outputs:surface>\n"
           "        def Shader \"Surface\"\n        {\n            uniform token info:id = \"UsdPreviewSurface\"\n"
           "            color3f inputs:diffuseColor.connect = </Looks/M/T.outputs:rgb>\n"
           "            token outputs:surface\n        }\n"
           "        def Shader \"T\"\n        {\n            uniform token info:id = \"UsdUVTexture\"\n"
           "            asset inputs:file = @" +
           file +
           "@\n"
           "            float2 inputs:st.connect = </Looks/M/R.outputs:result>\n            float3 outputs:rgb\n       "
           " }\n"
           "        def Shader \"R\"\n        {\n            uniform token info:id = \"UsdPrimvarReader_float2\"\n"
           "            token inputs:varname = \"st\"\n            float2 outputs:result\n        }\n    }\n}\n";
}

// scene.usda takes its looks from a sublayer (sub/looks.usda), a part by reference and one by
// payload from lib/part.usda; its mesh binds the sublayer's material.
Files layerSet(const std::string& textureFile, const std::string& looksLayer = "sub/looks.usda") {
    return {
        {"scene.usda", HEADER + "    subLayers = [@" + looksLayer + "@]\n)\n" +
                           quad("a", "    rel material:binding = </Looks/M>\n" + ST) +
                           "def Xform \"r\" (\n    references = @lib/part.usda@</Part>\n)\n{\n}\n"
                           "def Xform \"p\" (\n    payload = @lib/part.usda@</Part>\n)\n{\n}\n"},
        {looksLayer, looks(textureFile)},
        {"lib/part.usda", HEADER + ")\ndef Xform \"Part\"\n{\n" + quad("piece") + "}\n"},
        {"sub/tex/t.png", usdtest::greyPng(90)},
    };
}

struct Decoded {
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    std::wstring warnings;
    std::string error;
};

Decoded decode(std::istream& in, const std::wstring& key, const gnrx::ResolveMap* map) {
    Decoded decoded;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    try {
        USDDecoder().decode(results, in, nullptr, key, map, decoded.warnings);
        decoded.meshes = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes();
    } catch (const std::exception& e) {
        decoded.error = e.what();
    }
    return decoded;
}

void writeFiles(const fs::path& folder, const Files& files) {
    for (const auto& [name, bytes] : files)
        usdtest::writeFile(folder / name, bytes);
}

// The set as plain files, decoded by the root's file URI with no resolve map.
Decoded decodeByFileURI(const fs::path& folder, const Files& files) {
    writeFiles(folder, files);
    std::ifstream in(folder / files.front().first, std::ios::binary);
    return decode(in, L"file:" + (folder / files.front().first).wstring(), nullptr);
}

// The set as members of a ZIP archive, each under its member name as key.
Decoded decodeFromZip(const fs::path& folder, const Files& files) {
    writeFiles(folder / "parts", files);
    const fs::path archive = folder / "set.zip";
    {
        usdl::UsdZipFileWriter writer = usdl::UsdZipFileWriter::CreateNew(archive.string());
        EXPECT_TRUE(writer);
        for (const auto& file : files)
            writer.AddFile((folder / "parts" / file.first).string(), file.first);
        EXPECT_TRUE(writer.Save());
    }
    fs::remove_all(folder / "parts");
    gnrtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    for (const auto& file : files)
        EXPECT_EQ(builder->addEntry(util::fromOSNarrow(file.first).c_str(),
                                    (L"zip:file:" + archive.wstring() + L"!/" + util::fromOSNarrow(file.first)).c_str(),
                                    true),
                  gnr::STATUS_OK);
    const gnrtest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    std::istringstream in(files.front().second);
    return decode(in, util::fromOSNarrow(files.front().first), dynamic_cast<const gnrx::ResolveMap*>(map.get()));
}

// The set as the members of a 7-Zip rule package, through the package's own resolve map.
Decoded decodeFromRulePackage(const fs::path& folder, const Files& files) {
    fs::create_directories(folder);
    const fs::path package = folder / "set.rpk";
    std::vector<gnrarchivetest::Item> items;
    for (const auto& [name, bytes] : files)
        items.push_back({name, bytes});
    gnrarchivetest::write7z(package, items);
    const gnrtest::Owned<const gnr::ResolveMap> map(gnr::createResolveMap((L"file:" + package.wstring()).c_str()));
    EXPECT_NE(map, nullptr);
    std::istringstream in(files.front().second);
    return decode(in, util::fromOSNarrow(files.front().first), dynamic_cast<const gnrx::ResolveMap*>(map.get()));
}

// The layer set for real OpenUSD (the usdcheck run): every arc composes without a diagnostic and
// the sublayer's texture resolves beside the sublayer, at sub/tex/t.png, as the decoder anchors it
// (ArcsComposeAndTexturesAnchorAtTheirLayer).
TEST(UsdCheck, PackagedLayerSet) {
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", "UsdCheck.PackagedLayerSet");
    writeFiles(folder.path(), layerSet("tex/t.png"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "sub/tex/t.png"));
}

class USDPackagedAssets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(usdtest::ensureWorld()) << objtest::World::get().whyNotRunning(); }
};

// Every arc composes and the sublayer's texture is found beside the sublayer (sub/tex/t.png),
// however the set is reached: the members of packages are read from temporary copies that keep
// no folder, so the key comes from the sublayer's own key.
TEST_F(USDPackagedAssets, ArcsComposeAndTexturesAnchorAtTheirLayer) {
    enum Carrier { FILE_URIS, ZIP_ARCHIVE, RULE_PACKAGE };
    for (const Carrier carrier : {FILE_URIS, ZIP_ARCHIVE, RULE_PACKAGE}) {
        const char* names[] = {"file URIs without a resolve map", "ZIP archive", "7-Zip rule package"};
        SCOPED_TRACE(names[carrier]);
        const bool zip = carrier != FILE_URIS; // members of a package: keys of its map
        const usdtest::ScopedTempDirectory tmp;
        const fs::path folder = tmp.dir().path() / "set";
        const Decoded d = carrier == ZIP_ARCHIVE    ? decodeFromZip(folder, layerSet("tex/t.png"))
                          : carrier == RULE_PACKAGE ? decodeFromRulePackage(folder, layerSet("tex/t.png"))
                                                    : decodeByFileURI(folder, layerSet("tex/t.png"));
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.warnings, L"");
        EXPECT_EQ(d.meshes.size(), 3u) << "the mesh, the referenced part and the payload's part";
        if (d.meshes.empty())
            continue; // each way reports
        const gnrx::Material& material = *d.meshes[0]->getMaterials().at(0);
        if (material.diffuseMap().empty()) {
            ADD_FAILURE() << "no diffuse map";
            continue;
        }
        EXPECT_NE(material.diffuseMap().at(0), nullptr);
        const std::wstring key = material.colormap();
        EXPECT_TRUE(zip ? key == L"sub/tex/t.png" : key.size() > 14 && key.substr(key.size() - 14) == L"/sub/tex/t.png")
            << util::toOSNarrow(key);
    }
}

// A texture of an archive member that names a file outside the archive, absolutely or by
// climbing out of it, is refused with the warning; the same paths in plain files are read.
TEST_F(USDPackagedAssets, TexturePathsLeavingTheArchiveAreRefused) {
    const usdtest::ScopedTempDirectory tmp;
    const fs::path outside = tmp.dir().path() / "outside.png";
    usdtest::writeFile(outside, usdtest::greyPng(90));
    const struct {
        std::string file, looksLayer;
        std::wstring key;
    } cases[] = {
        {"file:" + outside.string(), "looks.usda", L"file:" + outside.wstring()},
        {"file://" + outside.string(), "looks.usda", L"file://" + outside.wstring()},
        {"../outside.png", "looks.usda", L"../outside.png"},
        {"../../outside.png", "sub/looks.usda", L"../outside.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = tmp.dir().path() / ("zip" + std::to_string(&c - cases));
        const Decoded d = decodeFromZip(folder, layerSet(c.file, c.looksLayer));
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.warnings, L"Failed to resolve texture with key " + c.key +
                                  L"\nIgnoring material value for 'diffuseColor' from primvar reader '/Looks/M/T' "
                                  L"(unsupported type).");
        ASSERT_EQ(d.meshes.size(), 3u);
    }
}

// A texture path that names memory (a raw address, or an entry of an archive there) is never read,
// from a packaged layer or a plain file: the texture is dropped with its warning.
TEST_F(USDPackagedAssets, TexturePathsNamingMemoryAreRefused) {
    const usdtest::ScopedTempDirectory tmp;
    int n = 0;
    for (const std::string path : {"memory://5/5.png", "zip:memory://5/5!/t.png", "MeMoRy://16/ff.png"}) {
        for (const bool zipped : {true, false}) {
            SCOPED_TRACE(path + (zipped ? " in a ZIP archive" : " in a plain file"));
            const fs::path folder = tmp.dir().path() / ("m" + std::to_string(n++));
            const Files files = layerSet(path, "looks.usda");
            const Decoded d = zipped ? decodeFromZip(folder, files) : decodeByFileURI(folder, files);
            EXPECT_EQ(d.error, "");
            ASSERT_EQ(d.meshes.size(), 3u);
            EXPECT_NE(d.warnings.find(L"Failed to resolve texture with key "), std::wstring::npos)
                << util::toOSNarrow(d.warnings);
            const auto& materials = d.meshes[0]->getMaterials();
            ASSERT_FALSE(materials.empty());
            for (const auto& texture : materials[0]->diffuseMap())
                EXPECT_TRUE(texture == nullptr || !texture->isValid());
        }
    }
}

// What composition drops is in the decode log; a mesh the builder refuses is skipped with its
// reason while the others decode; a cube takes its bound material or its display colour.
TEST_F(USDPackagedAssets, DecodeLogAndMeshesOfTheirOwn) {
    std::string chain;
    for (int i = 0; i < 70; ++i)
        chain += "    def Xform \"c" + std::to_string(i) + "\" (\n        references = </World/c" +
                 std::to_string(i + 1) + ">\n    )\n    {\n    }\n";
    chain += "    def Xform \"c70\"\n    {\n" + quad("deep") + "    }\n";
    const struct {
        const char* name;
        std::string text;
        std::size_t meshes;
        std::wstring warningsStart;
    } cases[] = {
        {"missing sublayer", HEADER + "    subLayers = [@gone.usda@]\n)\n" + quad("a"), 1,
         L"USD layer could not be read: file:"},
        {"depth limit", HEADER + ")\ndef Xform \"World\"\n{\n" + chain + "}\n", 65,
         L"USD composition cycle or depth limit at /World/c"},
        {"normal index beyond the normals",
         HEADER + ")\n" +
             quad("bad", "    normal3f[] primvars:normals = [(0, 0, 1)] (\n        interpolation = \"faceVarying\"\n"
                         "    )\n    int[] primvars:normals:indices = [0, 0, 0, 7]\n") +
             quad("good"),
         1, L"ignored invalid mesh at /bad (GNRX mesh violation"},
        {"UV index beyond the UVs",
         HEADER + ")\n" + looks("tex.png").substr(HEADER.size() + 2) +
             quad("bad",
                  "    rel material:binding = </Looks/M>\n    texCoord2f[] primvars:st = [(0, 0)] (\n"
                  "        interpolation = \"faceVarying\"\n    )\n    int[] primvars:st:indices = [0, 0, 0, 3]\n") +
             quad("good"),
         1, L""},
        {"face without vertices",
         HEADER +
             ")\ndef Mesh \"bad\"\n{\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]\n"
             "    int[] faceVertexCounts = [3, 0]\n    int[] faceVertexIndices = [0, 1, 2]\n}\n" +
             quad("good"),
         1, L"ignored invalid mesh at /bad (GNRX mesh violation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const usdtest::ScopedTempDirectory tmp;
        const Decoded d =
            decodeByFileURI(tmp.dir().path(), {{"scene.usda", c.text}, {"tex.png", usdtest::greyPng(90)}});
        EXPECT_EQ(d.error, "");
        ASSERT_EQ(d.meshes.size(), c.meshes);
        if (!c.warningsStart.empty()) {
            EXPECT_EQ(d.warnings.substr(0, c.warningsStart.size()), c.warningsStart) << util::toOSNarrow(d.warnings);
        }
        if (std::string(c.name) != "missing sublayer" && std::string(c.name) != "depth limit") {
            EXPECT_NE(d.warnings.find(L"ignored invalid mesh at /bad"), std::wstring::npos)
                << util::toOSNarrow(d.warnings);
            EXPECT_EQ(d.meshes.back()->getName(), L"/good");
        }
    }

    // Cubes: one bound to a red material, one with a green display colour.
    const usdtest::ScopedTempDirectory tmp;
    const std::string red =
        "def Material \"Red\"\n{\n    token outputs:surface.connect = </Red/S.outputs:surface>\n"
        "    def Shader \"S\"\n    {\n        uniform token info:id = \"UsdPreviewSurface\"\n"
        "        color3f inputs:diffuseColor = (1, 0, 0)\n        token outputs:surface\n    }\n}\n";
    const Decoded d = decodeByFileURI(
        tmp.dir().path(),
        {{"cubes.usda", HEADER + ")\n" + red +
                            "def Cube \"bound\"\n{\n    rel material:binding = </Red>\n}\n"
                            "def Cube \"coloured\"\n{\n    color3f[] primvars:displayColor = [(0, 1, 0)]\n}\n"}});
    EXPECT_EQ(d.error, "");
    ASSERT_EQ(d.meshes.size(), 2u);
    const std::vector<std::vector<double>> colours = {{1, 0, 0}, {0, 1, 0}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const gnrx::Mesh& cube = *d.meshes[i];
        ASSERT_EQ(cube.getMaterials().size(), 1u);
        for (std::uint32_t f = 0; f < cube.getFaceCount(); ++f)
            EXPECT_EQ(cube.getFaceMaterialIndex(f), 0u);
        EXPECT_EQ(cube.getMaterials()[0]->diffuseColor(), colours[i]);
    }
}

} // namespace
