// The skeleton roof worker against the fake context: closed forms measured apart from the mesh
// library, the argument checks, the face order of the result and the hole table.

#include "operations/roof/SkeletonRoof.h"
#include "operations/MeshHoleRepair.h"
#include "operations/roof/RoofOperations.h"

#include "RoofTestSupport.h"
#include "cgaltest/SurfaceOracles.h"
#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/SolidMeasures.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using core::Shape;
using gnrtest::FakeOperationContext;
using roofstest::checkSolid;
using roofstest::fromSecondCorner;
using roofstest::isReversedRing;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using roofstest::reversedRectangle;
using roofstest::SEP;
using roofstest::SolidCheck;
using roofstest::worldCorners;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

constexpr double TAN45 = 1.0;

} // namespace

// Hip and gable over a 10 x 4 lot at 45 degrees: closed, outward solids of the closed-form volume;
// the hip's faces all slope at 45 degrees, the gable has two vertical walls.
TEST(SkeletonRoof, ClosedFormSolidsOnARectangle) {
    struct Case {
        const char* name;
        cgal::RoofTypeCode code;
        double volume;
        int verticalWalls;
    };
    const double a = 10, b = 4;
    for (const Case& c :
         {Case{"hip", 0, TAN45 * b * b * (3 * a - b) / 12, 0}, Case{"gable", 2, TAN45 * a * b * b / 4, 2}}) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 4)}));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildSkeletonRoof(context, c.code, 45, false, 0, 0));
        EXPECT_TRUE(context.warnings.empty());
        EXPECT_EQ(shape->geometry->getName(), "Roof");
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        const SolidCheck solid = checkSolid(s);
        EXPECT_TRUE(solid.closed);
        EXPECT_TRUE(solid.outward);
        EXPECT_NEAR(solid.volume, c.volume, 1e-3);
        int vertical = 0;
        for (std::size_t f = 1; f < s.faces.size(); ++f) {
            const double slope = gnrtest::slopeDegrees(s, s.faces[f]);
            EXPECT_LT(gnrtest::planeDeviation(s, s.faces[f]), 1e-4);
            if (std::fabs(slope - 90) < 0.01)
                ++vertical;
            else
                EXPECT_NEAR(slope, 45, 0.01) << "face " << f;
        }
        EXPECT_EQ(vertical, c.verticalWalls);
        // The scope is fitted to the roof: the lot's extent and the ridge height b / 2.
        EXPECT_NEAR(shape->scopeSize.x, 10, 1e-4);
        EXPECT_NEAR(shape->scopeSize.y, 2, 1e-4);
        EXPECT_NEAR(shape->scopeSize.z, 4, 1e-4);
    }
}

// The checks in order; each keeps the shape's geometry and adds one warning.
TEST(SkeletonRoof, RefusedArgumentsKeepTheShape) {
    struct Case {
        cgal::RoofTypeCode code;
        double value;
        bool byHeight;
        const wchar_t* warning;
    };
    for (const Case& c : {Case{4, 30, false, L"Roof2 failed (unsupported roof type)."},
                          Case{0, 90, false, L"Roof2 failed (angle 90.000000 to large)."},
                          Case{2, 0, false, L"Roof2 failed (angle 0.000000 to small)."},
                          Case{0, -5, false, L"Roof2 failed (angle -5.000000 to small)."},
                          Case{0, 0, true, L"Roof2 failed (height 0.000000 to small)."}}) {
        SCOPED_TRACE(c.value);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 4)}));
        const Geometry* before = shape->geometry.get();
        FakeOperationContext context(*shape);
        EXPECT_FALSE(core::ops::buildSkeletonRoof(context, c.code, c.value, c.byHeight, 0, 0));
        ASSERT_EQ(context.warnings.size(), 1u);
        EXPECT_EQ(context.warnings[0], c.warning);
        EXPECT_EQ(shape->geometry.get(), before);
    }
    // Vertices without faces.
    auto mesh =
        std::make_unique<Mesh>("points", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}}, std::vector<Mesh::Polygon>{});
    auto shape = lotShape(std::move(mesh));
    FakeOperationContext context(*shape);
    EXPECT_FALSE(core::ops::buildSkeletonRoof(context, 0, 30, false, 0, 0));
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0], L"Roof2 failed (no faces).");
    // 89.9 degrees is accepted.
    auto steep = lotShape(lotMesh({rectangle(0, 0, 10, 4)}));
    FakeOperationContext steepContext(*steep);
    EXPECT_TRUE(core::ops::buildSkeletonRoof(steepContext, 0, 89.9, false, 0, 0));
}

