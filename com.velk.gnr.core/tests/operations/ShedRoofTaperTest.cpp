// Taper and the shed and ridge roofs against the fake context, measured apart from the mesh
// library.

#include "RoofTestSupport.h"

#include "operations/roof/ShedRoof.h"
#include "operations/roof/Taper.h"

#include "gnrtest/FakeOperationContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using core::Shape;
using gnrtest::FakeOperationContext;
using roofstest::checkSolid;
using roofstest::fromSecondCorner;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using roofstest::reversedRectangle;
using roofstest::SEP;
using util::Mesh;
using util::Vector3f;
using V = core::ops::RoofValueType;

const double TAN30 = std::tan(30 * 0.017453292519943295);

// Smallest and largest world y of every corner of the shape's geometry.
std::pair<double, double> heightRange(const gnrtest::WeldedSurface& s) {
    double low = 1e30, high = -1e30;
    for (const auto& p : s.points) {
        low = std::min(low, p[1]);
        high = std::max(high, p[1]);
    }
    return {low, high};
}

// The largest y of the points at (x, z) (within 1e-4).
double heightAt(const gnrtest::WeldedSurface& s, double x, double z) {
    double high = -1e30;
    for (const auto& p : s.points) {
        if (std::fabs(p[0] - x) < 1e-4 && std::fabs(p[2] - z) < 1e-4)
            high = std::max(high, p[1]);
    }
    return high;
}

} // namespace

// Taper 2, -2 and 0 on the unit square: a pyramid of volume 2/3 pointing up, the same mirrored
// below the face and still outward, and a flat one of n + 1 faces.
TEST(Taper, PyramidsOnTheUnitSquare) {
    struct Case {
        double height;
        double volume;
        double low, high;
    };
    for (const Case& c : {Case{2, 2.0 / 3, 0, 2}, Case{-2, 2.0 / 3, -2, 0}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.height);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 1, 1)}));
        FakeOperationContext context(*shape);
        core::ops::taper(context, c.height);
        EXPECT_TRUE(context.warnings.empty());
        EXPECT_EQ(shape->geometry->getName(), "from taper");
        ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
        const Mesh& mesh = shape->geometry->getMesh(0);
        EXPECT_EQ(mesh.name, "lot");
        EXPECT_EQ(mesh.vertices.size(), 5u);
        EXPECT_EQ(mesh.faces.size(), 5u);
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        const auto [low, high] = heightRange(s);
        EXPECT_NEAR(low, c.low, 1e-5);
        EXPECT_NEAR(high, c.high, 1e-5);
        if (c.height != 0) {
            const roofstest::SolidCheck solid = checkSolid(s);
            EXPECT_TRUE(solid.closed);
            EXPECT_TRUE(solid.outward);
            EXPECT_NEAR(solid.volume, c.volume, 1e-4);
            EXPECT_NEAR(heightAt(s, 0.5, 0.5), c.height, 1e-5);
        }
    }
}

// Only the first face that is not a hole is tapered; the rest go. Without faces: a warning.
TEST(Taper, FirstFaceOnlyAndNoFaces) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 1, 1), rectangle(5, 0, 7, 2)}));
    FakeOperationContext context(*shape);
    core::ops::taper(context, 1);
    ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
    EXPECT_EQ(shape->geometry->getMesh(0).faces.size(), 5u);
    EXPECT_NEAR(shape->scopeSize.x, 1, 1e-5);

    auto empty =
        lotShape(std::make_unique<Mesh>("points", std::vector<Vector3f>{{0, 0, 0}}, std::vector<Mesh::Polygon>{}));
    const util::Geometry* before = empty->geometry.get();
    FakeOperationContext emptyContext(*empty);
    core::ops::taper(emptyContext, 1);
    EXPECT_EQ(emptyContext.warnings, (std::vector<std::wstring>{L"Taper failed (no faces)."}));
    EXPECT_EQ(empty->geometry.get(), before);
}

// A face with UVs in set 0: the sides take (corner, next corner, mean coordinate).
TEST(Taper, SideUVsEndAtTheMeanCoordinate) {
    auto mesh = lotMesh({rectangle(0, 0, 1, 1)});
    mesh->uvSets[0] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->faces[0].uvIndices[0] = {0, 1, 2, 3};
    auto shape = lotShape(std::move(mesh));
    FakeOperationContext context(*shape);
    core::ops::taper(context, 1);
    const Mesh& out = shape->geometry->getMesh(0);
    ASSERT_EQ(out.uvSets[0].size(), 5u);
    EXPECT_FLOAT_EQ(out.uvSets[0][4].x, 0.5f);
    EXPECT_FLOAT_EQ(out.uvSets[0][4].y, 0.5f);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out.faces[1 + i].uvIndices[0], (std::vector<std::uint32_t>{i, (i + 1) % 4, 4}));
    EXPECT_EQ(out.faces[0].uvIndices[0].size(), 4u);
}

