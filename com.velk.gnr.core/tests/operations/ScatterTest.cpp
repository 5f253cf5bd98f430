// scatter against the fake context: counts, the order of the draws, the six distributions, the
// fallbacks and the point children.

#include "RoofTestSupport.h"

#include "derivation/SRLEnvironment.h"
#include "operations/scatter/Scatter.h"

#include "gnrtest/FakeOperationContext.h"

#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using core::Shape;
using core::ops::ScatterDomain;
using core::ops::ScatterMean;
using core::ops::ScatterPoints;
using core::ops::ScatterScale;
using gnrtest::FakeOperationContext;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using util::Mesh;
using util::Vector3f;

const ScatterDomain SCOPE = ScatterDomain::of("scope");
const ScatterDomain SURFACE = ScatterDomain::of("surface");
const ScatterDomain VOLUME = ScatterDomain::of("volume");
const ScatterMean CENTER = ScatterMean::of("center");
const ScatterScale ABS = ScatterScale::of("ABS");
const ScatterScale REL = ScatterScale::of("REL");

// A child seen by its sequence: scope translation and rotation, geometry name.
struct Child {
    Vector3f position;
    Vector3f rotation;
    Vector3f size;
    std::string geometry;
};

// A context whose sequence 0 records the children; "builtin:point" resolves to a point mesh.
struct Scatter {
    // The recording lambda captures this, so a Scatter must not be copied or moved once built: the
    // lambda would still write into the old object. The context works on the caller's shape, so
    // tests can read shape.random after a run.
    explicit Scatter(Shape& shape) : context(shape) {
        context.geometries[L"builtin:point"] =
            util::GeometryPtr(new util::Geometry("point", std::make_unique<util::PointMesh>("point")));
        context.opSeqs.push_back([this](FakeOperationContext& c) {
            // The values are copied out while the child is on top, so tests can inspect them after
            // the run. Each child needs a geometry here, since its name is read through the
            // pointer.
            const Shape& s = *c.topShape();
            children.push_back({s.scopeTranslation, s.scopeRotation, s.scopeSize, s.geometry->getName()});
            return 0.0;
        });
    }
    void run(ScatterDomain domain, double count, bool uniform, ScatterMean mean = CENTER, ScatterScale scale = REL,
             double deviation = 0.16) {
        core::ops::scatter(context, domain, count, uniform, mean, scale, deviation, 0);
    }
    FakeOperationContext context;
    std::vector<Child> children;
};

// A closed prism over the ring (x-z plane, counter-clockwise seen from +y) from y0 to y1.
std::vector<std::vector<Vector3f>> prismFaces(const std::vector<Vector3f>& ring, float y0, float y1) {
    std::vector<std::vector<Vector3f>> faces;
    std::vector<Vector3f> bottom, top;
    for (const Vector3f& v : ring)
        top.push_back({v.x, y1, v.z});
    // The bottom takes the ring backwards so that its normal points down, out of the solid; the
    // top keeps the ring's order and faces up.
    for (auto it = ring.rbegin(); it != ring.rend(); ++it)
        bottom.push_back({it->x, y0, it->z});
    faces.push_back(bottom);
    faces.push_back(top);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vector3f& a = ring[i];
        // The modulo closes the ring by joining the last corner to the first. The corner order
        // turns sides outwards: the first L edge, from z = 0 to z = 4 at x = 0, gets a normal
        // along -x.
        const Vector3f& b = ring[(i + 1) % ring.size()];
        faces.push_back({{a.x, y0, a.z}, {b.x, y0, b.z}, {b.x, y1, b.z}, {a.x, y1, a.z}});
    }
    return faces;
}

