// The decoder's materials: preview-surface networks read into runtime materials, their textures
// found through the resolve map (beside the layer, in a sublayer's folder, inside packages), the
// display-colour and default fall-backs, subsets and the UV sets the textures name.
#include "ObjExportSupport.h"
#include "USDTestSupport.h"
#include "USDWorldSupport.h"

#include "decoder/USDDecoder.h"
#include "decoder/USDMaterialReader.h"
#include "library/USDRegistration.h"
#include "usdz/USDResolveMapProvider.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URI.h"

#include "usdl/UsdaReader.h"
#include "usdl/UsdcWriter.h"
#include "usdl/ZipFileWriter.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Meshes = std::vector<std::shared_ptr<gnrx::Mesh>>;

// Each member goes to disk first, because AddFile takes a source path and the name to store. For
// "looks.usdz" the loose copies land in a sibling folder "looks.usdz.parts", which never becomes a
// key of the resolve map. The vector's order is the archive's order, and a USDZ package takes its
// first file as the root layer, so callers put that layer first.
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
    const fs::path parts = path.parent_path() / (path.filename().string() + ".parts");
    usdl::UsdZipFileWriter writer = usdl::UsdZipFileWriter::CreateNew(path.string());
    // The ASSERT macros need a function returning void, and they leave only this helper: the
    // caller carries on after a failure.
    ASSERT_TRUE(writer);
    for (const auto& [name, bytes] : members) {
        usdtest::writeFile(parts / name, bytes);
        writer.AddFile((parts / name).string(), name);
    }
    ASSERT_TRUE(writer.Save());
}

// Result of one decode. An empty error means that nothing was thrown; otherwise meshes stays empty
// while warnings keeps whatever was collected before the throw.
struct Decoded {
    Meshes meshes;
    std::wstring warnings;
    std::string error;
};

// Files of a folder under their relative paths as keys (packages expanded into their members).
class Assets {
public:
    // As crate: every ".usda" layer added is written as a crate file under the same name.
    explicit Assets(bool crate = false) : mCrate(crate) {}
    // Has to be called before map() or decode(), since the key only reaches the resolve map when
    // that is built. The name serves both as the path under the temporary folder and as the key,
    // so "sub/tex/b.png" is found under exactly that string.
    void add(const std::string& name, const std::string& bytes) {
        usdtest::writeFile(mDir.path() / name, layerBytes(name, bytes));
        mKeys.push_back(name);
    }
    // Takes the members by value so that layers can be turned into crate bytes in place. Only the
    // package itself is recorded as a key; buildMap() derives the keys of its members.
    void addPackage(const std::string& name, std::vector<std::pair<std::string, std::string>> members) {
        for (auto& [member, bytes] : members)
            bytes = layerBytes(member, bytes);
        writeZip(mDir.path() / name, members);
        mKeys.push_back(name);
    }
    // Works in two passes: first every recorded file under its own key with a file: URI, then the
    // members of each .usdz.
    void buildMap() {
        gnrtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
        for (const std::string& key : mKeys)
            EXPECT_EQ(builder->addEntry(util::fromOSNarrow(key).c_str(),
                                        (L"file:" + (mDir.path() / key).wstring()).c_str(), false),
                      gnr::STATUS_OK);
        // A runtime started before the USD factories were registered does not expand packages
        // itself: their members are added as the expansion would add them.
        for (const std::string& key : mKeys) {
            if (fs::path(key).extension() != ".usdz")
                continue;
            // The provider is called directly, without going through the runtime's registered
            // factories, so the expansion works whatever the state of that registration.
            const gnrtest::Owned<gnr::ResolveMap> members(
                USDResolveMapProvider().createResolveMap(gnrx::URI::create(L"file:" + (mDir.path() / key).wstring())));
            // A failure here returns before mMap is replaced, so map() then hands out whatever it
            // held before, which is null on a first call.
            ASSERT_NE(members, nullptr);
            std::size_t count = 0;
            gnr::Status status = gnr::STATUS_OK;
            const wchar_t* const* keys = members->getKeys(&count, &status);
            // Joins the package key and the member key into one embedded key: the member tex/e.png
            // of asset.usdz is looked up as asset.usdz/tex/e.png.
            for (std::size_t i = 0; i < count; ++i)
                builder->addEntry(gnrx::ResolveMap::anchorEmbeddedKey(util::fromOSNarrow(key), keys[i]).c_str(),
                                  members->getString(keys[i], &status), true);
        }
        // The map is held by the object and not by the caller, so it outlives the decode that uses
        // it. Each rebuild releases the previous one.
        mMap.reset(builder->createResolveMap());
    }
    // Rebuilds the map on every call, so a pointer from an earlier call must not be used after the
    // next one. The decoder wants the internal class rather than the public interface, hence the
    // cast, which yields null if the built map is of another type.
    const gnrx::ResolveMap* map() {
        buildMap();
        return dynamic_cast<const gnrx::ResolveMap*>(mMap.get());
    }
    // Runs the decoder on one added file, with the key doubling as the path under the temporary
    // folder. Exceptions become text in the result, so a test can compare the error with an empty
    // string and still see the warnings.
    Decoded decode(const std::wstring& key) {
        const gnrx::ResolveMap* resolveMap = map();
        Decoded decoded;
        std::vector<std::shared_ptr<gnrx::Content>> results;
        // Binary mode matters: crate layers and packages are not text, and newline translation
        // would corrupt them on Windows.
        std::ifstream in(mDir.path() / util::toOSNarrow(key), std::ios::binary);
        USDDecoder decoder;
        try {
            // Warnings are written straight into the result, so those issued before an exception
            // are kept.
            decoder.decode(results, in, nullptr, key, resolveMap, decoded.warnings);
            // at(0) makes an empty result list throw, which the handler below turns into an error
            // text instead of an invalid read.
            decoded.meshes = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes();
        } catch (const std::exception& e) {
            decoded.error = e.what();
        }
        return decoded;
    }

private:
    // Only names ending in .usda are converted, so images pass through unchanged. The layer is
    // parsed from text and written back as crate under the same name, which keeps the references
    // between layers valid; the format then has to be recognised from the content, not from the
    // extension.
    std::string layerBytes(const std::string& name, const std::string& bytes) const {
        if (!mCrate || fs::path(name).extension() != ".usda")
            return bytes;
        return usdl::writeUsdc(usdl::readUsda(bytes, name));
    }

