// What a mesh carries of its material: the textures written once through the callbacks, the
// "material" compound and the "abcPreview" surface shader, read back with the test reader.
#include "AlembicMaterials.h"
#include "AlembicEncoderState.h"
#include "AlembicExportSupport.h"

#include "abcw/Archive.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <set>

namespace {

using namespace abctest;

// A 2 x 2 RGBA texture of one grey value, from a PNG in memory (kept for the process: the URI
// refers to its bytes).
std::shared_ptr<gnrx::Texture> texture(std::uint8_t grey) {
    // A deque leaves its elements in place when it grows, so the URIs of earlier textures stay
    // valid while new files are added.
    static std::deque<std::vector<std::uint8_t>> files;
    // Two by two pixels of four bytes make 16. Every byte is the grey value, alpha included.
    std::vector<std::uint8_t> rgba(16, grey);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size. The second call then writes into a vector
    // of that size, so both need the same image and pixels.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
    std::vector<std::uint8_t>& file = files.emplace_back(size);
    EXPECT_NE(png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr), 0);
    auto* pixels = new std::uint8_t[16];
    std::copy(rgba.begin(), rgba.end(), pixels);
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createMemoryURI(file.data(), size, L".png"), 2,
                                                        2, gnrx::Texture::RGBA8, pixels);
}

class AlembicMaterialsTest : public AlembicExportTest {
protected:
    // The base class is constructed first, so `out` exists when the state takes its address.
    // Textures written through the state end up in the recorder the tests inspect. The remaining
    // fields are filled by hand because no encoder runs here.
    AlembicMaterialsTest() : state(&out) {
        state.baseName = L"base_name";
        state.texturesNamespace = state.namePreparator.newNamespace();
    }

    // The mesh objects "m<i>" of the materials with the given UV sets, all in one
    // archive: textures, compound, then the material object.
    abcr::Archive write(const std::vector<std::shared_ptr<gnrx::Material>>& materials,
                        const std::set<std::uint32_t>& uvSets) {
        std::stringstream stream;
        std::vector<std::uint8_t> bytes;
        {
            // The inner scope ends the archive's life before the stream is read. `close` is called
            // explicitly so that its result can be checked.
            abcw::Archive archive(stream);
            for (std::size_t i = 0; i < materials.size(); ++i) {
                // The object's position equals the material's index, which is what lets `param`
                // address a mesh by number.
                abcw::PolyMesh mesh = abcw::PolyMesh::create(archive.top(), "m" + std::to_string(i));
                // The textures must come first: this call fills `textureNames`, and both writers
                // below take the file names from it.
                state.writeTextures(*materials[i]);
                alembic::writeMaterialProperties(mesh.userProperties(), materials[i], state.textureNames,
                                                 state.materialAttributes);
                alembic::writeMaterialObject(mesh.object(), uvSets, *materials[i], state.textureNames);
            }
            EXPECT_TRUE(archive.close());
        }
        const std::string text = stream.str();
        bytes.assign(text.begin(), text.end());
        keep(bytes);
        return abcr::read(bytes);
    }
    // Finds a shader parameter in the material object, the mesh's first child. It gives null both
    // for a mesh without a material and for a parameter that was not written, so tests can ask for
    // absence.
    static const abcr::Property* param(const abcr::Archive& archive, std::size_t mesh, const std::string& name) {
        const abcr::Object& m = archive.top.children.at(mesh);
        return m.children.empty() ? nullptr : propertyAt(m.children[0], ".material/abcPreview.surface.params/" + name);
    }
    // An absent parameter becomes NaN, which no comparison accepts. The test then fails at the
    // expectation instead of following a null pointer.
    static double number(const abcr::Archive& archive, const std::string& name) {
        const abcr::Property* p = param(archive, 0, name);
        return p != nullptr ? valuesOf<double>(*p).at(0) : NAN;
    }