// Each face brings its own corners, so they are welded within 1e-5 first: neighbouring faces then
// share edges, without which the mesh would not count as closed. The normals are computed for the
// welded result.
std::unique_ptr<Mesh> weldedMesh(const std::vector<std::vector<Vector3f>>& faces) {
    auto mesh = lotMesh(faces);
    util::mesh::mergeVertices(*mesh, 1e-5f);
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

// The L: [0, 4] x [0, 4] without [2, 4] x [2, 4].
const std::vector<Vector3f> L_RING = {{0, 0, 0}, {0, 0, 4}, {2, 0, 4}, {2, 0, 2}, {4, 0, 2}, {4, 0, 0}};

// Bounds are inclusive and without tolerance, so points on the inner walls at x = 2 or z = 2 count
// as inside, while (3, 1, 3) lies in the cut-out corner and is rejected.
bool insideL(const Vector3f& p, float height) {
    const bool inFootprint = p.x >= 0 && p.x <= 4 && p.z >= 0 && p.z <= 4 && !(p.x > 2 && p.z > 2);
    return inFootprint && p.y >= 0 && p.y <= height;
}

Vector3f yAxisOf(const Vector3f& angles) {
    util::Matrixf r;
    util::Matrixf::fromEulerAngles(r, angles.x, angles.y, angles.z);
    return {r.m[4], r.m[5], r.m[6]};
}

} // namespace

// The count is rounded before it is judged: 2.5 gives 2 and 3.5 gives 4, -0.4 becomes zero and
// gets the zero warning, and 10.6 becomes 11 and exceeds the limit, while 10.0 is still allowed.
// NaN is reported as negative. The last row passes a valid count with domain index 3, which
// scatter answers with an error.
TEST(Scatter, CountsRoundHalfToEvenAndRefuseZeroNegativeAndTooMany) {
    core::SRLSettings settings{};
    settings.maxDerivationWidth = 10;
    struct Case {
        double count;
        double domain;
        std::size_t children;
        std::wstring warning;
        std::wstring error;
    };
    const std::wstring zero = L"Processor::scatter(): number of points is zero, aborting execution.";
    const std::wstring negative = L"Processor::scatter(): number of points is negative, aborting execution.";
    const std::vector<Case> cases = {
        {0.4, 0, 0, zero, L""},
        {-0.4, 0, 0, zero, L""},
        {-2.0, 0, 0, negative, L""},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, negative, L""},
        {2.5, 0, 2, L"", L""},
        {3.5, 0, 4, L"", L""},
        {10.0, 0, 10, L"", L""},
        {10.6, 0, 0,
         L"Processor::scatter(): number of points exceeds the maximum derivation width (10), aborting execution.", L""},
        {std::numeric_limits<double>::infinity(), 0, 0,
         L"Processor::scatter(): number of points exceeds the maximum derivation width (10), aborting execution.", L""},
        {2.0, 3, 0, L"", L"scatter failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Shape shape;
        Scatter s(shape);
        s.context.settingsPtr = &settings;
        const std::uint32_t before = shape.random.state;
        s.run(ScatterDomain(static_cast<std::int32_t>(c.domain)), c.count, true);
        EXPECT_EQ(s.children.size(), c.children);
        EXPECT_EQ(s.context.warnings, c.warning.empty() ? std::vector<std::wstring>{} : std::vector{c.warning});
        EXPECT_EQ(s.context.errors, c.error.empty() ? std::vector<std::wstring>{} : std::vector{c.error});
        // A refused count must not disturb the random sequence that later operations on the shape
        // draw from. The row with domain 3 is left out because its count of 2 is valid.
        if (c.children == 0 && c.error.empty()) {
            EXPECT_EQ(shape.random.state, before); // refused before any draw
        }
    }
}

