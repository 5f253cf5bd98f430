#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/mesh/ClipFaceByPlane.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;

// The square (0, 0) ... (2, 2) facing +z, with a vertex normal and a UV coordinate per corner.
Mesh square(Indices order = {0, 1, 2, 3}) {
    const std::vector<Vector3f> v{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    Mesh m("sq", v, {Mesh::Polygon(order)});
    m.normals = {{0, 0, 1}, {1, 0, 1}, {1, 0, 1}, {0, 0, 1}};
    m.faces[0].normalIndices = order;
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].uvIndices[0] = order;
    util::mesh::updateFaceNormals(m);
    return m;
}

// A one-face mesh holding the plane's polygon: normal n through p.
Mesh planeMesh(const Vector3f& n, const Vector3f& p) {
    Mesh m("plane", {p, {p.x + 1, p.y, p.z}, {p.x, p.y + 1, p.z}}, {Mesh::Polygon({0, 1, 2})});
    m.faces[0].normal = n;
    return m;
}

TEST(ClipFaceByPlane, CentreCutInterpolatesNormalsAndUVs) {
    Mesh m = square();
    const Mesh plane = planeMesh({1, 0, 0}, {1, 0, 0});
    util::mesh::splitByFacePlane(m, 0, plane, plane.faces[0], false);
    const Mesh::Polygon& f = m.faces[0];
    ASSERT_EQ(f.indices, (Indices{4, 1, 2, 5}));
    EXPECT_EQ(m.vertices[4], (Vector3f{1, 0, 0}));
    EXPECT_EQ(m.vertices[5], (Vector3f{1, 2, 0}));
    EXPECT_NEAR(m.getArea(), 2.0, 1e-9);
    // Halfway along the cut edges: the average of the two ends.
    ASSERT_EQ(f.normalIndices.size(), 4u);
    const Vector3f n = m.normals[f.normalIndices[0]];
    const float s = 1.0f / std::sqrt(0.5f * 0.5f + 1.0f);
    EXPECT_NEAR(n.x, 0.5f * s, 1e-6f);
    EXPECT_NEAR(n.z, s, 1e-6f);
    const Vector2f uv = m.uvSets[0][f.uvIndices[0][3]];
    EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
    EXPECT_NEAR(uv.y, 1.0f, 1e-6f);
    meshtest::expectValidMesh(m, "centre");

    // With flip the other half stays.
    Mesh other = square();
    util::mesh::splitByFacePlane(other, 0, plane, plane.faces[0], true);
    EXPECT_EQ(other.faces[0].indices, (Indices{0, 4, 5, 3}));
    EXPECT_NEAR(other.getArea(), 2.0, 1e-9);
}

TEST(ClipFaceByPlane, CrossingNearTheKeptEndAddsNoCorner) {
    // The cut line runs from (1.9995, 0) to (1, 2): its crossing of edge 0 lies 5e-4 from the
    // kept corner 1 and is dropped.
    Mesh m = square();
    Vector3f n{2.0f, 0.9995f, 0.0f};
    const float len = std::sqrt(n.x * n.x + n.y * n.y);
    n = Vector3f{n.x / len, n.y / len, 0};
    const float d = -(n.x * 1.9995f);
    const float plane[4] = {n.x, n.y, n.z, d};
    std::vector<float> field;
    util::mesh::getPlaneDistances(m, field, plane, 0.0f);
    ASSERT_GT(field[1], 0.0f);
    Mesh::Polygon scratch;
    EXPECT_TRUE(util::mesh::clipFaceByPlane(m, 0, n, d, field, scratch));
    ASSERT_EQ(m.faces[0].indices.size(), 3u);
    EXPECT_EQ(m.faces[0].indices[0], 1u);
    EXPECT_EQ(m.faces[0].indices[1], 2u);
    EXPECT_NEAR(m.vertices[m.faces[0].indices[2]].x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.getArea(), 1.0, 1e-5);
}

TEST(ClipFaceByPlane, SidesAndDegenerateResults) {
    // In the plane: unchanged, not reported on the plane.
    Mesh flat = square();
    const Mesh inPlane = planeMesh({0, 0, 1}, {0, 0, 0});
    util::mesh::splitByFacePlane(flat, 0, inPlane, inPlane.faces[0], false);
    EXPECT_EQ(flat.faces[0].indices, (Indices{0, 1, 2, 3}));
    std::vector<float> zero(4, 0.0f);
    Mesh::Polygon scratch;
    EXPECT_FALSE(util::mesh::clipFaceByPlane(flat, 0, {0, 0, 1}, 0.0f, zero, scratch));

    // Wholly on the kept side with an edge on the plane: unchanged, reported; wholly on the
    // other side: emptied.
    Mesh kept = square();
    EXPECT_TRUE(util::mesh::clipFaceByPlane(kept, 0, {1, 0, 0}, 0.0f, {0, 2, 2, 0}, scratch));
    EXPECT_EQ(kept.faces[0].indices.size(), 4u);
    Mesh gone = square();
    EXPECT_FALSE(util::mesh::clipFaceByPlane(gone, 0, {1, 0, 0}, -3.0f, {-3, -1, -1, -3}, scratch));
    EXPECT_TRUE(gone.faces[0].isEmpty());

    // The first edge wholly outside: the clipped list starts with its last corner.
    Mesh rotated = square({1, 2, 3, 0});
    const Mesh left = planeMesh({-1, 0, 0}, {1, 0, 0});
    util::mesh::splitByFacePlane(rotated, 0, left, left.faces[0], false);
    const Mesh::Polygon& r = rotated.faces[0];
    ASSERT_EQ(r.indices.size(), 4u);
    EXPECT_EQ(rotated.vertices[r.indices[0]], (Vector3f{1, 0, 0}));
    EXPECT_EQ(rotated.vertices[r.indices[1]], (Vector3f{1, 2, 0}));
    EXPECT_EQ(r.indices[2], 3u);
    EXPECT_EQ(r.indices[3], 0u);
    EXPECT_EQ(r.uvIndices[0][2], 3u);
    EXPECT_NEAR(rotated.getArea(), 2.0, 1e-9);
    meshtest::expectValidMesh(rotated, "rotated");

    // A sliver 5e-4 wide keeps only two corners: left alone in a mesh of two faces, emptied
    // in a mesh of one.
    const std::vector<float> sliver{-1.9995f, 5e-4f, 5e-4f, -1.9995f};
    Mesh two = square();
    two.faces.push_back(two.faces[0]);
    EXPECT_FALSE(util::mesh::clipFaceByPlane(two, 0, {1, 0, 0}, -1.9995f, sliver, scratch));
    EXPECT_EQ(two.faces[0].indices, (Indices{0, 1, 2, 3}));
    Mesh one = square();
    EXPECT_FALSE(util::mesh::clipFaceByPlane(one, 0, {1, 0, 0}, -1.9995f, sliver, scratch));
    EXPECT_TRUE(one.faces[0].isEmpty());
}

} // namespace
