// Clearing the textures a mesh has no coordinates for.
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Mesh.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

namespace {

using util::Mesh;
using util::Vector3f;

// The face gets a normal but no UV indices, and every uvSets entry stays empty, so each case below
// adds just the set it needs.
Mesh square() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    return Mesh("square", v, {Mesh::Polygon({0, 1, 2, 3}, Vector3f{0, 0, 1})});
}

// Each call builds a new object, so the comparisons below can tell the colour texture from the
// bump texture. The three zeroed bytes fit the sizes passed: 1 * 1 * 3.
std::shared_ptr<const util::Texture> someTexture() {
    auto pixels = std::make_unique<std::uint8_t[]>(3);
    return std::make_shared<util::SimpleTexture>(L"t", 1, 1, 3, std::move(pixels));
}

TEST(MaterialTexturesWithoutUVsTest, ClearsOnlyWhenTheFirstSetIsEmpty) {
    const util::Shader& shader = util::detail::builtinShader();
    const std::uint64_t diffuseMap = shader.getKey(L"diffuseMap");
    const std::uint64_t bumpMap = shader.getKey(L"bumpMap");
    util::Material textured(shader);
    textured.setValue(diffuseMap, 0, someTexture(), L"colour.png"); // UV set 0
    textured.setValue(bumpMap, 0, someTexture(), L"bump.png");      // UV set 1
    const auto colour = textured.getTexture(diffuseMap, 0);
    const auto bump = textured.getTexture(bumpMap, 0);

    Mesh withUVs = square();
    withUVs.uvSets[0] = {{0, 0}}; // set 0 present: nothing is cleared, set 1 empty or not
    Mesh bumpOnly = square();
    // A single coordinate is enough for a set to count as present, even though the face has no UV
    // indices.
    bumpOnly.uvSets[1] = {{0, 0}};
    struct Case {
        const char* name;
        Mesh mesh;
        bool keepsColour;
        bool keepsBump;
    };
    // A mesh built from a name alone keeps both textures, while the square without coordinates
    // loses both.
    const Case cases[] = {
        {"set 0 present", withUVs, true, true},
        {"no coordinates", square(), false, false},
        {"set 1 only", bumpOnly, false, true},
        {"no faces", Mesh("points"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing changes the material, so each case works on its own copy and textured stays
        // whole for the next one.
        util::Material m = textured;
        m.clearTexturesWithoutUVs(c.mesh);
        EXPECT_EQ(m.getTexture(diffuseMap, 0) == colour, c.keepsColour);
        EXPECT_EQ(m.getTexture(bumpMap, 0) == bump, c.keepsBump);
        if (!c.keepsColour) {
            // Being different from colour is not enough: a cleared slot must read as the value of
            // emptyTexture().
            EXPECT_EQ(m.getTexture(diffuseMap, 0), util::detail::emptyTexture());
        }
    }
    // The single-key form looks at the given set only.
    util::Material m = textured;
    // bumpOnly has nothing in set 0, where the diffuse map belongs, but has coordinates in set 1.
    // Passing 1 therefore keeps the texture.
    m.clearTextureWithoutUVs(diffuseMap, 0, bumpOnly, 1);
    EXPECT_EQ(m.getTexture(diffuseMap, 0), colour);
}

} // namespace