// Pins which draw feeds which coordinate: x, y, z of the first point, then x, y, z of the second,
// each as a fraction of the scope size added to the translation. The first fraction is about
// 0.290155, so x = 10 + 2 * 0.290155 = 10.58031.
TEST(Scatter, DrawOrderOfTheUniformScopeDistribution) {
    core::ShapeRandom random(1234);
    // The values returned for seed 1234, which are also the states after each draw. A default
    // shape follows the same sequence, as its final state below shows.
    const std::vector<std::uint32_t> draws = {207178, 490277, 487181, 658415, 146304, 345098, 616822, 433351};
    for (std::uint32_t d : draws)
        EXPECT_EQ(random.next(), d);

    Shape shape;
    shape.scopeSize = {2, 3, 4};
    shape.scopeTranslation = {10, 0, 5};
    Scatter s(shape);
    s.run(SCOPE, 2, true);
    ASSERT_EQ(s.children.size(), 2u);
    EXPECT_FLOAT_EQ(s.children[0].position.x, 10.58031f);
    EXPECT_FLOAT_EQ(s.children[0].position.y, 2.059918f);
    EXPECT_FLOAT_EQ(s.children[0].position.z, 7.729214f);
    EXPECT_FLOAT_EQ(s.children[1].position.x, 11.84424f);
    EXPECT_FLOAT_EQ(s.children[1].position.y, 0.614702f);
    EXPECT_FLOAT_EQ(s.children[1].position.z, 6.933257f);
    // Six distribution draws, then one per child.
    EXPECT_EQ(shape.random.state, 433351u);
    for (const Child& c : s.children) {
        EXPECT_EQ(c.size, (Vector3f{0, 0, 0}));
        EXPECT_EQ(c.rotation, (Vector3f{0, 0, 0}));
        EXPECT_EQ(c.geometry, "point");
    }
    EXPECT_TRUE(s.context.errors.empty());
}

// Normal values come in pairs: the first call spends two draws, 207178 and 490277, and keeps the
// second value as a spare, so the next call returns it without moving the state.
TEST(Scatter, NormalRandKeepsTheSpareForTheNextOperation) {
    core::ShapeRandom random(1234);
    EXPECT_NEAR(random.gaussian(0, 1), 1.0095005, 1e-7);
    EXPECT_EQ(random.state, 490277u);
    EXPECT_NEAR(random.gaussian(0, 1), -1.1350131, 1e-7);
    EXPECT_EQ(random.state, 490277u);

    // A scatter after one normal draw starts with the spare: only x is drawn (y and z have no
    // extent), and from the spare, so no state is spent on the point.
    Shape shape;
    shape.scopeSize = {10, 0, 0};
    // Leaves the spare pending in the shape. With the center at 5 and an absolute deviation of 1,
    // the point must land at 5 - 1.1350131 = 3.8649869.
    shape.random.gaussian(0, 1);
    ScatterPoints points, normals;
    Scatter s(shape);
    ASSERT_TRUE(core::ops::distributeNormal(s.context, shape, SCOPE, CENTER, ABS, 1.0f, 1, points, normals));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, 5.0 - 1.1350131, 1e-6);
    EXPECT_EQ(points[0].y, 0.0f);
    EXPECT_EQ(shape.random.state, 490277u);
}

// With REL the deviation is a fraction of each axis: 0.5 gives 5 for the size of 10 and 1 for the
// size of 2, around the centers 5 and 1.
TEST(Scatter, RelativeDeviationScalesPerAxisAndSpendsNoDrawOnAFlatAxis) {
    Shape shape;
    shape.scopeSize = {10, 2, 0};
    // Copied before the distribution, so it starts from the same state and spare. It is advanced
    // in the required order, x then y for each point; a draw for z would shift later values and
    // fail the exact comparisons.
    core::ShapeRandom replay = shape.random;
    ScatterPoints points, normals;
    Scatter s(shape);
    ASSERT_TRUE(core::ops::distributeNormal(s.context, shape, SCOPE, CENTER, REL, 0.5f, 20, points, normals));
    ASSERT_EQ(points.size(), 20u);
    for (const Vector3f& p : points) {
        const float x = core::ops::normalRandInScope(replay, 10, 5, 5);
        const float y = core::ops::normalRandInScope(replay, 2, 1, 1);
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        EXPECT_EQ(p.z, 0.0f);
    }
    EXPECT_EQ(shape.random.state, replay.state);
    EXPECT_TRUE(normals.empty());
}