    bool mCrate;
    // Declared before mMap, so on destruction the map goes first and the folder its URIs point
    // into goes last.
    gnrtest::TempDir mDir;
    std::vector<std::string> mKeys;
    gnrtest::Owned<const gnr::ResolveMap> mMap;
};

// Layer metadata has to sit in one parenthesised block at the top. A layer that needs more of it,
// such as subLayers, therefore writes its own header instead of adding to this one.
const std::string HEADER = "#usda 1.0\n(\n    metersPerUnit = 1\n    upAxis = \"Y\"\n)\n";

// A quad bound to the material path (none: unbound), with extra lines.
std::string quad(const std::string& name, const std::string& material, const std::string& extra = "") {
    // One square face over four points, so a vertex-interpolated primvar in the extra lines needs
    // exactly four values. The extra text lands inside the prim's braces, and the binding takes an
    // absolute path such as /Looks/M.
    return "def Mesh \"" + name +
           "\"\n{\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
           "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n" +
           (material.empty() ? std::string() : "    rel material:binding = <" + material + ">\n") + extra + "}\n";
}

// A material /Looks/<name> whose surface shader has the id and the input lines; more prims
// (textures, readers) follow the shader.
std::string material(const std::string& name, const std::string& inputs, const std::string& prims = "",
                     const std::string& id = "UsdPreviewSurface") {
    // The surface connection is spelled with the fixed prefix /Looks/, so the result only works
    // inside looks(). The inputs go inside the Surface shader's braces, while the prims become its
    // siblings under the material.
    return "def Material \"" + name + "\"\n{\n    token outputs:surface.connect = </Looks/" + name +
           "/Surface.outputs:surface>\n    def Shader \"Surface\"\n    {\n        uniform token info:id = \"" + id +
           "\"\n" + inputs + "        token outputs:surface\n    }\n" + prims + "}\n";
}

// Supplies the /Looks scope that the paths written by material(), texture() and connect() rely on.
std::string looks(const std::string& materials) {
    return "def Scope \"Looks\"\n{\n" + materials + "}\n";
}