// Shed 30 on a 10 x 6 lot with edge 0 the long side: the far side at 6 tan 30, one bottom, one
// roof face, three walls; with -30 edge 0 is the high side.
TEST(ShedRoof, ShedOnARectangle) {
    for (double angle : {30.0, -30.0}) {
        SCOPED_TRACE(angle);
        const auto ring = fromSecondCorner(rectangle(0, 0, 10, 6)); // edge 0 along x at z = 6
        auto shape = lotShape(lotMesh({ring}));
        FakeOperationContext context(*shape);
        core::ops::roofShed(context, V::of("byAngle"), angle, 0);
        EXPECT_TRUE(context.warnings.empty());
        EXPECT_EQ(shape->geometry->getName(), "Roof");
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        EXPECT_EQ(s.faces.size(), 5u);
        const roofstest::SolidCheck solid = checkSolid(s);
        EXPECT_TRUE(solid.closed);
        EXPECT_TRUE(solid.outward);
        EXPECT_NEAR(solid.volume, 10 * 6 * 6 * TAN30 / 2, 1e-3);
        const double edgeSide = heightAt(s, 0, 6), farSide = heightAt(s, 0, 0);
        EXPECT_NEAR(angle > 0 ? edgeSide : farSide, 0, 1e-5);
        EXPECT_NEAR(angle > 0 ? farSide : edgeSide, 6 * TAN30, 1e-4);
    }
}

// Ridge by angle 45 and by height 2 on a 10 x 6 lot along the scope's x axis: the ridge at
// mid-depth, two roof faces, triangular end walls.
TEST(ShedRoof, RidgeOnARectangle) {
    struct Case {
        V type;
        double value;
        double height;
    };
    for (const Case& c : {Case{V::of("byAngle"), 45, 3}, Case{V::of("byHeight"), 2, 2}}) {
        SCOPED_TRACE(c.value);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 6)}));
        FakeOperationContext context(*shape);
        core::ops::roofRidge(context, c.type, c.value);
        EXPECT_TRUE(context.warnings.empty());
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        // 1 bottom, 2 roof faces, 2 triangular end walls.
        ASSERT_EQ(s.faces.size(), 5u);
        EXPECT_EQ(s.faces[3].size(), 3u);
        EXPECT_EQ(s.faces[4].size(), 3u);
        EXPECT_NEAR(heightAt(s, 0, 3), c.height, 1e-4);
        EXPECT_NEAR(heightAt(s, 10, 3), c.height, 1e-4);
        const roofstest::SolidCheck solid = checkSolid(s);
        EXPECT_TRUE(solid.closed);
        EXPECT_TRUE(solid.outward);
        EXPECT_NEAR(solid.volume, 10 * 6 * c.height / 2, 1e-3);
    }
}

// The checks, each with the shape kept.
TEST(ShedRoof, RefusedArguments) {
    struct Case {
        double far, near;
        std::optional<double> height;
        const wchar_t* warning;
    };
    for (const Case& c :
         {Case{90, 0, std::nullopt, L"Failed (angle too small)."},
          Case{90, 90, std::nullopt, L"Failed (angle too large)."},
          Case{95, 30, std::nullopt, L"Failed (angle too large)."}, Case{90, 45, 0.0, L"Failed (height too small)."}}) {
        SCOPED_TRACE(c.near);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 6)}));
        const util::Geometry* before = shape->geometry.get();
        FakeOperationContext context(*shape);
        EXPECT_FALSE(core::ops::buildShedRoof(context, c.far, c.near, 0, 0, c.height));
        EXPECT_EQ(context.warnings, (std::vector<std::wstring>{c.warning}));
        EXPECT_EQ(shape->geometry.get(), before);
    }
    // Through the entries: shed 0, +-90 and ridge 90.
    for (double angle : {0.0, 90.0, -90.0}) {
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 6)}));
        FakeOperationContext context(*shape);
        core::ops::roofShed(context, V::of("byAngle"), angle, 0);
        EXPECT_EQ(context.warnings, (std::vector<std::wstring>{angle == 0 ? L"Failed (angle too small)."
                                                                          : L"Failed (angle too large)."}));
    }
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 6)}));
    FakeOperationContext context(*shape);
    core::ops::roofRidge(context, V::of("byAngle"), 90);
    EXPECT_EQ(context.warnings, (std::vector<std::wstring>{L"Failed (angle too large)."}));
    auto empty =
        lotShape(std::make_unique<Mesh>("points", std::vector<Vector3f>{{0, 0, 0}}, std::vector<Mesh::Polygon>{}));
    FakeOperationContext emptyContext(*empty);
    core::ops::roofRidge(emptyContext, V::of("byAngle"), 30);
    EXPECT_EQ(emptyContext.warnings, (std::vector<std::wstring>{L"Failed (no faces)."}));
}