// A negative size makes the box run from the size up to zero, so x lies in [-4, 0] relative to the
// translation of 1 that the checks subtract. The absolute deviation of 3 is large against the box,
// so many raw values fall outside and have to be redrawn.
TEST(Scatter, NormalScopePointsStayInTheBoxForNegativeSizes) {
    Shape shape;
    shape.scopeSize = {-4, 2, -3};
    shape.scopeTranslation = {1, 1, 1};
    ScatterPoints points, normals;
    Scatter s(shape);
    // Every anchor of the table: back, bottom, center, front, left, right, top.
    for (std::int32_t anchor = 0; anchor < 7; ++anchor) {
        SCOPED_TRACE(anchor);
        const ScatterMean mean(anchor);
        ASSERT_TRUE(core::ops::distributeNormal(s.context, shape, SCOPE, mean, ABS, 3.0f, 200, points, normals));
        for (const Vector3f& p : points) {
            EXPECT_TRUE(p.x - 1 >= -4 && p.x - 1 <= 0) << p.x;
            EXPECT_TRUE(p.y - 1 >= 0 && p.y - 1 <= 2) << p.y;
            EXPECT_TRUE(p.z - 1 >= -3 && p.z - 1 <= 0) << p.z;
        }
    }
}

// The interval is [0, 1] but the mean is 1000 with a deviation of 1, so a fitting value would lie
// 999 deviations away and the redraw loop runs into its limit.
TEST(Scatter, TruncatedNormalGivesUpAfterTenThousandRedraws) {
    core::ShapeRandom random(1234);
    core::ShapeRandom replay = random;
    try {
        core::ops::normalRandInScope(random, 1, 1000, 1);
        FAIL() << "no error";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "normalRandInScope() : MAX_ITER reached, aborting!!");
    }
    // The first value, 10000 redraws and one more.
    for (int i = 0; i < 10002; ++i)
        replay.gaussian(1000, 1);
    // The state alone cannot pin the number of values, because one taken from the spare leaves it
    // unchanged. Comparing the spare flag as well fixes the count at 10002.
    EXPECT_EQ(random.state, replay.state);
    EXPECT_EQ(random.hasSpareGaussian, replay.hasSpareGaussian);
}

TEST(Scatter, UniformSurfacePointsFollowTheTriangleAreas) {
    // Triangles of areas 1/2 and 3/2; x + z <= 1 only on the first.
    auto mesh = lotMesh({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {3, 0, 1}}});
    auto shape = lotShape(std::move(mesh));
    ScatterPoints points, normals;
    Scatter s(*shape);
    ASSERT_TRUE(core::ops::distributeOnSurfaceUniform(s.context, *shape, 20000, points, normals));
    ASSERT_EQ(points.size(), 20000u);
    ASSERT_EQ(normals.size(), 20000u);
    double first = 0;
    bool ordered = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Points of the second triangle have x + z >= 1, so the sum tells the two apart; the
        // allowance absorbs rounding near the shared edge.
        const bool onFirst = points[i].x + points[i].z <= 1.0f + 1e-6f;
        if (onFirst)
            ++first;
        // Points come out in triangle order.
        if (i > 0 && onFirst && !(points[i - 1].x + points[i - 1].z <= 1.0f + 1e-6f))
            ordered = false;
        EXPECT_NEAR(points[i].y, 0.0f, 1e-6f);
        EXPECT_NEAR(normals[i].y, 1.0f, 1e-6f);
    }
    EXPECT_TRUE(ordered);
    const double second = 20000 - first;
    // The areas make up one and three quarters of the total, hence 5000 and 15000. A surplus d on
    // the first is a deficit d on the second, so chi2 = d * d / 3750 and the limit admits a
    // deviation of about 201 points.
    const double chi2 = (first - 5000) * (first - 5000) / 5000 + (second - 15000) * (second - 15000) / 15000;
    EXPECT_LT(chi2, 10.828) << first; // p > 0.001 at one degree of freedom
}