// A UsdUVTexture prim <name> of the file, its "st" read from the primvar (none: unconnected).
std::string texture(const std::string& owner, const std::string& name, const std::string& file,
                    const std::string& primvar = "st") {
    // The owner is the name of the enclosing material and is needed for the absolute connection
    // path. It must match the material() call that receives this text, or the reader is not found.
    std::string text = "    def Shader \"" + name +
                       "\"\n    {\n        uniform token info:id = \"UsdUVTexture\"\n"
                       "        asset inputs:file = @" +
                       file + "@\n";
    // The reader prim's name is derived from the texture's: texture "T" of material "M" connects
    // to /Looks/M/TReader. Two textures in one material therefore get separate readers as long as
    // their names differ.
    if (!primvar.empty())
        text += "        float2 inputs:st.connect = </Looks/" + owner + "/" + name + "Reader.outputs:result>\n";
    // Both outputs are declared so that connect() can pick rgb for colours and normals or r for
    // single-channel inputs.
    text += "        float3 outputs:rgb\n        float outputs:r\n    }\n";
    if (!primvar.empty())
        text += "    def Shader \"" + name +
                "Reader\"\n    {\n        uniform token info:id = "
                "\"UsdPrimvarReader_float2\"\n        token inputs:varname = \"" +
                primvar + "\"\n        float2 outputs:result\n    }\n";
    return text;
}

// Writes only the connection, never a value, so a case can author both for one input and check
// which one wins. For example connect("float", "metallic", "M", "T", "r") gives float
// inputs:metallic.connect = </Looks/M/T.outputs:r>.
std::string connect(const std::string& type, const std::string& input, const std::string& owner,
                    const std::string& textureName, const std::string& output = "rgb") {
    return "        " + type + " inputs:" + input + ".connect = </Looks/" + owner + "/" + textureName +
           ".outputs:" + output + ">\n";
}

const std::string ST = "    texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] (\n"
                       "        interpolation = \"vertex\"\n    )\n";
// The same corners as ST with every coordinate doubled, so a check can tell from the numbers which
// primvar ended up in a UV set.
const std::string ST1 = "    texCoord2f[] primvars:st1 = [(0, 0), (2, 0), (2, 2), (0, 2)] (\n"
                        "        interpolation = \"vertex\"\n    )\n";

// Lets a braced list be used inside the gtest macros: the preprocessor would split a bare {0, 0,
// 1} at its commas, but the parentheses of this call protect them.
std::vector<double> floats(std::initializer_list<double> values) {
    return values;
}

// The sizes are asserted first because the loop indexes both vectors. The tolerance is needed
// because the layers store single precision: 0.3 comes back as about 0.30000001, which is not
// equal to the double 0.3.
void expectColour(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6);
}

// Uses at() for both lookups, so a missing mesh or material throws and fails the test instead of
// reading out of range. The reference is only good while the meshes are alive.
const gnrx::Material& materialOf(const Meshes& meshes, std::size_t mesh, std::size_t index = 0) {
    return *meshes.at(mesh)->getMaterials().at(index);
}

class USDMaterials : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the world
    // being up.
    void SetUp() override { ASSERT_TRUE(usdtest::ensureWorld()) << objtest::World::get().whyNotRunning(); }
};

