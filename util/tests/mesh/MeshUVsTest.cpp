/*
 * Checks normalising, projecting, moving, scaling and deleting the UV sets of a mesh. Most cases
 * start from two adjoining squares whose second UV set is shared between the faces, run one
 * operation and read the coordinates back through the faces' corner indices. Reading by corner
 * keeps the expectations independent of how an operation stores the coordinates; where the storage
 * itself matters, sizes and indices are checked separately.
 */
#include "MeshCleanupSupport.h"
#include "util/mesh/UVSets.h"

using namespace meshtest;
using util::Vector2f;

namespace {

// Two unit squares side by side sharing the edge (1, 2); UV set 1 holds one coordinate per
// vertex, spanning u 2 ... 4 and v 1 ... 2.
Mesh twoSquares() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    Mesh m("uv", v, {face(v, {0, 1, 2, 3}), face(v, {1, 4, 5, 2})});
    // Listed in vertex order, so the UV indices of each face equal its vertex indices, and
    // coordinates 1 and 2 are used by both faces.
    m.uvSets[1] = {{2, 1}, {3, 1}, {3, 2}, {2, 2}, {4, 1}, {4, 2}};
    m.faces[0].uvIndices[1] = {0, 1, 2, 3};
    m.faces[1].uvIndices[1] = {1, 4, 5, 2};
    return m;
}

// Resolves the corners of face f in UV set 1, in corner order; at() throws if an index was left
// pointing past the end of the set.
std::vector<Vector2f> cornerUVs(const Mesh& m, std::size_t f) {
    std::vector<Vector2f> out;
    for (std::uint32_t i : m.faces[f].uvIndices[1])
        out.push_back(m.uvSets[1].at(i));
    return out;
}

} // namespace

TEST(MeshUVsTest, Normalize) {
    struct Case {
        const char* name;
        int mode;
        int scope;
        bool result;
        std::vector<Vector2f> face0;
        std::vector<Vector2f> face1;
    };
    // The set spans 2 in u and 1 in v. With both axes, corner (3, 2) becomes ((3 - 2) / 2, (2 - 1)
    // / 1) = (0.5, 1); with the aspect kept both are divided by the larger span, giving (0.5,
    // 0.5). Per face, face 1 has its own u range 3 ... 4, so it fills the unit square as face 0
    // does.
    const Case cases[] = {
        {"whole set, both axes",
         0,
         1,
         true,
         {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}},
         {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}},
        {"whole set, aspect kept",
         1,
         1,
         true,
         {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}},
         {{0.5f, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}}},
        {"whole set, u only",
         2,
         1,
         true,
         {{0, 1}, {0.5f, 1}, {0.5f, 2}, {0, 2}},
         {{0.5f, 1}, {1, 1}, {1, 2}, {0.5f, 2}}},
        {"whole set, v only", 3, 1, true, {{2, 0}, {3, 0}, {3, 1}, {2, 1}}, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}},
        {"per face", 0, 0, true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"unknown mode, whole set", 4, 1, false, {{2, 1}, {3, 1}, {3, 2}, {2, 2}}, {{3, 1}, {4, 1}, {4, 2}, {3, 2}}},
        {"unknown mode, per face", -1, 0, false, {{2, 1}, {3, 1}, {3, 2}, {2, 2}}, {{3, 1}, {4, 1}, {4, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        Mesh m = twoSquares();
        std::wstring message;
        EXPECT_EQ(util::mesh::normalizeUVs(m, 1, c.mode, c.scope, &message), c.result) << c.name;
        // An unknown mode returns false without a message and leaves the coordinates as they were.
        EXPECT_TRUE(message.empty()) << c.name;
        EXPECT_EQ(cornerUVs(m, 0), c.face0) << c.name;
        EXPECT_EQ(cornerUVs(m, 1), c.face1) << c.name;
        if (c.scope == 0 && c.result) {
            // Every corner has a coordinate of its own.
            EXPECT_EQ(m.uvSets[1].size(), 8u);
            // The shared edge needs separate coordinates here: its u is 1 in face 0 but 0 in face
            // 1, so one entry cannot serve both.
            EXPECT_EQ(m.faces[1].uvIndices[1], (std::vector<std::uint32_t>{4, 5, 6, 7}));
        }
    }
}

TEST(MeshUVsTest, DegenerateSetsAreReported) {
    struct Case {
        int mode;
        bool result;
        const wchar_t* message;
    };
    // Every u is 3: modes reading u fail, v only succeeds.
    const Case cases[] = {{0, false, L"Cannot normalize UVs, delta u is too small: 0.000000"},
                          {1, false, L"Cannot normalize UVs, delta u is too small: 0.000000"},
                          {2, false, L"Cannot normalize UVs, delta u is too small: 0.000000"},
                          {3, true, L""}};
    for (const Case& c : cases) {
        Mesh m = twoSquares();
        for (Vector2f& uv : m.uvSets[1])
            uv.x = 3;
        // If it counted, u would span 3 ... 9 and the modes reading u would succeed.
        m.uvSets[1].push_back({9, 9}); // unused: removed before the bounds are taken
        // The marker shows that a failure's text is appended to what the string already holds, and
        // that success adds nothing.
        std::wstring message = L">";
        EXPECT_EQ(util::mesh::normalizeUVs(m, 1, c.mode, 1, &message), c.result) << c.mode;
        EXPECT_EQ(message, std::wstring(L">") + c.message) << c.mode;
        // The unused coordinate is gone even when the call has failed.
        EXPECT_EQ(m.uvSets[1].size(), 6u);
        EXPECT_TRUE(util::mesh::normalizeUVs(m, 1, c.mode, 0)); // per face a degenerate face is copied as it is
        EXPECT_EQ(cornerUVs(m, 0)[0].x, 3.0f);
    }
    // The same failure on the other axis: v is flat at 1.5 while u still spans 2 ... 4, so the
    // message names v.
    Mesh flatV = twoSquares();
    for (Vector2f& uv : flatV.uvSets[1])
        uv.y = 1.5f;
    std::wstring message;
    EXPECT_FALSE(util::mesh::normalizeUVs(flatV, 1, 0, 1, &message));
    EXPECT_EQ(message, L"Cannot normalize UVs, delta v is too small: 0.000000");
    EXPECT_FALSE(util::mesh::normalizeUVs(flatV, 1, 0, 1)); // no message string
}

TEST(MeshUVsTest, HoleFollowsItsFace) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                     {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    // A group in the hole table is the outer face, then its holes, then the end marker: face 1 is
    // a hole of face 0.
    Mesh m("holed", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7})}, {0, 1, util::HOLE_GROUP_END});
    m.uvSets[1] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}};
    m.faces[0].uvIndices[1] = {0, 1, 2, 3};
    m.faces[1].uvIndices[1] = {4, 5, 6, 7};
    // Per face, the hole is normalised over the bounds of its outer face.
    EXPECT_TRUE(util::mesh::normalizeUVs(m, 1, 0, 0));
    // The outer face spans 0 ... 4, so the hole's 1 and 3 become 0.25 and 0.75; over its own
    // bounds they would have become 0 and 1.
    EXPECT_EQ(cornerUVs(m, 1), (std::vector<Vector2f>{{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}}));
    EXPECT_EQ(cornerUVs(m, 0)[2], (Vector2f{1, 1}));
}