    AlembicEncoderState state;
};

TEST_F(AlembicMaterialsTest, PreviewParametersFromTheMaterial) {
    struct Case {
        const char* what;
        std::function<void(gnrx::MaterialBuilder&)> edit;
        std::vector<double> baseColor;
        double opacity, specular, roughness;
    };
    // Roughness is one minus the reflectivity, so 0.25 gives 0.75 and the default gives 1.
    // Specular is a single number from a colour whose channels do not count equally: pure red
    // gives 0.212617, and white stays just below 1 at 0.999946.
    const std::vector<Case> cases{
        {"defaults", [](gnrx::MaterialBuilder&) {}, {1, 1, 1}, 1.0, 0.0, 1.0},
        {"white specular",
         [](gnrx::MaterialBuilder& b) {
             b.setFloatArray(L"specularColor", {1, 1, 1});
         },
         {1, 1, 1},
         1.0,
         0.999946,
         1.0},
        {"values",
         [](gnrx::MaterialBuilder& b) {
             b.setFloatArray(L"diffuseColor", {0.5, 0.25, 0});
             b.opacity(0.5);
             b.reflectivity(0.25);
             b.setFloatArray(L"specularColor", {1, 0, 0});
         },
         {0.5, 0.25, 0},
         0.5,
         0.212617,
         0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gnrx::MaterialBuilder b;
        b.name(L"brick");
        c.edit(b);
        const abcr::Archive archive = write({b.createShared()}, {0});
        ASSERT_EQ(archive.top.children.at(0).children.size(), 1u);
        const abcr::Object& material = archive.top.children[0].children[0];
        EXPECT_EQ(material.name, "brick");
        EXPECT_EQ(valuesOf<std::uint16_t>(*param(archive, 0, "version")), std::vector<std::uint16_t>{4});
        // Exact comparison works because 1, 0.5, 0.25 and 0 have exact binary forms. The specular
        // value is computed from weights and so needs a tolerance.
        EXPECT_EQ(valuesOf<double>(*param(archive, 0, "baseColor")), c.baseColor);
        EXPECT_DOUBLE_EQ(number(archive, "opacity"), c.opacity);
        EXPECT_NEAR(number(archive, "specular"), c.specular, 1e-12);
        EXPECT_DOUBLE_EQ(number(archive, "metallic"), 0.0);
        EXPECT_DOUBLE_EQ(number(archive, "roughness"), c.roughness);
        // With no texture set, a map has to be absent altogether; an empty file name would not do.
        EXPECT_EQ(param(archive, 0, "metallicMap"), nullptr);
        EXPECT_EQ(param(archive, 0, "baseColorMap"), nullptr) << "no texture, no map";
        const abcr::Property* shaders = propertyAt(material, ".material/.shaderNames");
        ASSERT_NE(shaders, nullptr);
        EXPECT_EQ(stringsOf(*shaders).at(0), "abcPreview.surface");
        EXPECT_NE(propertyAt(archive.top.children[0], ".geom/.userProperties/material/shader"), nullptr);
    }
}

TEST_F(AlembicMaterialsTest, UVSourcesOfTheMaps) {
    struct Case {
        std::set<std::uint32_t> uvSets;
        std::optional<std::string> specularSource, baseColorSource;
    };
    // The specular map prefers UV set 3 and falls back to set 0, while the base colour map takes
    // set 0 only. With {0, 3} they use "uv3" and "uv", with {0} both use "uv". With {3} alone the
    // base colour map is left out, and with no sets both are.
    for (const Case& c : {Case{{0, 3}, "uv3", "uv"}, Case{{0}, "uv", "uv"}, Case{{}, std::nullopt, std::nullopt},
                          Case{{3}, "uv3", std::nullopt}}) {
        SCOPED_TRACE(c.uvSets.size());
        gnrx::MaterialBuilder b;
        b.name(L"m");
        // The two maps get different grey values, so they are two distinct textures and not one
        // shared file.
        b.specularMap({texture(1)}, {L""});
        b.diffuseMap({texture(2)}, {L""});
        const abcr::Archive archive = write({b.createShared()}, c.uvSets);
        const abcr::Property* spec = param(archive, 0, "specularMapUVSource");
        const abcr::Property* base = param(archive, 0, "baseColorMapUVSource");
        // Presence is compared before the value, so a parameter that is wrongly missing fails here
        // and is not dereferenced. A map and its UV source are expected to appear or be left out
        // together.
        EXPECT_EQ(spec != nullptr, c.specularSource.has_value());
        EXPECT_EQ(param(archive, 0, "specularMap") != nullptr, c.specularSource.has_value());
        if (spec != nullptr && c.specularSource) {
            EXPECT_EQ(stringsOf(*spec), std::vector<std::string>{*c.specularSource});
        }
        EXPECT_EQ(base != nullptr, c.baseColorSource.has_value());
        if (base != nullptr && c.baseColorSource) {
            EXPECT_EQ(stringsOf(*base), std::vector<std::string>{*c.baseColorSource});
        }
    }
}

TEST_F(AlembicMaterialsTest, ATextureSharedByTwoMaterialsIsWrittenOnce) {
    // Both materials hold the same texture object. The different names and opacity keep the
    // materials themselves apart, so writing it once cannot come from the materials being merged.
    const auto shared = texture(9);
    gnrx::MaterialBuilder a;
    a.name(L"a");
    a.diffuseMap({shared}, {L""});
    gnrx::MaterialBuilder b;
    b.name(L"b");
    b.diffuseMap({shared}, {L""});
    b.opacity(0.5);
    const abcr::Archive archive = write({a.createShared(), b.createShared()}, {0});
    std::size_t pngs = 0;
    // The test for a PNG is a bool and adds 0 or 1, which makes the sum a count.
    for (const auto& e : out.entities)
        pngs += objtest::isPNG(e.bytes);
    EXPECT_EQ(pngs, 1u);
    // Must hold before `begin()` is dereferenced. One entry also means that both materials looked
    // the texture up under the same key.
    ASSERT_EQ(state.textureNames.size(), 1u);
    const std::string name = util::toUTF8FromUTF16(state.textureNames.begin()->second);
    // Each mesh names the file in two places, the shader parameter and the user property compound,
    // and both have to agree with the name given to the callbacks.
    for (std::size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(stringsOf(*param(archive, m, "baseColorMap")), std::vector<std::string>{name});
        const abcr::Property* compound =
            propertyAt(archive.top.children[m], ".geom/.userProperties/material/diffuseMap");
        ASSERT_NE(compound, nullptr);
        EXPECT_EQ(stringsOf(*compound).at(0), name);
    }
}

// Textures of the keys beyond the five arrays are written too, so that the compound names them.
TEST_F(AlembicMaterialsTest, AnOcclusionMapIsWrittenAndNamed) {
    gnrx::MaterialBuilder b;
    b.name(L"m");
    // Only the compound is checked for this map. If the texture had not been written, there would
    // be no entry in `textureNames` for the compound to take its name from.
    b.occlusionMap({texture(5)}, {L""});
    const abcr::Archive archive = write({b.createShared()}, {0});
    ASSERT_EQ(state.textureNames.size(), 1u);
    std::size_t pngs = 0;
    for (const auto& e : out.entities)
        pngs += objtest::isPNG(e.bytes);
    EXPECT_EQ(pngs, 1u);
    const abcr::Property* occlusion =
        propertyAt(archive.top.children[0], ".geom/.userProperties/material/occlusionMap");
    ASSERT_NE(occlusion, nullptr);
    EXPECT_EQ(stringsOf(*occlusion).at(0), util::toUTF8FromUTF16(state.textureNames.begin()->second));
}

} // namespace