// Two squares of equal area should share the 200 points about evenly; the bounds of 50 and 150 are
// wide enough for chance but catch a neglected mesh. The pointer and mesh count show that sampling
// the meshes together does not merge them in the shape.
TEST(Scatter, SeveralMeshesAreDrawnFromAsOneWithoutChangingTheGeometry) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(lotMesh({rectangle(0, 0, 1, 1)}));
    meshes.push_back(lotMesh({rectangle(3, 0, 4, 1)}));
    auto shape = lotShape(std::move(meshes));
    const util::Geometry* before = shape->geometry.get();
    Scatter s(*shape);
    s.run(SURFACE, 200, true);
    ASSERT_EQ(s.children.size(), 200u);
    std::size_t left = 0;
    for (const Child& c : s.children)
        left += c.position.x <= 1.0f ? 1 : 0;
    EXPECT_GT(left, 50u);
    EXPECT_LT(left, 150u);
    EXPECT_EQ(shape->geometry.get(), before);
    EXPECT_EQ(shape->geometry->getMeshCount(), 2u);
}

// Twenty draws from seven states must repeat, and equal selection values yield one point between
// them, so 7 children result. A caller cannot count on getting the requested number from a uniform
// surface distribution.
TEST(Scatter, EqualSelectionDrawsGiveFewerChildrenInTriangleOrder) {
    // A generator cycling through 0..6: seven distinct selection values whatever the count.
    auto shape = lotShape(lotMesh({rectangle(0, 0, 1, 1), rectangle(2, 0, 3, 1)}));
    shape->random.modulus = 7;
    shape->random.multiplier = 1;
    shape->random.increment = 1;
    shape->random.state = 0;
    Scatter s(*shape);
    s.run(SURFACE, 20, true);
    ASSERT_EQ(s.children.size(), 7u);
    // Maps the left square to 0 and the right to 1 and requires that the sequence never falls:
    // after a child on the right square none may follow on the left.
    for (std::size_t i = 1; i < s.children.size(); ++i)
        EXPECT_LE(s.children[i - 1].position.x <= 1.0f ? 0 : 1, s.children[i].position.x <= 1.0f ? 0 : 1);
}