// One rectangle: the reversed rectangle is face 0, facing down, then the roof faces; by height
// the ridge sits at the given height.
TEST(SkeletonRoof, OneRectangleGivesItsReversedBottomFirst) {
    const auto ring = rectangle(0, 0, 10, 4);
    auto shape = lotShape(lotMesh({ring}));
    FakeOperationContext context(*shape);
    ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 3, true, 0, 0));
    ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
    const Mesh& mesh = shape->geometry->getMesh(0);
    EXPECT_EQ(mesh.name, "lot");
    EXPECT_TRUE(mesh.holes.empty());
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 0), ring));
    EXPECT_EQ(mesh.faces.size(), 5u);
    EXPECT_NEAR(shape->scopeSize.y, 3, 1e-4);
}

// Two separate faces in one mesh with the gable code: both bottoms, then every sloped face, then
// the gable walls, which share no vertex with the faces before them; when the first roof begins
// with a gable wall (its first edge is a short side) the walls come before the slopes.
TEST(SkeletonRoof, TwoFacesInOneMeshKeepTheClassOrder) {
    for (bool wallFirst : {false, true}) {
        SCOPED_TRACE(wallFirst);
        const auto left = wallFirst ? rectangle(0, 0, 10, 4) : fromSecondCorner(rectangle(0, 0, 10, 4));
        const auto right = fromSecondCorner(rectangle(20, 0, 30, 4));
        auto shape = lotShape(lotMesh({left, right}));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 2, 45, false, 0, 0));
        const Mesh& mesh = shape->geometry->getMesh(0);
        ASSERT_EQ(mesh.faces.size(), 2u + 4u + 4u);
        EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 0), left));
        EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 1), right));
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        const std::size_t slopes = wallFirst ? 6 : 2;
        const std::size_t walls = wallFirst ? 2 : 6;
        for (std::size_t f = slopes; f < slopes + 4; ++f)
            EXPECT_NEAR(gnrtest::slopeDegrees(s, s.faces[f]), 45, 0.01) << "slope " << f;
        std::vector<bool> usedElsewhere(mesh.vertices.size(), false);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            if (f < walls || f >= walls + 4) {
                for (std::uint32_t v : mesh.faces[f].indices)
                    usedElsewhere[v] = true;
            }
        }
        for (std::size_t f = walls; f < walls + 4; ++f) {
            EXPECT_NEAR(gnrtest::slopeDegrees(s, s.faces[f]), 90, 0.01) << "wall " << f;
            for (std::uint32_t v : mesh.faces[f].indices)
                EXPECT_FALSE(usedElsewhere[v]) << "wall " << f;
        }
        // Welded, the two roofs are two closed solids of the gable volume each.
        EXPECT_TRUE(gnrtest::everyEdgeUsedTwiceOppositely(s));
        EXPECT_NEAR(gnrtest::signedVolume(s), 2 * 40.0, 1e-3);
    }
}

// One outer face with a hole: the result's table still names the reversed input faces (the hole
// comes out as face 1, wound against face 0) and the roof is built around the hole.
TEST(SkeletonRoof, OneOuterFaceKeepsTheInputHoleTable) {
    const auto outer = rectangle(0, 0, 10, 10);
    const auto hole = reversedRectangle(4, 4, 6, 6);
    auto shape = lotShape(lotMesh({outer, hole}, {0, 1, SEP}));
    FakeOperationContext context(*shape);
    ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 45, false, 0, 0));
    EXPECT_TRUE(context.errors.empty());
    const Mesh& mesh = shape->geometry->getMesh(0);
    ASSERT_GE(mesh.holes.size(), 3u);
    EXPECT_EQ((List{mesh.holes[0], mesh.holes[1], mesh.holes[2]}), (List{0, 1, SEP}));
    EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 0), outer));
    EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 1), hole));
    for (std::uint32_t entry : mesh.holes)
        EXPECT_TRUE(entry == SEP || entry < mesh.faces.size());
    // Bottom with hole, outer slopes, slopes up from the hole: a closed solid of the hipped ring.
    const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
    EXPECT_TRUE(gnrtest::everyEdgeUsedTwiceOppositely(s));
    EXPECT_GT(gnrtest::signedVolume(s), 0);
}

