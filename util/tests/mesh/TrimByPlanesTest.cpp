#include "MeshCleanupSupport.h"
#include "MeshTestSupport.h"

#include "util/Mesh.h"
#include "util/TrimPlane.h"
#include "util/mesh/TrimByPlanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using meshtest::face;
using util::Mesh;
using util::TrimPlane;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;
using Group = std::vector<TrimPlane>;

int trim(Mesh& m, const std::vector<Group>& groups) {
    return static_cast<int>(util::mesh::trimByPlanes(m, groups));
}

// A bounded plane through the rectangle of the four corners (normal by their winding).
TrimPlane plane(const std::vector<Vector3f>& corners) {
    return TrimPlane("plane", corners[0], corners[1], corners, Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// x = at with the kept side towards +x (or -x), spanning y over [low, high] and z over [-1, 2].
TrimPlane planeX(float at, bool positive, float low = -1.0f, float high = 2.0f) {
    std::vector<Vector3f> c{{at, low, -1}, {at, high, -1}, {at, high, 2}, {at, low, 2}};
    if (!positive)
        std::reverse(c.begin(), c.end());
    return plane(c);
}

// y = at with the kept side towards +y (or -y), spanning x over [low, high] and z over [-1, 2].
TrimPlane planeY(float at, bool positive, float low = -1.0f, float high = 2.0f) {
    std::vector<Vector3f> c{{low, at, -1}, {low, at, 2}, {high, at, 2}, {high, at, -1}};
    if (!positive)
        std::reverse(c.begin(), c.end());
    return plane(c);
}

// The unit cube with outward faces.
Mesh box() {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<std::vector<std::uint32_t>> quads{{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                        {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<Polygon> faces;
    for (const auto& q : quads)
        faces.push_back(face(v, q));
    return Mesh("box", v, faces);
}

// A flat rectangle in z = 0.
Mesh rectangle(float x0, float y0, float x1, float y1) {
    const std::vector<Vector3f> v{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    return Mesh("rect", v, {face(v, {0, 1, 2, 3})});
}

std::array<float, 6> faceBox(const Mesh& m, const Polygon& f) {
    std::array<float, 6> b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (std::uint32_t i : f.indices) {
        const Vector3f& v = m.vertices[i];
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            b[a] = std::min(b[a], c[a]);
            b[3 + a] = std::max(b[3 + a], c[a]);
        }
    }
    return b;
}

TEST(TrimByPlanesTest, PolygonLineCrossingsAreSignedPositionsAlongTheLine) {
    // The square x = 0.5, y and z in [-1, 2]; lines in its plane.
    const TrimPlane t = planeX(0.5f, true);
    std::vector<float> out{42.0f};
    util::getPolygonLineCrossings(t, t.faces.front(), Vector3f{0.5f, 0.5f, 0.5f}, Vector3f{0, 0, 1}, out);
    std::sort(out.begin(), out.end());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], -1.5f, 1e-5f);
    EXPECT_NEAR(out[1], 1.5f, 1e-5f);

    // Through a corner: the edge starting there counts it, the edge ending there does not.
    util::getPolygonLineCrossings(t, t.faces.front(), Vector3f{0.5f, -1.0f, -1.0f},
                                  Vector3f{0, 0.70710678f, 0.70710678f}, out);
    std::sort(out.begin(), out.end());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], 4.2426405f, 1e-4f);

    // A line beside the polygon meets no edge within it.
    util::getPolygonLineCrossings(t, t.faces.front(), Vector3f{0.5f, 5.0f, 0.0f}, Vector3f{0, 0, 1}, out);
    EXPECT_TRUE(out.empty());
}

TEST(TrimByPlanesTest, BoxByOneVerticalPlaneThroughItsMiddle) {
    Mesh m = box();
    const std::vector<Group> groups{{planeX(0.5f, true)}};
    EXPECT_EQ(trim(m, groups), 2);
    meshtest::expectValidMesh(m, "box");
    // The four crossed faces keep their halves with x >= 0.5; the face x = 1 stays whole; the face
    // x = 0 is parallel to the plane, so its ray finds no line to meet and it is kept.
    ASSERT_EQ(m.faces.size(), 6u);
    int halves = 0, atZero = 0, atOne = 0;
    for (const Polygon& f : m.faces) {
        const auto b = faceBox(m, f);
        if (b[3] < 1e-6f) {
            ++atZero;
        } else if (b[0] > 1.0f - 1e-6f) {
            ++atOne;
        } else {
            EXPECT_NEAR(b[0], 0.5f, 1e-5f);
            EXPECT_NEAR(b[3], 1.0f, 1e-5f);
            ++halves;
        }
    }
    EXPECT_EQ(halves, 4);
    EXPECT_EQ(atZero, 1);
    EXPECT_EQ(atOne, 1);
    EXPECT_NEAR(m.getArea(), 4.0, 1e-5);
}

TEST(TrimByPlanesTest, FaceResults) {
    struct Case {
        std::string name;
        Mesh mesh;
        Group group;
        int result;
        double area;
    };
    std::vector<Case> cases;
    cases.push_back({"wholly on the kept side", rectangle(0.6f, 0, 1, 1), {planeX(0.5f, true)}, 0, 0.4});
    cases.push_back({"wholly behind the nearest plane", rectangle(0, 0, 0.4f, 1), {planeX(0.5f, true)}, 1, 0.0});
    // The plane is bounded to y in [5, 6]: the ray meets its line outside the polygon.
    cases.push_back({"ray misses the bounded polygon", rectangle(0, 0, 0.4f, 1), {planeX(0.5f, true, 5, 6)}, 0, 0.4});
    cases.push_back({"crossed", rectangle(0, 0, 1, 1), {planeX(0.5f, true)}, 2, 0.5});
    cases.push_back({"crossed, other side kept", rectangle(0, 0, 1, 1), {planeX(0.25f, false)}, 2, 0.25});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> caches(c.group.size());
        Mesh single = c.mesh;
        const int faceResult = static_cast<int>(util::mesh::trimFace(single, 0, c.group, caches));
        EXPECT_EQ(faceResult, c.result);
        if (c.result == 0) {
            EXPECT_EQ(single.faces[0].indices, c.mesh.faces[0].indices);
        }
        if (c.result == 1) {
            EXPECT_TRUE(single.faces[0].isEmpty());
        }

        EXPECT_EQ(trim(c.mesh, {c.group}), c.result);
        EXPECT_NEAR(c.mesh.getArea(), c.area, 1e-5);
        if (c.result == 1) {
            EXPECT_TRUE(c.mesh.faces.empty());
        }
        meshtest::expectValidMesh(c.mesh, c.name);
    }
}

