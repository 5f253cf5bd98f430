/*
 * Checks how vertex normals are derived from face normals: split or smoothed by a crease angle,
 * filled in where missing, or averaged per vertex. The meshes are small enough to work out each
 * expected normal by hand. Face normals are set or computed before the vertex normals, because the
 * results are built from them. The averaging test first collects which primitives use each vertex
 * and then passes those lists on.
 */
#include "util/BasicCubeMesh.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using util::Mesh;
using util::Vector3f;

Mesh cube() {
    Mesh mesh("cube", util::BasicCubeMesh::unitCubeVertices(), util::BasicCubeMesh::unitCubeFaces());
    util::mesh::updateFaceNormals(mesh);
    return mesh;
}

TEST(MeshNormalsTest, CubeCreaseAngles) {
    Mesh flat = cube();
    // Neighbouring cube faces meet at 90 degrees, more than the 30 allowed, so nothing is smoothed
    // and the six faces share no normal.
    util::mesh::softenNormals(flat, 30);
    ASSERT_EQ(flat.normals.size(), 6u);
    for (const Mesh::Polygon& f : flat.faces) {
        for (std::uint32_t k : f.normalIndices)
            EXPECT_EQ(flat.normals[k], f.normal);
    }

    // An edge whose angle equals the limit stays sharp: 90 still gives six normals, not eight.
    Mesh right = cube();
    util::mesh::softenNormals(right, 90);
    EXPECT_EQ(right.normals.size(), 6u);

    Mesh soft = cube();
    util::mesh::softenNormals(soft, 180);
    ASSERT_EQ(soft.normals.size(), 8u);
    // Each corner averages three perpendicular unit normals, for example (1, 1, 1) / sqrt(3), so
    // each component is about 0.577 with the sign of its side.
    const float third = 1.0f / std::sqrt(3.0f);
    for (std::size_t v = 0; v < 8; ++v) {
        const Vector3f& n = soft.normals[v];
        const Vector3f& p = soft.vertices[v];
        EXPECT_NEAR(n.x, p.x > 0.5f ? third : -third, 1e-6f);
        EXPECT_NEAR(n.y, p.y > 0.5f ? third : -third, 1e-6f);
        EXPECT_NEAR(n.z, p.z > 0.5f ? third : -third, 1e-6f);
    }
    // With everything smooth there is one normal per vertex, stored in vertex order, so normal and
    // vertex indices coincide.
    for (const Mesh::Polygon& f : soft.faces)
        EXPECT_EQ(f.normalIndices, f.indices);

    // A zero or negative angle removes the normals the mesh already had, along with the indices
    // that refer to them.
    for (double angle : {0.0, -1.0}) {
        Mesh cleared = soft;
        util::mesh::softenNormals(cleared, angle);
        EXPECT_TRUE(cleared.normals.empty());
        for (const Mesh::Polygon& f : cleared.faces)
            EXPECT_TRUE(f.normalIndices.empty());
    }
}