// A face of two indices anywhere aborts the whole roof, also when it is a hole.
TEST(SkeletonRoof, ATwoIndexFaceAborts) {
    for (bool asHole : {false, true}) {
        SCOPED_TRACE(asHole);
        // The two-index face comes first, so the check meets it before any roof is built.
        std::vector<Vector3f> vertices{{4, 0, 4}, {6, 0, 6}};
        for (const Vector3f& v : rectangle(0, 0, 10, 10))
            vertices.push_back(v);
        auto mesh = gnrtest::meshOf(vertices, {{0, 1}, {2, 3, 4, 5}}, asHole ? List{1, 0, SEP} : List{});
        auto shape = lotShape(std::move(mesh));
        const Geometry* before = shape->geometry.get();
        FakeOperationContext context(*shape);
        EXPECT_FALSE(core::ops::buildSkeletonRoof(context, 0, 30, false, 0, 0));
        ASSERT_FALSE(context.warnings.empty());
        EXPECT_EQ(context.warnings.back(), L"Roof2 failed (invalid Polygon - only 2 vertices).");
        EXPECT_EQ(shape->geometry.get(), before);
    }
}

// A mesh of edges beside a face mesh becomes its vertices alone; a bow-tie face is complex.
TEST(SkeletonRoof, EdgesOnlyMeshesAndComplexFaces) {
    {
        std::vector<std::unique_ptr<Mesh>> meshes;
        std::vector<Mesh::Polygon> edges{Mesh::Polygon(0, 1, Vector3f{0, 1, 0})};
        meshes.push_back(std::make_unique<Mesh>("edges", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 1}}, std::move(edges),
                                                std::vector<Mesh::Polygon>{}, util::Material()));
        meshes.push_back(lotMesh({rectangle(0, 0, 10, 4)}));
        auto shape = lotShape(std::move(meshes));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 45, false, 0, 0));
        ASSERT_EQ(shape->geometry->getMeshCount(), 2u);
        const Mesh& edgesMesh = shape->geometry->getMesh(0);
        EXPECT_EQ(edgesMesh.name, "edges");
        EXPECT_EQ(edgesMesh.vertices.size(), 2u);
        EXPECT_TRUE(edgesMesh.faces.empty() && edgesMesh.edges.empty() && edgesMesh.points.empty());
        EXPECT_EQ(shape->geometry->getMesh(1).faces.size(), 5u);
    }
    {
        auto mesh = gnrtest::meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {4, 0, 4}}, {{0, 1, 2, 3}});
        auto shape = lotShape(std::move(mesh));
        FakeOperationContext context(*shape);
        EXPECT_FALSE(core::ops::buildSkeletonRoof(context, 0, 45, false, 0, 0));
        ASSERT_EQ(context.warnings.size(), 1u);
        EXPECT_EQ(context.warnings[0], L"Roof2 failed (input polygon is complex).");
    }
}

// A hole crossing its outline goes with a rule error naming the mesh; the roof is the plain one.
TEST(SkeletonRoof, AHoleOutsideItsFaceIsRepairedAway) {
    const auto outer = rectangle(0, 0, 10, 4);
    const auto hole = reversedRectangle(8, 1, 12, 3);
    auto shape = lotShape(lotMesh({outer, hole}, {0, 1, SEP}));
    FakeOperationContext context(*shape);
    ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 45, false, 0, 0));
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_EQ(context.errors[0], L"Mesh 'lot' contained: 1 hole(s) outside its boundary (removed); ");
    const Mesh& mesh = shape->geometry->getMesh(0);
    EXPECT_TRUE(mesh.holes.empty());
    // The crossing ring's face went with it: the roof is the 10 x 4 hip.
    EXPECT_EQ(mesh.faces.size(), 5u);
    EXPECT_NEAR(gnrtest::signedVolume(gnrtest::weldShapeSurface(*shape)), 34.6667, 1e-3);
    EXPECT_NEAR(shape->scopeSize.y, 2, 1e-4);
}

// All three repair counts in one message, in their order.
TEST(SkeletonRoof, RepairMessageListsEveryCount) {
    // Face 0 with a hole wound like itself (turned), a hole outside (removed) and an entry naming
    // a face beyond the faces (illegal).
    std::vector<std::vector<Vector3f>> rings{rectangle(0, 0, 10, 10), rectangle(2, 2, 3, 3),
                                             reversedRectangle(20, 20, 21, 21)};
    auto mesh = lotMesh(rings, {0, 1, 2, 9, SEP});
    FakeOperationContext context(*lotShape(lotMesh({rectangle(0, 0, 1, 1)})));
    core::ops::repairMeshHoles(context, *mesh);
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_EQ(context.errors[0], L"Mesh 'lot' contained: 1 illegal hole structure entries (removed); 1 hole(s) "
                                 L"outside its boundary (removed); 1 hole(s) with wrong vertex order (inverted); ");
    FakeOperationContext quiet(*lotShape(lotMesh({rectangle(0, 0, 1, 1)})));
    auto clean = lotMesh({rectangle(0, 0, 10, 10), reversedRectangle(2, 2, 3, 3)}, {0, 1, SEP});
    core::ops::repairMeshHoles(quiet, *clean);
    EXPECT_TRUE(quiet.errors.empty());
}