// A hole stays in the roof face and gets inner walls: a closed solid less the hole's prism.
TEST(ShedRoof, HoleKeepsItsRoofHoleAndInnerWalls) {
    const auto ring = fromSecondCorner(rectangle(0, 0, 10, 6));
    auto shape = lotShape(lotMesh({ring, reversedRectangle(4, 2, 6, 4)}, {0, 1, SEP}));
    FakeOperationContext context(*shape);
    core::ops::roofShed(context, V::of("byAngle"), 30, 0);
    const Mesh& mesh = shape->geometry->getMesh(0);
    // Bottom and its hole, roof face and its hole, then 3 outer and 4 inner walls.
    EXPECT_EQ(mesh.faces.size(), 2u + 2u + 3u + 4u);
    EXPECT_EQ(util::Mesh::HoleMap(mesh.holes).outerByHole.size(), 2u);
    const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
    EXPECT_TRUE(gnrtest::everyEdgeUsedTwiceOppositely(s));
    EXPECT_NEAR(gnrtest::signedVolume(s), 10 * 6 * 6 * TAN30 / 2 - 4 * 3 * TAN30, 1e-3);
}

// A non-planar face: the plane starts at the highest offset, so no input corner is above it.
TEST(ShedRoof, NonPlanarFaceStaysBelowTheRoof) {
    auto ring = fromSecondCorner(rectangle(0, 0, 10, 6));
    ring[0].y = 0.5f; // on edge 0
    ring[2].y = 0.2f; // far side
    auto shape = lotShape(lotMesh({ring}));
    FakeOperationContext context(*shape);
    core::ops::roofShed(context, V::of("byAngle"), 30, 0);
    const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
    // The roof face is face 1: its plane through its first corner.
    const gnrtest::Point3d n = gnrtest::unitNormal(s, s.faces[1]);
    const gnrtest::Point3d& p0 = s.points[s.faces[1][0]];
    EXPECT_GT(n[1], 0);
    for (const Vector3f& v : ring) {
        const double above = (v.x - p0[0]) * n[0] + (v.y - p0[1]) * n[1] + (v.z - p0[2]) * n[2];
        EXPECT_LE(above, 1e-4);
    }
    EXPECT_LT(gnrtest::planeDeviation(s, s.faces[1]), 1e-4);
}

// Two rectangles sharing an edge under one ridge: no wall on the shared edge.
TEST(ShedRoof, AdjacentFacesShareNoWall) {
    std::vector<Vector3f> vertices{{0, 0, 0}, {0, 0, 6}, {5, 0, 6}, {5, 0, 0}, {10, 0, 6}, {10, 0, 0}};
    auto mesh = gnrtest::meshOf(vertices, {{0, 1, 2, 3}, {3, 2, 4, 5}});
    auto shape = lotShape(std::move(mesh));
    FakeOperationContext context(*shape);
    core::ops::roofRidge(context, V::of("byAngle"), 45);
    const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
    for (const auto& face : s.faces) {
        bool allOnSharedEdge = true;
        for (std::size_t i : face)
            allOnSharedEdge = allOnSharedEdge && std::fabs(s.points[i][0] - 5) < 1e-5;
        EXPECT_FALSE(allOnSharedEdge && face.size() >= 3);
    }
    EXPECT_NEAR(gnrtest::signedVolume(s), 90, 1e-3);
}

// Shed index conversion: 1.5 and 2.5 both give edge 2 (ties to even), the same roof as 2.
TEST(ShedRoof, EdgeIndexRoundsHalfToEven) {
    auto volumeWith = [](double index) {
        auto shape = lotShape(lotMesh({fromSecondCorner(rectangle(0, 0, 10, 6))}));
        FakeOperationContext context(*shape);
        core::ops::roofShed(context, V::of("byAngle"), 30, index);
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        return std::make_pair(heightAt(s, 0, 0), heightAt(s, 0, 6));
    };
    const auto two = volumeWith(2);
    // Edge 2 runs along z = 0: the high side is z = 6.
    EXPECT_NEAR(two.first, 0, 1e-5);
    EXPECT_NEAR(two.second, 6 * TAN30, 1e-4);
    EXPECT_EQ(volumeWith(1.5), two);
    EXPECT_EQ(volumeWith(2.5), two);
}
