/*
 * Checks the generated disk, quad, cylinder, cone, sphere and donut meshes against hand-computed
 * counts, indices, UVs and volumes. Shared helpers test three geometric properties: closed and
 * consistently wound surfaces, vertices inside a bounding box, and vectors equal within a small
 * tolerance. The exact index checks pin the order of vertices and faces, so reordering a
 * generator's output fails here even if the shape stays the same.
 */
#include "SolidMeshes.h"

#include "util/polygon/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

namespace {

using meshtest::signedVolume;
using util::Mesh;
using util::Vector3f;

constexpr float EPS = 1e-6f;

void expectNear(const Vector3f& actual, const Vector3f& expected) {
    EXPECT_NEAR(actual.x, expected.x, EPS);
    EXPECT_NEAR(actual.y, expected.y, EPS);
    EXPECT_NEAR(actual.z, expected.z, EPS);
}

// Every directed edge appears once and its reverse once.
void expectClosedAndConsistent(const Mesh& mesh) {
    // A flipped face would use a shared edge in the same direction as its neighbour, giving a
    // count of 2, and an open border would lack the reverse edge. Hole faces are counted like the
    // others, so they must be wound against the face they cut.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (const Mesh::Polygon& f : mesh.faces) {
        for (std::size_t k = 0; k < f.indices.size(); ++k)
            ++directed[{f.indices[k], f.indices[(k + 1) % f.indices.size()]}];
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
}

// Tests only the upper bound on the extent: a mesh smaller than the box passes too.
void expectInsideBox(const Mesh& mesh, const Vector3f& lo, const Vector3f& hi) {
    for (const Vector3f& v : mesh.vertices) {
        EXPECT_GE(v.x, lo.x - EPS);
        EXPECT_GE(v.y, lo.y - EPS);
        EXPECT_GE(v.z, lo.z - EPS);
        EXPECT_LE(v.x, hi.x + EPS);
        EXPECT_LE(v.y, hi.y + EPS);
        EXPECT_LE(v.z, hi.z + EPS);
    }
}

TEST(PrimitiveMeshTest, DiskBelowThreeSidesIsTheTriangleAndFourSidesTheTurnedSquare) {
    // Side counts 0, 1 and 2 are raised to 3. The corners lie on a circle of radius 0.5: 0.4330127
    // is 0.5 * cos(30 degrees) and 0.25 is 0.5 * sin(30 degrees).
    for (std::uint64_t sides : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(sides);
        const util::DiskMesh disk("d", sides);
        ASSERT_EQ(disk.vertices.size(), 3u);
        expectNear(disk.vertices[0], {-0.4330127f, 0, 0.25f});
        expectNear(disk.vertices[1], {0.4330127f, 0, 0.25f});
        expectNear(disk.vertices[2], {0, 0, -0.5f});
    }
    const util::DiskMesh square("d", 4);
    ASSERT_EQ(square.vertices.size(), 4u);
    // 0.3535534 is 0.5 / sqrt(2), so the four corners lie on the diagonals and the sides run
    // parallel to x and z.
    for (const Vector3f& v : square.vertices) {
        EXPECT_NEAR(std::fabs(v.x), 0.3535534f, EPS);
        EXPECT_NEAR(v.y, 0.0f, EPS);
        EXPECT_NEAR(std::fabs(v.z), 0.3535534f, EPS);
    }
}

TEST(PrimitiveMeshTest, QuadAndDiskFaceUpWithoutVertexNormals) {
    const util::QuadMesh quad("q");
    const util::DiskMesh disk("d", 7);
    for (const Mesh* mesh : {static_cast<const Mesh*>(&quad), static_cast<const Mesh*>(&disk)}) {
        ASSERT_EQ(mesh->faces.size(), 1u);
        EXPECT_EQ(mesh->faces[0].normal, (Vector3f{0, 1, 0}));
        EXPECT_TRUE(mesh->normals.empty());
        EXPECT_TRUE(mesh->faces[0].normalIndices.empty());
        // u = x + 0.5, v = 0.5 - z
        for (std::size_t k = 0; k < mesh->vertices.size(); ++k) {
            const auto uv = mesh->uvSets[0][mesh->faces[0].uvIndices[0][k]];
            EXPECT_NEAR(uv.x, mesh->vertices[mesh->faces[0].indices[k]].x + 0.5f, EPS);
            EXPECT_NEAR(uv.y, 0.5f - mesh->vertices[mesh->faces[0].indices[k]].z, EPS);
        }
    }
    EXPECT_EQ(quad.name, "q");
}

TEST(PrimitiveMeshTest, CylinderCountsAndCapUVs) {
    // With n sides there are 2n vertices and n + 2 faces, the caps being faces 0 and 1. The bottom
    // of the four-sided cylinder uses UVs 0 to 3, that of the three-sided one UVs 3 to 5.
    const util::CylinderMesh four("c", 4);
    EXPECT_EQ(four.vertices.size(), 8u);
    EXPECT_EQ(four.faces.size(), 6u);
    EXPECT_EQ(four.uvSets[0].size(), 14u);
    EXPECT_EQ(four.faces[1].indices, (std::vector<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(four.faces[1].uvIndices[0], (std::vector<std::uint32_t>{3, 0, 1, 2}));

    const util::CylinderMesh three("c", 3);
    EXPECT_EQ(three.vertices.size(), 6u);
    EXPECT_EQ(three.faces.size(), 5u);
    EXPECT_EQ(three.uvSets[0].size(), 14u);
    EXPECT_EQ(three.faces[1].uvIndices[0], (std::vector<std::uint32_t>{3, 4, 5}));

    // Both cap mappings give a bottom corner (0.5 + x, 0.5 + z).
    for (const util::CylinderMesh* c : {&four, &three}) {
        const Mesh::Polygon& bottom = c->faces[1];
        for (std::size_t k = 0; k < bottom.indices.size(); ++k) {
            const Vector3f& v = c->vertices[bottom.indices[k]];
            const auto uv = c->uvSets[0][bottom.uvIndices[0][k]];
            EXPECT_NEAR(uv.x, 0.5f + v.x, 1e-5f);
            EXPECT_NEAR(uv.y, 0.5f + v.z, 1e-5f);
        }
    }
}

TEST(PrimitiveMeshTest, SphereCountsAndFaceSwap) {
    // Five quads around and two bands give two poles and one ring: 2 + 5 * (2 - 1) = 7 vertices
    // and 5 * 2 = 10 faces. The ring sits at y = 0.5 because the sphere stands on y = 0.
    const util::SphereMesh two("s", {5, 2});
    EXPECT_EQ(two.vertices.size(), 7u);
    EXPECT_EQ(two.faces.size(), 10u);
    EXPECT_EQ(two.faces[0].indices, (std::vector<std::uint32_t>{2, 1, 0}));
    for (std::size_t v = 1; v <= 5; ++v)
        EXPECT_NEAR(two.vertices[v].y, 0.5f, EPS);

    const util::SphereMesh sphere("s", {16, 16});
    // 2 + 16 * 15 = 242 vertices and 16 * 16 = 256 faces.
    EXPECT_EQ(sphere.vertices.size(), 242u);
    EXPECT_EQ(sphere.faces.size(), 256u);
    EXPECT_EQ(sphere.uvSets[0].size(), 287u);
    // Former face 112: band k = 6, quad 0, between rings 7 and 8.
    const std::uint32_t L = 1 + 6 * 16;
    // Vertex 0 is a pole and six rings of 16 come before ring 7, so L is 97 and U is 113. Face 0
    // and face 112 have changed places, which puts the pole triangle {2, 1, 0} at 112.
    const std::uint32_t U = L + 16;
    EXPECT_EQ(sphere.faces[0].indices, (std::vector<std::uint32_t>{U + 1, U, L, L + 1}));
    EXPECT_EQ(sphere.faces[112].indices, (std::vector<std::uint32_t>{2, 1, 0}));

    // Sizes of 0 are raised to 3 around and 2 bands: 2 + 3 = 5 vertices and 3 * 2 = 6 faces.
    const util::SphereMesh raised("s", {0, 0});
    EXPECT_EQ(raised.vertices.size(), 5u);
    EXPECT_EQ(raised.faces.size(), 6u);
}

TEST(PrimitiveMeshTest, DonutHolesAndOrientation) {
    // The name has to be set before the donut is constructed, since the constructor takes no name.
    // It is shared state and stays set after this test.
    util::DonutMesh::sharedName() = "builtin:donut";
    const util::DonutMesh donut;
    EXPECT_EQ(donut.name, "builtin:donut");
    // Face 0 has hole 6 and face 1 has hole 7; each hole's normal points against its outer face,
    // as the checks of faces 0 and 6 show.
    EXPECT_EQ(donut.holes, (std::vector<std::uint32_t>{0, 6, util::HOLE_GROUP_END, 1, 7, util::HOLE_GROUP_END}));
    expectNear(donut.faces[0].normal, {0, -1, 0});
    expectNear(donut.faces[6].normal, {0, 1, 0});
    EXPECT_TRUE(donut.normals.empty());
    EXPECT_TRUE(donut.uvSets[0].empty());
}

TEST(PrimitiveMeshTest, ClosedPrimitivesAreWatertightOutwardAndInTheirBox) {
    constexpr double PI = 3.14159265358979323846;
    for (std::uint64_t n : {3u, 4u, 5u, 16u}) {
        SCOPED_TRACE(n);
        const util::CylinderMesh cylinder("c", n);
        const util::ConeMesh cone("c", n);
        // Area of a regular n-gon of radius 0.5, times height 1: n / 2 * 0.25 * sin(2 pi / n). For
        // n = 4 that is 0.5, and the cone holds a third of it.
        const double prism = n / 8.0 * std::sin(2 * PI / n);
        expectClosedAndConsistent(cylinder);
        expectClosedAndConsistent(cone);
        EXPECT_NEAR(signedVolume(cylinder), prism, 1e-5);
        EXPECT_NEAR(signedVolume(cone), prism / 3, 1e-5);
        expectInsideBox(cylinder, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
        expectInsideBox(cone, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    }
    for (auto nm : {std::pair<std::uint64_t, std::uint64_t>{3, 2}, {8, 5}, {64, 64}}) {
        const util::SphereMesh sphere("s", nm);
        expectClosedAndConsistent(sphere);
        EXPECT_GT(signedVolume(sphere), 0);
        expectInsideBox(sphere, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    }
    // A sphere of radius 0.5 has the volume pi / 6; the faceted one may differ by 1 percent. The
    // positive sign also proves that faces point outward.
    EXPECT_NEAR(signedVolume(util::SphereMesh("s", {64, 64})), PI / 6, PI / 6 * 0.01);
    const util::DonutMesh donut;
    expectClosedAndConsistent(donut);
    EXPECT_NEAR(signedVolume(donut), 0.75, 1e-6);
    expectInsideBox(donut, {0, 0, 0}, {1, 1, 1});
}

TEST(PrimitiveMeshTest, SidesBlendOnlyBelowTheCreaseAngle) {
    // Distinct normals a side face uses.
    auto sideNormals = [](const Mesh& mesh, std::size_t face) {
        std::vector<Vector3f> out;
        for (std::uint32_t k : mesh.faces[face].normalIndices)
            out.push_back(mesh.normals[k]);
        return out;
    };
    // Neighbouring sides turn by 360 / 5 = 72 degrees here and by 60 degrees with six sides, so
    // the crease angle is bracketed between the two. Face 2 is the first side.
    const util::CylinderMesh five("c", 5);
    for (const Vector3f& n : sideNormals(five, 2))
        expectNear(n, five.faces[2].normal);
    const util::CylinderMesh six("c", 6);
    const std::vector<Vector3f> smooth = sideNormals(six, 2);
    // The cross product in the x-z plane is the sine of the angle between corner and face normal
    // when both are horizontal unit vectors. It is near 0 for a flat side and must exceed 0.1 for
    // a blended one.
    EXPECT_GT(std::fabs(smooth[0].x * six.faces[2].normal.z - smooth[0].z * six.faces[2].normal.x), 0.1f);
    for (const util::CylinderMesh* c : {&five, &six}) {
        // Caps meet the sides at 90 degrees and so keep their own normal with either side count.
        for (std::size_t cap : {0u, 1u}) {
            for (const Vector3f& n : sideNormals(*c, cap))
                expectNear(n, c->faces[cap].normal);
        }
    }
}

} // namespace