// Several outer faces: the bottom's clean-up removes a tiny hole (below 1e-6) or a hole and the
// island repeating its corners the other way round; the hole table follows the faces, so face
// 2's bottom never becomes a hole.
TEST(SkeletonRoof, HoleTableFollowsTheBottomCleanUp) {
    struct Case {
        const char* name;
        bool island;
        cgal::RoofTypeCode code;
    };
    for (const Case& c : {Case{"tiny hole, hip", false, 0}, Case{"tiny hole, gable", false, 2},
                          Case{"island, hip", true, 0}, Case{"island, gable", true, 2}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<Vector3f>> rings{rectangle(0, 0, 10, 10)};
        if (c.island) {
            rings.push_back(reversedRectangle(4, 4, 6, 6));
            rings.push_back(rectangle(4, 4, 6, 6));
        } else {
            // 0.0009 x 0.0009: below the area limit, corners beyond the 0.001 weld of each other
            // only along the diagonal.
            rings.push_back(reversedRectangle(5, 5, 5.0009f, 5.0009f));
        }
        rings.push_back(rectangle(20, 0, 30, 4));
        auto shape = lotShape(lotMesh(rings, {0, 1, SEP}));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildSkeletonRoof(context, c.code, 45, false, 0, 0));
        const Mesh& mesh = shape->geometry->getMesh(0);
        for (std::uint32_t entry : mesh.holes)
            EXPECT_TRUE(entry == SEP || entry < mesh.faces.size());
        const Mesh::HoleMap holes(mesh.holes);
        // The bottom of the separate rectangle (the last bottom face) is no hole.
        bool found = false;
        for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
            if (isReversedRing(worldCorners(*shape, 0, f), rectangle(20, 0, 30, 4))) {
                found = true;
                EXPECT_LT(holes.getOuter(f), 0);
            }
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(holes.outerByHole.empty());
    }
}

// Where no input face goes, the class path keeps the input table as it was.
TEST(SkeletonRoof, HoleTableUnchangedWhenNoBottomFaceGoes) {
    auto shape = lotShape(
        lotMesh({rectangle(0, 0, 10, 10), reversedRectangle(4, 4, 6, 6), rectangle(20, 0, 30, 4)}, {0, 1, SEP}));
    FakeOperationContext context(*shape);
    ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 45, false, 0, 0));
    const Mesh& mesh = shape->geometry->getMesh(0);
    EXPECT_EQ(mesh.holes, (List{0, 1, SEP}));
    EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 1), reversedRectangle(4, 4, 6, 6)));
}

// A geometry shared with another shape stays as it was; under a rotated scope the bottom keeps
// its object-space place.
TEST(SkeletonRoof, SharedGeometryAndRotatedScope) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 4)}));
    shape->scopeRotation = {0, 30, 0};
    shape->scopeTranslation = {5, 1, -2};
    const std::vector<Vector3f> before = worldCorners(*shape, 0, 0);
    Shape other(*shape);
    const GeometryPtr shared = shape->geometry;
    FakeOperationContext context(*shape);
    ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 45, false, 0, 0));
    EXPECT_EQ(other.geometry.get(), shared.get());
    EXPECT_EQ(shared->getName(), "lot");
    EXPECT_EQ(shared->getMesh(0).faces.size(), 1u);
    EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 0), before));
    EXPECT_NEAR(shape->scopeRotation.y, 30, 1e-3);
    const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
    EXPECT_NEAR(gnrtest::signedVolume(s), 34.6667, 1e-3);
}