TEST_F(USDMaterials, PreviewSurfaceTable) {
    // Expected defaults are read from the shared default material instead of being written out as
    // numbers, so the table does not depend on their values.
    const gnrx::Material& defaults = *defaultMaterial();
    // One row of the table. The warnings are compared as a whole string, including their order and
    // line breaks, so an additional or repeated warning fails the case. The mesh count is asserted
    // before check runs, so check may index up to it.
    struct Case {
        std::string name;
        std::function<void(Assets&)> files; // writes scene.usda and what it needs
        std::wstring warnings;
        std::size_t meshes;
        std::function<void(const Meshes&)> check;
    };
    const std::vector<Case> cases = {
        {"one display colour against per-vertex colours",
         [](Assets& a) {
             // The first quad gives one colour without an interpolation, which USD reads as
             // constant, so it fits a single material. The second has four colours per vertex,
             // which no single material colour can express.
             a.add("scene.usda", HEADER +
                                     quad("one", "",
                                          "    color3f[] primvars:displayColor = [(0.5, 0.25, 1)]\n"
                                          "    float[] primvars:displayOpacity = [0.5]\n") +
                                     quad("many", "",
                                          "    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0), "
                                          "(0, 0, 1), (1, 1, 1)] (\n        interpolation = \"vertex\"\n"
                                          "    )\n"));
         },
         L"", 2,
         [&](const Meshes& m) {
             expectColour(materialOf(m, 0).diffuseColor(), {0.5, 0.25, 1});
             EXPECT_DOUBLE_EQ(materialOf(m, 0).opacity(), 0.5);
             // Compares pointers: the mesh must hold the shared default material itself, not an
             // equal copy.
             EXPECT_EQ(m[1]->getMaterials().at(0), defaultMaterial());
         }},
        {"one material object for two prims, colour from the first prim's primvar",
         [](Assets& a) {
             a.add("scene.usda",
                   HEADER +
                       looks(material("M",
                                      "        color3f inputs:diffuseColor.connect = </Looks/M/Tint.outputs:result>\n",
                                      "    def Shader \"Tint\"\n    {\n        uniform token info:id = "
                                      "\"UsdPrimvarReader_float3\"\n        token inputs:varname = \"tint\"\n"
                                      "        float3 outputs:result\n    }\n")) +
                       quad("a", "/Looks/M",
                            "    color3f[] primvars:tint = [(1, 0, 0)] (\n        interpolation = "
                            "\"constant\"\n    )\n") +
                       quad("b", "/Looks/M",
                            "    color3f[] primvars:tint = [(0, 1, 0)] (\n        interpolation = "
                            "\"constant\"\n    )\n"));
         },
         L"", 2,
         [](const Meshes& m) {
             // Both prims must share one object, so the tint is read once, for the first prim.
             // Quad "b" has a green tint of its own yet shows red.
             EXPECT_EQ(m[0]->getMaterials().at(0), m[1]->getMaterials().at(0));
             expectColour(materialOf(m, 1).diffuseColor(), {1, 0, 0});
             EXPECT_EQ(materialOf(m, 0).name(), L"/Looks/M");
             EXPECT_EQ(materialOf(m, 0).shader(), L"QuarnelPBRShader");
         }},
        {"a primvar reader of another type, a missing primvar, a fallback",
         [](Assets& a) {
             // Builds a material whose diffuse colour is connected to a primvar reader "R"; only
             // the reader's id and its input lines vary between the four uses.
             const auto reader = [](const std::string& owner, const std::string& id, const std::string& body) {
                 return material(
                     owner, "        color3f inputs:diffuseColor.connect = </Looks/" + owner + "/R.outputs:result>\n",
                     "    def Shader \"R\"\n    {\n        uniform token info:id = \"" + id + "\"\n" + body +
                         "        float3 outputs:result\n    }\n");
             };
             // Quads a, b and d each produce one of the expected warnings, in that order: wrong
             // reader type, named primvar absent, neither name nor fallback. Quad c has a fallback
             // and is silent, which is why three warnings face four meshes.
             a.add("scene.usda",
                   HEADER +
                       looks(reader("Other", "UsdPrimvarReader_float2", "") +
                             reader("Missing", "UsdPrimvarReader_float3", "        token inputs:varname = \"nope\"\n") +
                             reader("Fallback", "UsdPrimvarReader_float3",
                                    "        float3 inputs:fallback = (0.1, 0.2, 0.3)\n") +
                             reader("Nothing", "UsdPrimvarReader_float3", "")) +
                       quad("a", "/Looks/Other") + quad("b", "/Looks/Missing") + quad("c", "/Looks/Fallback") +
                       quad("d", "/Looks/Nothing"));
         },
         L"Ignoring material value for 'diffuseColor' from primvar reader '/Looks/Other/R' (unsupported type).\n"
         L"Ignoring material value for 'diffuseColor', unable to read value from primvar 'primvars:nope' (invalid "
         L"primvar or type mismatch).\n"
         L"Ignoring material value for 'diffuseColor' from primvar source, cannot read primvar name or fallback value.",
         4,
         [](const Meshes& m) {
             expectColour(materialOf(m, 2).diffuseColor(), {0.1, 0.2, 0.3});
         }},
        {"a shader that is no preview surface, warned once",
         [](Assets& a) {
             // Two quads bind the same unusable material, yet the expected text holds a single
             // warning: the outcome has to be remembered per material, not worked out again for
             // each prim.
             a.add("scene.usda", HEADER + looks(material("M", "", "", "ND_standard_surface")) + quad("a", "/Looks/M") +
                                     quad("b", "/Looks/M"));
         },
         L"Ignoring material not of type 'USD Preview Surface' at /Looks/M", 2,
         [](const Meshes& m) {
             EXPECT_EQ(m[0]->getMaterials().at(0), defaultMaterial());
             EXPECT_EQ(m[1]->getMaterials().at(0), defaultMaterial());
         }},
        {"opacity modes",
         [](Assets& a) {
             // What counts is whether an input is authored, not only its value. An explicit
             // opacity of 1 still selects blend, whereas a material with no opacity input is
             // opaque. A threshold above zero selects mask, and a threshold of 0 selects blend.
             a.add("scene.usda",
                   HEADER +
                       looks(material("Blend", "        float inputs:opacity = 1\n") +
                             material("Mask", "        float inputs:opacityThreshold = 0.5\n") +
                             material("Zero", "        float inputs:opacityThreshold = 0\n") + material("Opaque", "")) +
                       quad("a", "/Looks/Blend") + quad("b", "/Looks/Mask") + quad("c", "/Looks/Zero") +
                       quad("d", "/Looks/Opaque"));
         },
         L"", 4,
         [](const Meshes& m) {
             EXPECT_EQ(materialOf(m, 0).opacitymap_mode(), L"blend");
             EXPECT_DOUBLE_EQ(materialOf(m, 0).opacity(), 1.0);
             EXPECT_EQ(materialOf(m, 1).opacitymap_mode(), L"mask");
             EXPECT_DOUBLE_EQ(materialOf(m, 1).opacitymap_cutoff(), 0.5);
             EXPECT_EQ(materialOf(m, 2).opacitymap_mode(), L"blend");
             EXPECT_EQ(materialOf(m, 3).opacitymap_mode(), L"opaque");
         }},
        {"metallic and roughness textures",
         [](Assets& a) {
             a.add("tex/metal.png", usdtest::greyPng(200));
             // Each input has both a value and a texture connection, so the case shows what
             // happens to the authored 0.25 and 0.75 once a texture is found.
             a.add("scene.usda",
                   HEADER +
                       looks(material(
                           "M",
                           "        float inputs:metallic = 0.25\n" + connect("float", "metallic", "M", "T", "r") +
                               "        float inputs:roughness = 0.75\n" + connect("float", "roughness", "M", "T", "r"),
                           texture("M", "T", "tex/metal.png"))) +
                       quad("a", "/Looks/M", ST));
         },
         L"", 1,
         [&](const Meshes& m) {
             const gnrx::Material& mat = materialOf(m, 0);
             EXPECT_NE(mat.metallicMap().at(0), nullptr);
             EXPECT_NE(mat.roughnessMap().at(0), nullptr);
             // With textures in place the authored numbers are not used: metallic becomes 1.0 and
             // roughness keeps the default.
             EXPECT_DOUBLE_EQ(mat.metallic(), 1.0);
             EXPECT_DOUBLE_EQ(mat.roughness(), defaults.roughness());
             EXPECT_EQ(mat.roughnessmap(), L"tex/metal.png");
             // Both textures read "st": UV sets 8 and 9.
             ASSERT_GE(m[0]->getUVSetsCount(), 10u);
             // Four points with two coordinates each make 8 values.
             EXPECT_EQ(m[0]->getUVCoords(8).size(), 8u);
             EXPECT_EQ(m[0]->getUVCoords(9).size(), 8u);
         }},
        {"useSpecularWorkflow drops metallic and roughness, keeps emission",
         [](Assets& a) {
             a.add("scene.usda", HEADER +
                                     looks(material("M", "        int inputs:useSpecularWorkflow = 1\n"
                                                         "        float inputs:metallic = 0.7\n"
                                                         "        float inputs:roughness = 0.2\n"
                                                         "        color3f inputs:emissiveColor = (1, 0.5, 0)\n")) +
                                     quad("a", "/Looks/M"));
         },
         L"Ignoring unsupported specular PBR attributes for material at /Looks/M", 1,
         [&](const Meshes& m) {
             // The authored 0.7 and 0.2 must not come through; only the emissive colour is taken
             // from this material.
             EXPECT_DOUBLE_EQ(materialOf(m, 0).metallic(), defaults.metallic());
             EXPECT_DOUBLE_EQ(materialOf(m, 0).roughness(), defaults.roughness());
             expectColour(materialOf(m, 0).emissiveColor(), {1, 0.5, 0});
         }},
        {"an unresolved diffuse texture falls back to the colour",
         [](Assets& a) {
             // missing.png is never added, so the map has no entry for it. Two warnings follow:
             // one for the failed lookup, then one because the connected texture prim is also
             // tried as a primvar reader and has the wrong type. After both, the authored colour
             // is used.
             a.add("scene.usda", HEADER +
                                     looks(material("M",
                                                    "        color3f inputs:diffuseColor = (0.2, 0.3, 0.4)\n" +
                                                        connect("color3f", "diffuseColor", "M", "T"),
                                                    texture("M", "T", "missing.png"))) +
                                     quad("a", "/Looks/M", ST));
         },
         L"Failed to resolve texture with key missing.png\nIgnoring material value for 'diffuseColor' from primvar "
         L"reader '/Looks/M/T' (unsupported type).",
         1,
         [](const Meshes& m) {
             expectColour(materialOf(m, 0).diffuseColor(), {0.2, 0.3, 0.4});
             EXPECT_EQ(materialOf(m, 0).colormap(), defaultMaterial()->colormap());
         }},
        {"a texture of a sublayer in a subfolder",
         [](Assets& a) {
             // The layer sub/looks.usda names its texture tex/b.png, relative to itself. The only
             // matching key is sub/tex/b.png, so the lookup fails unless the path is anchored at
             // the folder of the layer that wrote it.
             a.add("sub/tex/b.png", usdtest::greyPng(100));
             a.add("sub/looks.usda", "#usda 1.0\n" + looks(material("M", connect("color3f", "diffuseColor", "M", "T"),
                                                                    texture("M", "T", "tex/b.png"))));
             a.add("scene.usda", "#usda 1.0\n(\n    metersPerUnit = 1\n    subLayers = [@sub/looks.usda@]\n)\n" +
                                     quad("a", "/Looks/M", ST));
         },
         L"", 1, [](const Meshes& m) { EXPECT_NE(materialOf(m, 0).diffuseMap().at(0), nullptr); }},
        {"a texture of a layer inside a package",
         [](Assets& a) {
             // The image lies beside the package, not in it, while the layer inside the package
             // names it tex/c.png. It is found only if the path is also tried relative to the
             // package's surroundings.
             a.add("tex/c.png", usdtest::greyPng(50));
             a.addPackage(
                 "looks.usdz",
                 {{"looks.usda", "#usda 1.0\n" + looks(material("M", connect("color3f", "diffuseColor", "M", "T"),
                                                                texture("M", "T", "tex/c.png")))}});
             // The local scope is empty and gets its content through the reference, so /Looks/M
             // exists only once the package's layer is composed in.
             a.add("scene.usda", HEADER + "def Scope \"Looks\" (\n    references = @looks.usdz@</Looks>\n)\n{\n}\n" +
                                     quad("a", "/Looks/M", ST));
         },
         L"", 1, [](const Meshes& m) { EXPECT_NE(materialOf(m, 0).diffuseMap().at(0), nullptr); }},
        {"diffuse from st on set 0, normal map from st1 on set 5",
         [](Assets& a) {
             a.add("tex/d.png", usdtest::greyPng(10));
             a.add("tex/n.png", usdtest::greyPng(128));
             a.add("scene.usda",
                   HEADER +
                       looks(material(
                           "M", connect("color3f", "diffuseColor", "M", "D") + connect("normal3f", "normal", "M", "N"),
                           texture("M", "D", "tex/d.png") + texture("M", "N", "tex/n.png", "st1"))) +
                       quad("a", "/Looks/M", ST + ST1));
         },
         L"", 1,
         [](const Meshes& m) {
             // Set 5 is the highest in use, which makes six sets; sets 1 to 4 lie between and must
             // exist but stay empty.
             ASSERT_EQ(m[0]->getUVSetsCount(), 6u);
             EXPECT_EQ(m[0]->getUVCoords(0), floats({0, 0, 1, 0, 1, 1, 0, 1}));
             EXPECT_EQ(m[0]->getUVCoords(5), floats({0, 0, 2, 0, 2, 2, 0, 2}));
             for (std::uint32_t set = 1; set < 5; ++set)
                 EXPECT_TRUE(m[0]->getUVCoords(set).empty());
         }},
    };
    // Each case in text layers, then in crate copies of the same layers.
    for (const bool crate : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (crate ? " (crate)" : ""));
            // A fresh object per case gives each its own folder and map, so the scene.usda files
            // do not overwrite each other and no key leaks into the next case.
            Assets assets(crate);
            c.files(assets);
            const Decoded decoded = assets.decode(L"scene.usda");
            EXPECT_EQ(decoded.error, "");
            EXPECT_EQ(decoded.warnings, c.warnings);
            // A wrong count ends the whole test, not just this case, because the checks index into
            // the meshes.
            ASSERT_EQ(decoded.meshes.size(), c.meshes);
            // A row may leave check empty, and calling an empty std::function would throw.
            if (c.check)
                c.check(decoded.meshes);
        }
    }
}