// The distribution reports its own reason first and scatter adds its general error, so the order
// in the vectors matters. The tiny square has triangles, but its area of 1e-10 is treated as zero.
TEST(Scatter, SurfaceErrorsAndZeroArea) {
    struct Case {
        const char* name;
        std::unique_ptr<Mesh> mesh;
        bool uniform;
        std::vector<std::wstring> errors;
    };
    // Rows are added one by one because each owns its mesh through a unique_ptr; an initializer
    // list would have to copy them.
    std::vector<Case> cases;
    cases.push_back({"edges only uniform",
                     std::make_unique<Mesh>("e"),
                     true,
                     {L"distributeOnSurfaceUniform() : no triangulated geometry!", L"scatter failed"}});
    cases.push_back({"edges only normal",
                     std::make_unique<Mesh>("e"),
                     false,
                     {L"distributeOnSurfaceNormal() : no triangulated geometry!", L"scatter failed"}});
    cases.push_back({"tiny",
                     lotMesh({rectangle(0, 0, 1e-5f, 1e-5f)}),
                     true,
                     {L"distributeOnSurfaceUniform() : triangulated geometry has zero area!", L"scatter failed"}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(std::move(c.mesh));
        Scatter s(*shape);
        s.run(SURFACE, 3, c.uniform);
        EXPECT_TRUE(s.children.empty());
        EXPECT_EQ(s.context.errors, c.errors);
    }
}

// The L fills three quarters of its bounding box, and the scope center (2, 1.5, 2) lies on the
// inner edge of the notch. Positions spread over the box or around its center would often miss the
// solid, yet the resulting points must lie inside.
TEST(Scatter, VolumePointsLieInsideAClosedLPrism) {
    for (bool uniform : {true, false}) {
        SCOPED_TRACE(uniform);
        auto shape = lotShape(weldedMesh(prismFaces(L_RING, 0, 3)));
        Scatter s(*shape);
        s.run(VOLUME, 200, uniform, CENTER, REL, 0.3);
        // The empty list shows that the points came from the volume and not from the surface
        // fallback, which warns.
        EXPECT_TRUE(s.context.warnings.empty());
        ASSERT_EQ(s.children.size(), 200u);
        for (const Child& c : s.children) {
            EXPECT_TRUE(insideL(c.position, 3)) << c.position.x << " " << c.position.y << " " << c.position.z;
            EXPECT_EQ(c.rotation, (Vector3f{0, 0, 0}));
        }
    }
}

// A failing volume distribution is no error: scatter warns and puts the children on the surface.
// The reason comes first and the fallback second; the two-sided quad counts as closed and so gets
// the fallback warning alone.
TEST(Scatter, OpenOrEmptyVolumesFallBackToTheSurface) {
    const std::wstring notClosed = L"Geometry is not closed, can not distribute in volume.";
    const std::wstring uniformFallback = L"Uniform distribution in volume failed, defaulting to surface.";
    const std::wstring normalFallback = L"Normal distribution in volume failed, defaulting to surface.";
    const std::wstring tries =
        L"distributeInVolumeNormal() : did not find point inside volume - check mean and stddev.";

    auto openBox = [] {
        auto faces = prismFaces(rectangle(0, 0, 2, 2), 0, 2);
        faces.erase(faces.begin() + 1); // no top
        return weldedMesh(faces);
    };
    // Two boxes with a gap around the scope centre.
    auto twoBoxes = [] {
        auto faces = prismFaces(rectangle(0, 0, 1, 1), 0, 1);
        auto right = prismFaces(rectangle(3, 0, 4, 1), 0, 1);
        faces.insert(faces.end(), right.begin(), right.end());
        return weldedMesh(faces);
    };
    // Both sides of one quad: closed, but enclosing nothing.
    auto twoSided = [] {
        auto faces =
            std::vector<std::vector<Vector3f>>{rectangle(0, 0, 2, 2), roofstest::reversedRectangle(0, 0, 2, 2)};
        return weldedMesh(faces);
    };
    struct Case {
        const char* name;
        std::unique_ptr<Mesh> mesh;
        bool uniform;
        double deviation;
        std::vector<std::wstring> warnings;
    };
    std::vector<Case> cases;
    cases.push_back({"open box uniform", openBox(), true, 0.16, {notClosed, uniformFallback}});
    cases.push_back({"open box normal", openBox(), false, 0.16, {notClosed, normalFallback}});
    // The scope is 4 wide, so the relative deviation of 0.01 is 0.04 around x = 2. The nearest box
    // wall is 1 away, or 25 deviations, so the tries run out.
    cases.push_back({"mean outside", twoBoxes(), false, 0.01, {tries, normalFallback}});
    cases.push_back({"two-sided quad", twoSided(), true, 0.16, {uniformFallback}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(std::move(c.mesh));
        Scatter s(*shape);
        s.run(VOLUME, 5, c.uniform, CENTER, REL, c.deviation);
        EXPECT_EQ(s.context.warnings, c.warnings);
        EXPECT_TRUE(s.context.errors.empty());
        ASSERT_EQ(s.children.size(), 5u);
        // Surface children: y along a face normal of the geometry.
        for (const Child& child : s.children) {
            const Vector3f y = yAxisOf(child.rotation);
            // The absolute components of a unit vector sum to 1 only if it lies along an axis;
            // halfway between two axes they would give about 1.414. The faces of these meshes are
            // axis-parallel, so either direction of a normal passes.
            EXPECT_NEAR(std::fabs(y.x) + std::fabs(y.y) + std::fabs(y.z), 1.0f, 1e-4f);
        }
    }
}

// The normal is (0, 0.866, -0.5), so a child that kept an upright y axis would fail.
TEST(Scatter, SurfaceChildrenStandOnTheTriangleNormal) {
    // A quad tilted about x by 30 degrees.
    const float c = std::cos(0.5235988f), sn = std::sin(0.5235988f);
    auto mesh = lotMesh({{{0, 0, 0}, {0, 2 * sn, 2 * c}, {2, 2 * sn, 2 * c}, {2, 0, 0}}});
    const Vector3f n = mesh->faces[0].normal;
    auto shape = lotShape(std::move(mesh));
    for (bool uniform : {true, false}) {
        SCOPED_TRACE(uniform);
        Scatter s(*shape);
        s.run(SURFACE, 10, uniform);
        // The number is not compared with 10, because uniform points with equal selection values
        // collapse into one.
        ASSERT_FALSE(s.children.empty());
        for (const Child& child : s.children) {
            const Vector3f y = yAxisOf(child.rotation);
            EXPECT_NEAR(y.x, n.x, 1e-4f);
            EXPECT_NEAR(y.y, n.y, 1e-4f);
            EXPECT_NEAR(y.z, n.z, 1e-4f);
        }
    }
}

TEST(Scatter, EqualSeedsGiveEqualChildren) {
    auto a = lotShape(lotMesh({L_RING}));
    auto b = lotShape(lotMesh({L_RING}));
    a->random.reseed(77);
    b->random.reseed(77);
    Scatter sa(*a), sb(*b);
    sa.run(SURFACE, 30, false);
    sb.run(SURFACE, 30, false);
    ASSERT_EQ(sa.children.size(), 30u);
    ASSERT_EQ(sb.children.size(), 30u);
    // Compared exactly and without tolerance: equal seeds must repeat the same draws and the same
    // arithmetic.
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(sa.children[i].position, sb.children[i].position);
        EXPECT_EQ(sa.children[i].rotation, sb.children[i].rotation);
    }
    EXPECT_EQ(a->random.state, b->random.state);
}

TEST(Scatter, ClosestPointKeepsTheFirstOfEqualMinima) {
    // The same triangle twice, facing up and then down: equal distances, the first wins.
    const std::vector<Vector3f> v = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // The sign of the normal tells which face was kept. Replacing the best face on an equal
    // distance would return the later one and fail in both rounds.
    for (bool upFirst : {true, false}) {
        SCOPED_TRACE(upFirst);
        std::vector<Mesh::Polygon> faces;
        faces.emplace_back(upFirst ? std::vector<std::uint32_t>{0, 1, 2} : std::vector<std::uint32_t>{0, 2, 1});
        faces.emplace_back(upFirst ? std::vector<std::uint32_t>{0, 2, 1} : std::vector<std::uint32_t>{0, 1, 2});
        Mesh mesh("t", v, faces);
        util::mesh::updateFaceNormals(mesh);
        Vector3f point, normal;
        // Over the triangle: the foot of the normal line.
        ASSERT_TRUE(core::ops::closestPointOnTriangleMesh(mesh, {0.2f, 2.0f, 0.2f}, point, normal));
        EXPECT_EQ(point, (Vector3f{0.2f, 0.0f, 0.2f}));
        EXPECT_EQ(normal.y, upFirst ? 1.0f : -1.0f);
        // Beside it: the closest edge point.
        ASSERT_TRUE(core::ops::closestPointOnTriangleMesh(mesh, {-1.0f, 0.5f, 0.5f}, point, normal));
        // The query point lies beside the edge at x = 0, where z runs from 0 to 1, so the closest
        // point is (0, 0, 0.5).
        EXPECT_NEAR(point.x, 0.0f, 1e-6f);
        EXPECT_NEAR(point.z, 0.5f, 1e-6f);
        EXPECT_EQ(normal.y, upFirst ? 1.0f : -1.0f);
    }
}

TEST(Scatter, ChildrenRunInsideOneTrackerLevel) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 2, 2)}));
    Scatter s(*shape);
    core::SRTracker& tracker = s.context.withTracker();
    // The children run below this node, and scatter has to come back to the very same one, however
    // many children there were.
    core::SRTracker::Node* before = tracker.current;
    s.run(SURFACE, 4, true);
    EXPECT_EQ(s.children.size(), 4u);
    EXPECT_EQ(tracker.current, before);
}