// The entries' failure warning follows the worker's.
TEST(SkeletonRoof, EntriesNameTheBuiltinWhenTheWorkerFails) {
    using V = core::ops::RoofValueType;
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 4)}));
    FakeOperationContext context(*shape);
    core::ops::roofHip(context, V::of("byHeight"), 0, 0, false);
    core::ops::roofGable(context, V::of("byAngle"), 95, 0, 0, true);
    EXPECT_EQ(context.warnings,
              (std::vector<std::wstring>{L"Roof2 failed (height 0.000000 to small).", L"roofHip failed.",
                                         L"Roof2 failed (angle 95.000000 to large).", L"roofGable failed."}));
    core::ops::roofGable(context, V::of("byHeight"), 1, 0, 0, false);
    EXPECT_EQ(context.warnings.size(), 4u);
    EXPECT_NEAR(shape->scopeSize.y, 1, 1e-4);
}

// Corner references of every face of every mesh, holes included.
TEST(GeometryFaceVertexCount, CountsEveryCornerOfEveryMesh) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(gnrtest::meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}, {0, 1, 2}}));
    meshes.push_back(gnrtest::meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}}));
    const GeometryPtr g(new Geometry("g", std::move(meshes)));
    EXPECT_EQ(g->getFaceVertexCount(), 11u);
}

namespace {

// A counter-clockwise ring of the x-y plane as a lot facing up: (x, y) at (x, 0, -y).
std::vector<Vector3f> lotRing(const std::vector<std::array<float, 2>>& ring) {
    std::vector<Vector3f> out;
    for (const auto& p : ring)
        out.push_back({p[0], 0, -p[1]});
    return out;
}

double boxHeight(const gnrtest::WeldedSurface& s) {
    double low = 1e30, high = -1e30;
    for (const auto& p : s.points) {
        low = std::min(low, p[1]);
        high = std::max(high, p[1]);
    }
    return high - low;
}

double ringArea(const std::vector<std::array<float, 2>>& ring) {
    double a = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        a += double(p[0]) * q[1] - double(q[0]) * p[1];
    }
    return a / 2;
}

} // namespace

// Seeded convex lots and L, T and U footprints under a 30 degree hip: every sloped-face corner
// stands tan 30 times its distance from that face's eave line, the roof faces' projections sum
// to the footprint, and the solid is closed and outward.
TEST(SkeletonRoof, SlopesAndProjectionsOnSeededFootprints) {
    std::vector<std::pair<std::string, std::vector<std::array<float, 2>>>> lots{
        {"L", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}},
        {"T", {{0, 6}, {3, 6}, {3, 0}, {7, 0}, {7, 6}, {10, 6}, {10, 10}, {0, 10}}},
        {"U", {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}}},
    };
    std::mt19937 rng(20261219);
    for (int n : {5, 7, 9}) {
        std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
        std::vector<float> angles(static_cast<std::size_t>(n));
        for (float& a : angles)
            a = turn(rng);
        std::sort(angles.begin(), angles.end());
        std::vector<std::array<float, 2>> ring;
        for (float a : angles)
            ring.push_back({8 * std::cos(a), 8 * std::sin(a)});
        lots.emplace_back("convex " + std::to_string(n), ring);
    }
    const double tan30 = std::tan(30 * 0.017453292519943295);
    for (const auto& [name, ring] : lots) {
        SCOPED_TRACE(name);
        auto shape = lotShape(lotMesh({lotRing(ring)}));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildSkeletonRoof(context, 0, 30, false, 0, 0));
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        const SolidCheck solid = checkSolid(s);
        EXPECT_TRUE(solid.closed);
        EXPECT_TRUE(solid.outward);
        double projected = 0;
        for (std::size_t f = 1; f < s.faces.size(); ++f) {
            const auto& cycle = s.faces[f];
            projected += gnrtest::areaVector(s, cycle)[1];
            std::vector<std::size_t> eave;
            for (std::size_t i : cycle) {
                if (std::fabs(s.points[i][1]) < 1e-5)
                    eave.push_back(i);
            }
            ASSERT_EQ(eave.size(), 2u) << "face " << f;
            const auto& a = s.points[eave[0]];
            const auto& b = s.points[eave[1]];
            const double dx = b[0] - a[0], dz = b[2] - a[2];
            const double len = std::sqrt(dx * dx + dz * dz);
            for (std::size_t i : cycle) {
                const auto& p = s.points[i];
                const double distance = std::fabs((p[0] - a[0]) * dz - (p[2] - a[2]) * dx) / len;
                EXPECT_NEAR(p[1], tan30 * distance, 1e-4) << "face " << f;
            }
        }
        EXPECT_NEAR(projected, ringArea(ring), 1e-3);
        // The scope is fitted: the roof's box from the scope origin to its size.
        EXPECT_NEAR(shape->scopeSize.y, boxHeight(s), 1e-4);
    }
}