// A square with a square hole sharing a corner column: the hole counts with its normal negated.
TEST(MeshNormalsTest, HoleContributesItsNegatedNormal) {
    const std::vector<Vector3f> vertices = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4},
                                            {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}};
    std::vector<Mesh::Polygon> faces = {Mesh::Polygon({3, 2, 1, 0}), Mesh::Polygon({4, 5, 6, 7})};
    // The hole list holds face indices: face 0 is the outline, face 1 its hole, and the end marker
    // closes the group.
    Mesh mesh("holed", vertices, faces, {0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(mesh);
    ASSERT_EQ(mesh.faces[1].normal, (Vector3f{0, -1, 0}));
    for (double angle : {30.0, 180.0}) {
        Mesh m = mesh;
        util::mesh::softenNormals(m, angle);
        for (const Mesh::Polygon& f : m.faces) {
            for (std::uint32_t k : f.normalIndices)
                EXPECT_EQ(m.normals[k], (Vector3f{0, 1, 0})) << angle;
        }
    }
    // Filling adds one entry per face without merging equal ones, so two identical normals are
    // expected. The hole's is negated here too.
    Mesh filled = mesh;
    util::mesh::fillMissingNormals(filled);
    EXPECT_EQ(filled.normals, (std::vector<Vector3f>{{0, 1, 0}, {0, 1, 0}}));
}

TEST(MeshNormalsTest, FillMissingNormalsKeepsExistingIndicesAndFillsPrimitives) {
    Mesh indexed = cube();
    util::mesh::softenNormals(indexed, 180);
    // Each face already has normal indices after smoothing, so filling must leave both the array
    // and the indices alone.
    const Mesh before = indexed;
    util::mesh::fillMissingNormals(indexed);
    EXPECT_EQ(indexed.normals, before.normals);
    for (std::size_t f = 0; f < 6; ++f)
        EXPECT_EQ(indexed.faces[f].normalIndices, before.faces[f].normalIndices);

    // Only vertex 0 is used by a point, so one normal is added for that point and none for vertex
    // 1.
    Mesh points("p", {{0, 0, 0}, {1, 0, 0}}, {}, {Mesh::Polygon(0, Vector3f{0, 0, 1})}, util::Material());
    util::mesh::fillMissingNormals(points);
    ASSERT_EQ(points.normals.size(), 1u);
    EXPECT_EQ(points.normals[0], (Vector3f{0, 0, 1}));
    EXPECT_EQ(points.points[0].normalIndices, (std::vector<std::uint32_t>{0}));
}

TEST(MeshNormalsTest, VertexPrimitivesAndAverages) {
    // Two faces at a right angle sharing the edge 1-2, a vertex 6 nobody uses, a face normal of
    // length 2 that a single owner keeps.
    Mesh mesh("m", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {5, 5, 5}},
              {Mesh::Polygon({3, 2, 1, 0}), Mesh::Polygon({1, 2, 5, 4})});
    mesh.faces[0].normal = Vector3f{0, 2, 0};
    mesh.faces[1].normal = Vector3f{1, 0, 0};
    const Mesh::HoleMap noHoles(mesh.holes);
    std::vector<std::vector<std::int32_t>> lists;
    // The selection is per vertex. Vertex 2 is switched off, so its list stays empty although both
    // faces use it.
    std::vector<bool> selection = {true, true, false, true, true, true, true};
    util::mesh::getVertexPrimitives(mesh, lists, &noHoles, &selection);
    EXPECT_EQ(lists[1], (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(lists[2].empty());
    util::mesh::getVertexPrimitives(mesh, lists, nullptr, nullptr);
    std::vector<Vector3f> normals;
    util::mesh::averageFaceNormals(mesh, noHoles, lists, normals);
    ASSERT_EQ(normals.size(), 7u);
    // Vertex 0 belongs to face 0 alone, so that normal is copied with its length of 2. Vertex 6
    // has no owner and gets the fallback (0, 1, 0).
    EXPECT_EQ(normals[0], (Vector3f{0, 2, 0}));
    EXPECT_EQ(normals[6], (Vector3f{0, 1, 0}));
    // Normals are summed as stored, so the longer one weighs more: (0, 2, 0) + (1, 0, 0) = (1, 2,
    // 0), which is divided by its length sqrt(5).
    const float h = 1 / std::sqrt(5.0f);
    EXPECT_NEAR(normals[1].x, h, 1e-6f);
    EXPECT_NEAR(normals[1].y, 2 * h, 1e-6f);

    // Once the mesh has points, the lists refer to them instead of the faces: vertex 6 takes the
    // point's normal and vertex 1, used by no point, drops to the fallback.
    mesh.points = {Mesh::Polygon(6, Vector3f{0, 0, -1})};
    util::mesh::getVertexPrimitives(mesh, lists, nullptr, nullptr);
    util::mesh::averageFaceNormals(mesh, noHoles, lists, normals);
    EXPECT_EQ(normals[6], (Vector3f{0, 0, -1}));
    EXPECT_EQ(normals[1], (Vector3f{0, 1, 0}));
}

} // namespace
