/*
 * Checks two questions a mesh answers about corners: whether a corner's UV lies where its
 * neighbours' UVs put it, and whether two faces agree in material and UVs at a pair of corners.
 * Small meshes with known UV entries are built, then one entry, index list or material is changed
 * and the question is asked again. In both, a difference of 0.0009 passes and 0.001 does not.
 */
#include "util/Mesh.h"

#include <gtest/gtest.h>

namespace {

using util::Mesh;
using util::Vector2f;
using util::Vector3f;

util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

// Corner 1 of face 0 lies at 1/4 of the way from corner 0 (length 1) to corner 2 (length 3).
Mesh bentEdgeMesh(const Vector2f& cornerUV) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {0, 3, 0}};
    Mesh m("m", v, {Mesh::Polygon({0, 1, 2, 3})});
    m.uvSets[0] = {{0, 0}, cornerUV, {0, 1}, {1, 1}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    return m;
}

TEST(IsCornerUVLinear, LengthWeightedPosition) {
    struct Row {
        Vector2f uv;
        bool linear;
    };
    // Expected at corner 1: 1/4 of uv(2) plus 3/4 of uv(0) = (0, 0.25).
    const std::vector<Row> rows{{{0, 0.25f}, true},
                                {{0.001f, 0.25f}, false},
                                {{-0.001f, 0.25f}, false},
                                {{0.0009f, 0.25f}, true},
                                {{0, 0.5f}, false}};
    // The last row holds the plain midpoint (0, 0.5), which would pass if the edge lengths 1 and 3
    // were ignored.
    for (const Row& r : rows) {
        const Mesh m = bentEdgeMesh(r.uv);
        EXPECT_EQ(m.isCornerUVLinear(m.faces[0], 1), r.linear) << r.uv.x << " " << r.uv.y;
    }
    // Without UV sets every corner is linear; with both edges 0 long the halves count.
    const Mesh plain("m", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {Mesh::Polygon({0, 1, 2})});
    EXPECT_TRUE(plain.isCornerUVLinear(plain.faces[0], 1));
    Mesh collapsed("m", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {Mesh::Polygon({0, 1, 2})});
    collapsed.uvSets[0] = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
    collapsed.faces[0].uvIndices[0] = {0, 1, 2};
    EXPECT_TRUE(collapsed.isCornerUVLinear(collapsed.faces[0], 1));
    // Both directions expect (0 + 1) / 2 = 0.5, so a v of 0.6 is 0.1 off and fails.
    collapsed.uvSets[0][1] = {0.5f, 0.6f};
    EXPECT_FALSE(collapsed.isCornerUVLinear(collapsed.faces[0], 1));
}

TEST(CornerAttributesMatch, MaterialsUVsAndMissingSets) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // The faces share their vertices with opposite winding, so vertex 1 is corner 1 of face 0 but
    // corner 2 of face 1. UV entries 3 and 4 start out unused.
    auto pair = [&] {
        Mesh m("m", v, {Mesh::Polygon({0, 1, 2}), Mesh::Polygon({0, 2, 1})});
        m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 0.001f}, {0, 0.0009f}};
        m.faces[0].uvIndices[0] = {0, 1, 2};
        m.faces[1].uvIndices[0] = {0, 2, 1};
        return m;
    };
    const Mesh same = pair();
    EXPECT_TRUE(same.cornerAttributesMatch(0, 1, 0, 0));
    EXPECT_TRUE(same.cornerAttributesMatch(0, 1, 1, 2));
    // Corner 1 of face 1 refers to UV entry 2, (1, 1), against (1, 0) on face 0.
    EXPECT_FALSE(same.cornerAttributesMatch(0, 1, 1, 1));

    Mesh apart = pair();
    apart.faces[1].uvIndices[0] = {3, 2, 1};
    EXPECT_FALSE(apart.cornerAttributesMatch(0, 1, 0, 0)); // 0.001 apart
    apart.faces[1].uvIndices[0] = {4, 2, 1};
    EXPECT_TRUE(apart.cornerAttributesMatch(0, 1, 0, 0)); // 0.0009 apart

    Mesh materials = pair();
    materials.faceMaterials = {namedMaterial(L"A"), namedMaterial(L"B")};
    // Face 0 takes A and face 1 takes B; the UVs still agree, so the material alone decides.
    materials.faceMaterialStarts = {0, 1};
    EXPECT_FALSE(materials.cornerAttributesMatch(0, 1, 0, 0));

    Mesh missing = pair();
    missing.faces[1].uvIndices[0].clear();
    EXPECT_FALSE(missing.cornerAttributesMatch(0, 1, 0, 0)); // a set face b lacks
    EXPECT_TRUE(missing.cornerAttributesMatch(1, 0, 0, 0));  // only face a's sets are compared
}

} // namespace
