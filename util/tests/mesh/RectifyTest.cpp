// Rectification: nearly axis-parallel edges snapped onto the axes of the dominant plane.

#include "util/mesh/Rectify.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using util::Mesh;
using util::Vector3f;

// One face through the plan points (x, z), lifted by height(x, z), wound with the normal up.
Mesh plan(const std::vector<std::array<float, 2>>& points, const std::function<float(float, float)>& height) {
    std::vector<Vector3f> v;
    std::vector<std::uint32_t> face;
    for (const auto& p : points) {
        face.insert(face.begin(), static_cast<std::uint32_t>(v.size()));
        v.push_back(Vector3f{p[0], height(p[0], p[1]), p[1]});
    }
    Mesh mesh("plan", v, {Mesh::Polygon(face)});
    util::mesh::updateFaceNormals(mesh);
    return mesh;
}

float flat(float, float) {
    return 3.0f;
}

// The plane y = -0.4 x - 0.3 z + 2.
float tilted(float x, float z) {
    return -0.4f * x - 0.3f * z + 2.0f;
}

// Degrees by which edge i (from corner i to i + 1 of the face) misses the nearest plan axis.
double offAxis(const Mesh& mesh, std::size_t i) {
    const auto& f = mesh.faces.front().indices;
    const Vector3f& a = mesh.vertices[f[i]];
    const Vector3f& b = mesh.vertices[f[(i + 1) % f.size()]];
    const double angle = std::atan2(std::fabs(b.z - a.z), std::fabs(b.x - a.x)) * 57.29577951308232;
    return std::min(angle, 90.0 - angle);
}

// Walls 3 to 5 degrees off the axes.
const std::vector<std::array<float, 2>> SKEWED{{0, 0}, {10, 0.87f}, {9.6f, 8.0f}, {0.5f, 7.5f}};

} // namespace

// Walls up to 5 degrees off become axis-parallel, on a horizontal and on a tilted plan; every
// vertex stays in the plane.
TEST(Rectify, SnapsNearlyParallelWallsAndKeepsThePlane) {
    for (const auto& height : {std::function<float(float, float)>(flat), std::function<float(float, float)>(tilted)}) {
        Mesh mesh = plan(SKEWED, height);
        util::mesh::rectify(mesh, 10.0f);
        const auto& f = mesh.faces.front().indices;
        ASSERT_EQ(f.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector3f& a = mesh.vertices[f[i]];
            const Vector3f& b = mesh.vertices[f[(i + 1) % 4]];
            EXPECT_TRUE(std::fabs(a.x - b.x) < 1e-5f || std::fabs(a.z - b.z) < 1e-5f) << i;
            EXPECT_NEAR(a.y, height(a.x, a.z), 1e-4f) << i;
        }
        // Each wall lands on the length-weighted mean of its ends.
        for (std::size_t v = 0; v < 4; ++v) {
            const Vector3f& p = mesh.vertices[v];
            EXPECT_NEAR(p.x, v == 0 || v == 3 ? 0.25f : 9.8f, 1e-4f);
            EXPECT_NEAR(p.z, v < 2 ? 0.435f : 7.75f, 1e-4f);
        }
    }
}

// A 30 degree wall is left as it is while its neighbours snap; 60 degrees act as 45.
TEST(Rectify, LeavesSteepWallsAndCapsTheAngle) {
    const std::vector<std::array<float, 2>> points{{0, 0}, {10, 0.3f}, {10.2f, 6}, {3.27f, 10}};
    Mesh mesh = plan(points, flat);
    util::mesh::rectify(mesh, 10.0f);
    // Corners were reversed into the face: edge 0 runs from the last point back to the third.
    double worst = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        worst = std::max(worst, offAxis(mesh, i));
    EXPECT_NEAR(worst, 30.0, 2.0);

    const std::vector<std::array<float, 2>> wide{{0, 0}, {10, 4}, {8, 12}, {-1, 9}};
    Mesh at45 = plan(wide, flat), at60 = plan(wide, flat), at10 = plan(wide, flat);
    util::mesh::rectify(at45, 45.0f);
    util::mesh::rectify(at60, 60.0f);
    util::mesh::rectify(at10, 10.0f);
    for (std::size_t v = 0; v < at45.vertices.size(); ++v) {
        EXPECT_EQ(at45.vertices[v].x, at60.vertices[v].x);
        EXPECT_EQ(at45.vertices[v].z, at60.vertices[v].z);
    }
    EXPECT_NE(at45.vertices[1].z, at10.vertices[1].z);
}

// Angles not above 0 and meshes without faces change nothing.
TEST(Rectify, NothingForNoAngleOrNoFaces) {
    for (const float angle : {0.0f, -5.0f, std::nanf("")}) {
        Mesh mesh = plan(SKEWED, flat);
        const std::vector<Vector3f> before = mesh.vertices;
        util::mesh::rectify(mesh, angle);
        for (std::size_t v = 0; v < before.size(); ++v)
            EXPECT_EQ(mesh.vertices[v].x, before[v].x);
    }
    Mesh empty("empty");
    util::mesh::rectify(empty, 10.0f);
    EXPECT_TRUE(empty.faces.empty());
}

// A lot with a courtyard: both rings snap and the hole stays a hole inside its face.
TEST(Rectify, SnapsHolesWithTheirFace) {
    std::vector<Vector3f> v{{0, 0, 0}, {0, 0, 10},   {10, 0, 10.3f}, {10.2f, 0, 0},
                            {3, 0, 3}, {7, 0, 3.2f}, {7, 0, 7},      {3.1f, 0, 7}};
    Mesh mesh("lot", v, {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7})}, {0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(mesh);
    util::mesh::rectify(mesh, 10.0f);
    ASSERT_EQ(mesh.faces.size(), 2u);
    EXPECT_TRUE(mesh.isHoleFace(1));
    for (const auto& face : mesh.faces) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector3f& a = mesh.vertices[face.indices[i]];
            const Vector3f& b = mesh.vertices[face.indices[(i + 1) % 4]];
            EXPECT_TRUE(std::fabs(a.x - b.x) < 1e-5f || std::fabs(a.z - b.z) < 1e-5f);
            EXPECT_EQ(a.y, 0.0f);
        }
    }
    EXPECT_NEAR(mesh.getArea(), 10.1 * 10.15 - 3.95 * 3.9, 1e-3);
}