TEST(TrimByPlanesTest, GroupResultsCombineInOrder) {
    const Group half{planeX(0.5f, true)};
    const Group nothingLeft{planeX(2.0f, true)};
    const Group untouched{planeX(-1.0f, true)};
    struct Case {
        std::string name;
        std::vector<Group> groups;
        int result;
    };
    const std::vector<Case> cases{
        {"cut, then removed: stays cut", {half, nothingLeft}, 2},
        {"cut, then untouched", {half, untouched}, 2},
        {"removed, then untouched", {nothingLeft, untouched}, 1},
        {"untouched, then removed", {untouched, nothingLeft}, 1},
        {"untouched twice", {untouched, untouched}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = rectangle(0, 0, 1, 1);
        EXPECT_EQ(trim(m, c.groups), c.result);
        meshtest::expectValidMesh(m, c.name);
    }
}

TEST(TrimByPlanesTest, WithoutGroupsOnlyUnusedVerticesGo) {
    Mesh m = rectangle(0, 0, 1, 1);
    m.vertices.push_back(Vector3f{5, 5, 5});
    EXPECT_EQ(trim(m, {}), 0);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.faces.size(), 1u);

    Mesh empty("empty");
    EXPECT_EQ(trim(empty, {{planeX(0.5f, true)}}), 1);
}

TEST(TrimByPlanesTest, HoleStaysWithTheArmTipThatHoldsIt) {
    // An L: arms [1, 3] x [0, 1] and [0, 1] x [1, 3]; a hole in the first arm.
    const std::vector<Vector3f> v{{0, 0, 0}, {3, 0, 0},     {3, 1, 0},     {1, 1, 0},        {1, 3, 0},
                                  {0, 3, 0}, {2, 0.25f, 0}, {2, 0.75f, 0}, {2.5f, 0.75f, 0}, {2.5f, 0.25f, 0}};
    Mesh m("L", v, {face(v, {0, 1, 2, 3, 4, 5}), face(v, {6, 7, 8, 9})}, std::vector<std::uint32_t>{0, 1, 0xFFFFFFFFu});
    // The corner square [0, 1]^2 lies behind two bounded planes; the ray of each tip misses them.
    const Group group{planeX(1.0f, true, -1.0f, 1.5f), planeY(1.0f, true, -1.0f, 1.5f)};
    ASSERT_EQ(trim(m, {group}), 2);
    meshtest::expectValidMesh(m, "L");
    EXPECT_NEAR(m.getArea(), 4.0 - 0.25, 1e-5);
    ASSERT_EQ(m.holes.size(), 3u);
    const auto outer = faceBox(m, m.faces.at(m.holes[0]));
    EXPECT_NEAR(outer[0], 1.0f, 1e-5f);
    EXPECT_NEAR(outer[3], 3.0f, 1e-5f);
    EXPECT_NEAR(outer[4], 1.0f, 1e-5f);
    const auto hole = faceBox(m, m.faces.at(m.holes[1]));
    EXPECT_NEAR(hole[0], 2.0f, 1e-5f);
    EXPECT_NEAR(hole[3], 2.5f, 1e-5f);
}

TEST(TrimByPlanesTest, KeptPiecesAroundARemovedRegionGetAHole) {
    // Four planes bound the square [1, 2]^2 with their kept sides outwards: the middle cell goes,
    // the eight cells around it join into one face with a hole.
    Mesh m = rectangle(0, 0, 3, 3);
    const Group group{planeX(1.0f, false, 0.9f, 2.1f), planeX(2.0f, true, 0.9f, 2.1f), planeY(1.0f, false, 0.9f, 2.1f),
                      planeY(2.0f, true, 0.9f, 2.1f)};
    ASSERT_EQ(trim(m, {group}), 2);
    meshtest::expectValidMesh(m, "frame");
    EXPECT_NEAR(m.getArea(), 8.0, 1e-5);
    ASSERT_EQ(m.holes.size(), 3u);
    const auto hole = faceBox(m, m.faces.at(m.holes[1]));
    EXPECT_NEAR(hole[0], 1.0f, 1e-5f);
    EXPECT_NEAR(hole[3], 2.0f, 1e-5f);
}

} // namespace