TEST(MeshUVsTest, ProjectTranslateScaleDelete) {
    Mesh m = twoSquares();
    // Lifting one shared vertex makes z matter: (1, 1, 0.5) projects to (0.5, 1), while the
    // vertices left at z = 0 simply give their x and y.
    m.vertices[2].z = 0.5f;
    util::mesh::projectUVs(m, 3, util::Matrixf::identity());
    // Projection writes one coordinate per corner, so two faces of four corners make eight
    // although they share two vertices.
    ASSERT_EQ(m.uvSets[3].size(), 8u);
    EXPECT_EQ(m.faces[1].uvIndices[3], (std::vector<std::uint32_t>{4, 5, 6, 7}));
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t k = 0; k < 4; ++k) {
            const Vector3f& p = m.vertices[m.faces[f].indices[k]];
            EXPECT_EQ(m.uvSets[3][m.faces[f].uvIndices[3][k]], (Vector2f{p.x - p.z, p.y}));
        }
    }
    util::Matrixf shift = util::Matrixf::identity();
    shift[12] = 10; // x + 10
    shift[14] = 1;  // z + 1
    util::mesh::projectUVs(m, 3, shift);
    // The matrix is applied before the projection: vertex (0, 0, 0) moves to (10, 0, 1), and u =
    // 10 - 1 = 9. The earlier contents of the set are replaced.
    EXPECT_EQ(m.uvSets[3][0], (Vector2f{9, 0}));

    // Each step works on the result of the one before: (9, 0) moved by (1, -1) is (10, -1), and
    // scaled by (0.5, 2) it is (5, -2).
    util::mesh::translateUVs(m, 3, 1, -1);
    EXPECT_EQ(m.uvSets[3][0], (Vector2f{10, -1}));
    util::mesh::scaleUVs(m, 3, 0.5f, 2);
    EXPECT_EQ(m.uvSets[3][0], (Vector2f{5, -2}));
    util::mesh::deleteUVs(m, 3);
    EXPECT_TRUE(m.uvSets[3].empty());
    EXPECT_TRUE(m.faces[0].uvIndices[3].empty());
    // Deleting set 3 leaves the other set alone.
    EXPECT_EQ(m.uvSets[1].size(), 6u);
}