// A package as the root: its texture is an embedded key of the package's key.
TEST_F(USDMaterials, TextureOfAPackageRootIsAnEmbeddedKey) {
    Assets assets;
    // The layer comes first, so it is the package's root, and the texture is a second member of
    // the same archive.
    assets.addPackage(
        "asset.usdz",
        {{"scene.usda",
          HEADER + looks(material("M", connect("color3f", "diffuseColor", "M", "T"), texture("M", "T", "tex/e.png"))) +
              quad("a", "/Looks/M", ST)},
         {"tex/e.png", usdtest::greyPng(77)}});
    // The key names the archive itself, so the decoder is handed the zip stream and not a layer.
    const Decoded decoded = assets.decode(L"asset.usdz");
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.warnings, L"");
    ASSERT_EQ(decoded.meshes.size(), 1u);
    const gnrx::Material& mat = materialOf(decoded.meshes, 0);
    EXPECT_NE(mat.diffuseMap().at(0), nullptr);
    EXPECT_EQ(mat.colormap(), L"asset.usdz/tex/e.png");
}

// Subsets: a new material index per subset (also for one material twice), faces outside the
// mesh dropped, a subset whose material is no preview surface keeping the mesh's; two materials putting different
// primvars on one UV set: the first wins, with the warning.
TEST_F(USDMaterials, SubsetsAndUVSetConflicts) {
    Assets assets;
    assets.add("tex/a.png", usdtest::greyPng(1));
    assets.add("tex/b.png", usdtest::greyPng(2));
    // The mesh has faces 0 to 3. s1 keeps face 1 and drops 7, s2 keeps face 2 and drops -1. s3 and
    // s4 both claim face 3, but s3's material is unusable and adds no index, so s4 gets the face.
    const std::string subsets = "    def GeomSubset \"s1\"\n    {\n        uniform token elementType = \"face\"\n"
                                "        uniform token familyName = \"materialBind\"\n        int[] indices = [1, 7]\n"
                                "        rel material:binding = </Looks/Same>\n    }\n"
                                "    def GeomSubset \"s2\"\n    {\n        uniform token elementType = \"face\"\n"
                                "        uniform token familyName = \"materialBind\"\n        int[] indices = [2, -1]\n"
                                "        rel material:binding = </Looks/Same>\n    }\n"
                                "    def GeomSubset \"s3\"\n    {\n        uniform token elementType = \"face\"\n"
                                "        uniform token familyName = \"materialBind\"\n        int[] indices = [3]\n"
                                "        rel material:binding = </Looks/Bad>\n    }\n"
                                "    def GeomSubset \"s4\"\n    {\n        uniform token elementType = \"face\"\n"
                                "        uniform token familyName = \"materialBind\"\n        int[] indices = [3]\n"
                                "        rel material:binding = </Looks/Other>\n    }\n";
    // Four triangles over the same four points; overlapping does no harm here, as only the number
    // of faces and their material indices matter.
    const std::string mesh = "def Mesh \"m\"\n{\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
                             "    int[] faceVertexCounts = [3, 3, 3, 3]\n    int[] faceVertexIndices = [0, 1, 2, 0, 2, "
                             "3, 0, 1, 3, 1, 2, 3]\n"
                             "    rel material:binding = </Looks/Base>\n" +
                             ST + ST1 + subsets + "}\n";
    // Base and Other both use a diffuse texture, hence both want UV set 0, but Base reads st and
    // Other reads st1. The mesh's own material is handled first and keeps the set.
    assets.add("scene.usda", HEADER +
                                 looks(material("Base", connect("color3f", "diffuseColor", "Base", "T"),
                                                texture("Base", "T", "tex/a.png")) +
                                       material("Same", "        color3f inputs:diffuseColor = (1, 0, 0)\n") +
                                       material("Bad", "", "", "ND_standard_surface") +
                                       material("Other", connect("color3f", "diffuseColor", "Other", "T"),
                                                texture("Other", "T", "tex/b.png", "st1"))) +
                                 mesh);
    const Decoded decoded = assets.decode(L"scene.usda");
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.warnings,
              L"Ignoring material not of type 'USD Preview Surface' at /Looks/Bad\n"
              L"Found conflicting UV set specification for primvar st1 at mesh /m for material /Looks/Other");
    ASSERT_EQ(decoded.meshes.size(), 1u);
    const gnrx::Mesh& m = *decoded.meshes[0];
    // Base, Same, Same and Other: one entry for the mesh and one per usable subset, with nothing
    // for Bad.
    ASSERT_EQ(m.getMaterials().size(), 4u);
    // The repeated material takes two slots but remains one object.
    EXPECT_EQ(m.getMaterials()[1], m.getMaterials()[2]);
    // Face 0 belongs to no subset and keeps the mesh's material at index 0; faces 1, 2 and 3 take
    // the indices of s1, s2 and s4.
    EXPECT_EQ(m.getFaceMaterialIndices(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // UV set 0 from the mesh material's "st".
    EXPECT_EQ(m.getUVCoords(0), floats({0, 0, 1, 0, 1, 1, 0, 1}));
}

// The texture-key rules on their own.
TEST(USDMaterialKeys, PackagePathsAnchorsAndDriveLetters) {
    // The bracket form in which USD names a file inside a package becomes a plain slash path, the
    // form used for embedded keys.
    EXPECT_EQ(flattenPackagePath(L"pkg.usdz[tex/a.png]"), L"pkg.usdz/tex/a.png");
    EXPECT_EQ(getPackagedLayerPath(nullptr, L"/x/pkg.usdz[scene.usda]", 0, 0), L"scene.usda");
    // A path without brackets is not in a package and gives an empty result, as does the lone
    // bracket below, which must not cause an invalid substring.
    EXPECT_EQ(getPackagedLayerPath(nullptr, L"/x/plain.usda", 0, 0), L"");
    EXPECT_EQ(getPackagedLayerPath(nullptr, L"[", 0, 0), L"");
    // The anchor is the layer's path relative to the folder of the root layer: /x/sub/layer.usda
    // seen from /x/root.usda is sub/layer.usda.
    EXPECT_EQ(getLayerAnchor(nullptr, L"/x/root.usda", L"/x/sub/layer.usda"), L"sub/layer.usda");
    EXPECT_EQ(getLayerAnchor(nullptr, L"/x/root.usda", L"/x/root.usda"), L"root.usda");
    // For a layer in a package the anchor is its path inside the package; the package's own name
    // is left out.
    EXPECT_EQ(getLayerAnchor(nullptr, L"/x/root.usda", L"/x/pkg.usdz[inner/l.usda]"), L"inner/l.usda");

    gnrtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    usdtest::ensureRuntime();
    // One key is held with a lower-case drive letter, so the table can show that a key already in
    // the map is left alone.
    ASSERT_EQ(builder->addEntry(L"c:/held.png", L"file:/tmp/held.png", true), gnr::STATUS_OK);
    const gnrtest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    // The letter is raised only for a key that starts with one letter, a colon and a slash and is
    // not in the map as written. So c:/x.png changes, while cx:/a.png and c:x.png lack that shape,
    // and the one-character key checks that nothing is read past the end.
    const struct {
        std::wstring key, expected;
    } cases[] = {
        {L"c:/x.png", L"C:/x.png"}, {L"c:/held.png", L"c:/held.png"}, {L"cx:/a.png", L"cx:/a.png"},
        {L"c:x.png", L"c:x.png"},   {L"C:/x.png", L"C:/x.png"},       {L"c", L"c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixDriveLetter(map.get(), c.key), c.expected) << util::toOSNarrow(c.key);
}

} // namespace
