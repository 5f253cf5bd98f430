// The plane roofs on the top face against the fake context: closed forms, angle limits, gable
// indices, the hand-overs to the skeleton gable and the overhangs.

#include "RoofTestSupport.h"

#include "operations/roof/PlaneRoof.h"
#include "operations/roof/RoofOperations.h"
#include "operations/roof/ShedRoof.h"
#include "operations/roof/Taper.h"

#include "gnrtest/FakeOperationContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using core::Shape;
using core::ops::PlaneRoofType;
using gnrtest::FakeOperationContext;
using roofstest::checkSolid;
using roofstest::fromSecondCorner;
using roofstest::isReversedRing;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using roofstest::reversedRectangle;
using roofstest::SEP;
using roofstest::worldCorners;
using util::Mesh;
using util::Vector3f;

// The factor turns degrees into radians. The value is about 0.577, which puts the gable ridge of
// the first test at 2.887 and the hip ridge at 1.732.
const double TAN30 = std::tan(30 * 0.017453292519943295);

// buildPlaneRoof takes the type as a plain integer, which is also how the limits test can pass the
// unknown type 7.
constexpr std::int32_t PYRAMID = static_cast<std::int32_t>(PlaneRoofType::PYRAMID);
constexpr std::int32_t HIP = static_cast<std::int32_t>(PlaneRoofType::HIP);
constexpr std::int32_t GABLE = static_cast<std::int32_t>(PlaneRoofType::GABLE);

// 10 x 6 with edge 0 the 10-long side along x at z = 6.
std::unique_ptr<Shape> longFirstLot() {
    // Gable indices count from edge 0, so the starting corner decides which sides become walls.
    // The closed forms, ridge heights and overhang boxes below all depend on it.
    return lotShape(lotMesh({fromSecondCorner(rectangle(0, 0, 10, 6))}));
}

// Starts at 1 because face 0 is the base, the lot's ring reversed. A face counts as a wall when
// its slope is within 0.01 degrees of 90.
int verticalFaces(const gnrtest::WeldedSurface& s) {
    int count = 0;
    for (std::size_t f = 1; f < s.faces.size(); ++f) {
        if (std::fabs(gnrtest::slopeDegrees(s, s.faces[f]) - 90) < 0.01)
            ++count;
    }
    return count;
}

// Returns the three minima followed by the three maxima, so [1] is the lowest y, [4] the highest
// y, and [0] and [3] bound x. Without points the starting values remain and the box is inside out.
std::array<double, 6> boxOf(const gnrtest::WeldedSurface& s) {
    std::array<double, 6> b{1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    for (const auto& p : s.points) {
        for (int k = 0; k < 3; ++k) {
            b[k] = std::min(b[k], p[k]);
            b[3 + k] = std::max(b[3 + k], p[k]);
        }
    }
    return b;
}

} // namespace

// Gable (index 0, walls on the long edges) and hip at 30 degrees on 10 x 6; the pyramid at 45
// on a square of side 2.
TEST(PlaneRoof, ClosedFormSolids) {
    struct Case {
        const char* name;
        std::int32_t type;
        double volume;
        double height;
        int walls;
    };
    // The gable is a triangular prism: base 10, height 5 tan 30, length 6, about 86.6. The hip
    // volume is w * w * (3 L - w) * tan / 12 with w = 6 and L = 10, about 41.57. The ridge height
    // is half the span between the sloping sides times the tangent: the gable spans 10 since its
    // walls stand on the long edges, the hip spans 6.
    for (const Case& c : {Case{"gable", GABLE, 10 * 6 * 5 * TAN30 / 2, 5 * TAN30, 2},
                          Case{"hip", HIP, TAN30 * 36 * (30 - 6) / 12, 3 * TAN30, 0}}) {
        SCOPED_TRACE(c.name);
        auto shape = longFirstLot();
        const auto ring = fromSecondCorner(rectangle(0, 0, 10, 6));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildPlaneRoof(context, c.type, 30, false, 0, 0, 0, false));
        EXPECT_TRUE(context.warnings.empty());
        EXPECT_EQ(shape->geometry->getName(), c.type == GABLE ? "gable roof" : "hip roof");
        // Base plus four: two slopes and two walls for the gable, four slopes for the hip.
        ASSERT_EQ(shape->geometry->getMesh(0).faces.size(), 5u);
        // The base must run against the lot's ring so that it faces down and closes the solid with
        // outward normals. It must also be face 0, since the wall count and the slope loop skip
        // that one.
        EXPECT_TRUE(isReversedRing(worldCorners(*shape, 0, 0), ring));
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        const roofstest::SolidCheck solid = checkSolid(s);
        EXPECT_TRUE(solid.closed);
        EXPECT_TRUE(solid.outward);
        EXPECT_NEAR(solid.volume, c.volume, 1e-2);
        EXPECT_NEAR(boxOf(s)[4], c.height, 1e-3);
        EXPECT_EQ(verticalFaces(s), c.walls);
        // Whatever is neither base nor wall has to be a roof plane at the requested angle.
        for (std::size_t f = 1; f < s.faces.size(); ++f) {
            const double slope = gnrtest::slopeDegrees(s, s.faces[f]);
            if (std::fabs(slope - 90) > 0.01) {
                EXPECT_NEAR(slope, 30, 0.01);
            }
        }
    }
    // The same square by angle and by height. At 45 degrees the half width of 1 gives an apex at y
    // = 1. The height -1 puts the apex below the lot, so the box then runs from -1 to 0.
    for (const bool byHeight : {false, true}) {
        SCOPED_TRACE(byHeight);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 2, 2)}));
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::buildPlaneRoof(context, PYRAMID, byHeight ? -1 : 45, byHeight, 0, 0, 0, false));
        EXPECT_EQ(shape->geometry->getName(), "pyramid roof");
        const Mesh& mesh = shape->geometry->getMesh(0);
        EXPECT_EQ(mesh.faces.size(), 5u);
        EXPECT_EQ(mesh.vertices.size(), 5u + 4u);
        const auto box = boxOf(gnrtest::weldShapeSurface(*shape));
        // The apex is the top of the box in the angle case and its bottom in the height case; the
        // other end is the lot's plane at 0.
        EXPECT_NEAR(byHeight ? box[1] : box[4], byHeight ? -1 : 1, 1e-5);
        EXPECT_NEAR(byHeight ? box[4] : box[1], 0, 1e-5);
    }
}

// The angle limits of hip and gable; 89.9 and -30 pass (the -30 gable planes lean outward,
// beyond the lot).
TEST(PlaneRoof, AngleLimits) {
    struct Case {
        std::int32_t type;
        double angle;
        const wchar_t* warning; // null: accepted
    };
    // Exactly 90 and exactly 0 are refused, each with its own message, while negative angles count
    // as valid. The limit is thus on the flat and the upright plane, not on the sign.
    for (const Case& c : {Case{GABLE, 90, L"Gable roof: angle too big (90.000000 degrees), ignoring."},
                          Case{HIP, 90, L"Hip roof: angle too big (90.000000 degrees), ignoring."},
                          Case{HIP, 0, L"Hip roof: angle too small (0.000000 degrees), ignoring."},
                          Case{GABLE, 0, L"Gable roof: angle too small (0.000000 degrees), ignoring."},
                          Case{HIP, 89.9, nullptr}, Case{GABLE, -30, nullptr}, Case{HIP, -30, nullptr}}) {
        SCOPED_TRACE(c.angle);
        auto shape = longFirstLot();
        const util::Geometry* before = shape->geometry.get();
        FakeOperationContext context(*shape);
        const bool built = core::ops::buildPlaneRoof(context, c.type, c.angle, false, 0, 0, 0, false);
        if (c.warning != nullptr) {
            EXPECT_FALSE(built);
            EXPECT_EQ(context.warnings, (std::vector<std::wstring>{c.warning}));
            // A refused roof must leave the very same geometry object in place, not an equal copy.
            EXPECT_EQ(shape->geometry.get(), before);
            continue;
        }
        EXPECT_TRUE(built);
        EXPECT_TRUE(context.warnings.empty());
        // The gable planes rise from the short edges at x = 0 and x = 10, so their outward lean
        // shows in x, on both sides of the lot.
        if (c.angle < 0 && c.type == GABLE) {
            const auto box = boxOf(gnrtest::weldShapeSurface(*shape));
            EXPECT_LT(box[0], -1e-3);
            EXPECT_GT(box[3], 10 + 1e-3);
        }
    }
    auto shape = longFirstLot();
    FakeOperationContext context(*shape);
    // A type outside the enumeration returns false with one warning; nothing is built under a
    // default type.
    EXPECT_FALSE(core::ops::buildPlaneRoof(context, 7, 30, false, 0, 0, 0, false));
    EXPECT_EQ(context.warnings, (std::vector<std::wstring>{L"Roof : unknown type 7"}));
}

// Gable indices: 1.9 truncates to 1; -1 walls only edge 1; 5 acts like 1.
TEST(PlaneRoof, GableIndices) {
    // Goes through the public roof entry, where the index is still a double, so the conversion to
    // an integer is part of what is tested. Returns the number of walls and, if asked, copies out
    // the bounding box for comparison.
    auto wallsWith = [](double index, std::vector<double>* box) {
        auto shape = longFirstLot();
        FakeOperationContext context(*shape);
        core::ops::roof(context, core::ops::RoofTypeGable::of("gable"), 30, index);
        EXPECT_TRUE(context.warnings.empty());
        const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
        if (box != nullptr) {
            const auto b = boxOf(s);
            box->assign(b.begin(), b.end());
        }
        return verticalFaces(s);
    };
    std::vector<double> one, truncated, five;
    EXPECT_EQ(wallsWith(1, &one), 2);
    EXPECT_EQ(wallsWith(1.9, &truncated), 2);
    EXPECT_EQ(wallsWith(5, &five), 2);
    // Exact comparison is fine here: once the index is reduced to the same edge, the same
    // arithmetic runs. The wall count alone would not do, because index 0 also gives two walls but
    // a ridge of 5 tan 30.
    EXPECT_EQ(truncated, one);
    EXPECT_EQ(five, one);
    // Walls on the short edges: the ridge runs along x, 3 tan 30 high.
    EXPECT_NEAR(one[4], 3 * TAN30, 1e-3);
    // A single wall: the opposite short edge keeps its sloping plane.
    EXPECT_EQ(wallsWith(-1, nullptr), 1);
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so the helper
    // has to catch these before the cast and gives INT32_MIN instead. In range it drops the
    // fraction toward zero: -2.7 becomes -2, not -3.
    EXPECT_EQ(core::ops::truncatedIndex(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(core::ops::truncatedIndex(1e30), INT32_MIN);
    EXPECT_EQ(core::ops::truncatedIndex(-2.7), -2);
    // Hostile indices neither crash nor overflow.
    for (double index : {1e30, -std::numeric_limits<double>::infinity(), 2147483647.0}) {
        auto shape = longFirstLot();
        FakeOperationContext context(*shape);
        // There is no expectation on the result; returning is enough. The value 2147483647 still
        // fits the integer type, so it passes truncation unchanged, and adding 1 to it would
        // overflow.
        core::ops::roof(context, core::ops::RoofTypeGable::of("gable"), 30, index);
    }
}

// roofGable with an index on an L face, two faces or a face with a hole: the warning, then the
// skeleton gable.
TEST(PlaneRoof, IndexCheckHandsOverToTheSkeletonGable) {
    std::vector<std::unique_ptr<Shape>> shapes;
    // The L has six corners, the next lot two faces, and the last a face with a hole. Each breaks
    // a different condition for applying an index, which needs one plain four-sided face.
    shapes.push_back(lotShape(
        gnrtest::meshOf({{0, 0, 0}, {0, 0, 6}, {3, 0, 6}, {3, 0, 3}, {10, 0, 3}, {10, 0, 0}}, {{0, 1, 2, 3, 4, 5}})));
    shapes.push_back(lotShape(lotMesh({rectangle(0, 0, 10, 6), rectangle(20, 0, 30, 6)})));
    shapes.push_back(lotShape(lotMesh({rectangle(0, 0, 10, 6), reversedRectangle(4, 2, 6, 4)}, {0, 1, SEP})));
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        FakeOperationContext context(*shapes[i]);
        // Index 0 is enough to set off the check, so the warning comes from the shape of the lot
        // and not from the index value.
        core::ops::roofGable(context, 30, 1, 1, true, 0);
        ASSERT_FALSE(context.warnings.empty());
        EXPECT_EQ(context.warnings[0], L"Gable roof: can not apply index!");
        EXPECT_EQ(context.warnings.size(), 1u);
        // The name tells the builders apart: the skeleton gives "Roof", the plane version "gable
        // roof". Together with the single warning it shows that the hand-over went through.
        EXPECT_EQ(shapes[i]->geometry->getName(), "Roof");
    }
}

// The upward face of highest mean y wins; when every face looks down the first face is used.
TEST(PlaneRoof, TopFaceSelection) {
    // A wall (x = 0 plane), a low upward face and a high upward face.
    std::vector<Vector3f> v{{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2}};
    // The low face sits at y = 0 with corners 4 to 7, the high one at y = 1 with corners 8 to 11.
    // The wall's corners also average y = 1, and it comes first, so height alone would not settle
    // the choice: it must be ruled out by its normal.
    for (const Vector3f& p : rectangle(1, 0, 3, 2))
        v.push_back(p);
    for (const Vector3f& p : rectangle(4, 0, 6, 2))
        v.push_back(Vector3f{p.x, 1, p.z});
    auto mesh = gnrtest::meshOf(v, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}});
    const util::GeometryPtr g(new util::Geometry("g", std::move(mesh)));
    const core::ops::TopFace top = core::ops::findTopFace(*g, util::Matrixf::identity());
    EXPECT_TRUE(top.ok);
    EXPECT_EQ(top.face, 2u);
    // Both faces wind downward, and the second lies higher, at y = 1. Face 0 is still expected, so
    // the fallback goes by order and not by height, and it counts as a success.
    auto down = gnrtest::meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}},
                                {{0, 1, 2, 3}, {4, 5, 6}});
    const util::GeometryPtr h(new util::Geometry("h", std::move(down)));
    const core::ops::TopFace first = core::ops::findTopFace(*h, util::Matrixf::identity());
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.face, 0u);
}

// Overhangs of the plane gable: the eaves run 1 down the slope (0.866 out, 0.5 down), the roof
// planes reach 1 beyond the gable walls; the walls keep their own corners.
TEST(PlaneRoof, GableOverhangs) {
    auto shape = longFirstLot();
    FakeOperationContext context(*shape);
    core::ops::roofGable(context, 30, 1, 1, false, 0);
    EXPECT_TRUE(context.warnings.empty());
    EXPECT_EQ(shape->geometry->getName(), "gable roof");
    const gnrtest::WeldedSurface s = gnrtest::weldShapeSurface(*shape);
    const auto box = boxOf(s);
    // Index 0 puts the walls at z = 0 and z = 6 and the eaves at the x ends. One unit along a 30
    // degree slope is cos 30 = 0.866 outward, so x runs from -0.866 to 10.866, and sin 30 = 0.5
    // downward.
    EXPECT_NEAR(box[0], -std::cos(30 * 0.017453292519943295), 1e-3);
    EXPECT_NEAR(box[3], 10 + std::cos(30 * 0.017453292519943295), 1e-3);
    EXPECT_NEAR(box[1], -0.5, 1e-3);
    // Along the ridge the overhang is level, so the full 1 is added at both ends: 0 to 6 becomes
    // -1 to 7.
    EXPECT_NEAR(box[2], -1, 1e-3);
    EXPECT_NEAR(box[5], 7, 1e-3);
    // The overhanging planes must not bring vertical faces of their own; the two gable walls
    // remain the total.
    EXPECT_EQ(verticalFaces(s), 2);
}

// A non-finite overhang (let through by a disabled float check) is refused with the shape kept.
TEST(PlaneRoof, NonFiniteGableOverhangsAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
        std::wstring text;
    };
    // The last row has two bad values and expects the first to be named, so x is checked before y.
    const Case cases[] = {{nan, 1, L"nan"}, {1, inf, L"inf"}, {-inf, nan, L"-inf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        auto shape = longFirstLot();
        FakeOperationContext context(*shape);
        core::ops::roofGable(context, 30, c.x, c.y, false, 0);
        // The name "lot" belongs to the input geometry, so seeing it means no roof was stored.
        EXPECT_EQ(shape->geometry->getName(), "lot");
        // Two warnings in order: the cause from the builder, then the entry's own failure line.
        ASSERT_EQ(context.warnings.size(), 2u);
        EXPECT_EQ(context.warnings[0], L"Gable roof failed (overhang " + c.text + L" is not finite).");
        EXPECT_EQ(context.warnings[1], L"roofGable failed.");
    }
}

// Values the float check would stop, passed straight to every entry: a warning or a result,
// never a crash (run under the address and undefined-behaviour sanitizers).
TEST(RoofEntries, HostileArgumentsGiveWarningsOrResults) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using V = core::ops::RoofValueType;
    // Infinities and NaN, a finite value far beyond the integer range, and the two ends of the
    // 32-bit range, where a step further or a change of sign overflows.
    const std::vector<double> values{1e30, -inf, inf, nan, 2147483647.0, -2147483648.0};
    for (double x : values) {
        SCOPED_TRACE(x);
        // Each call gets a fresh lot and context, as an entry may replace the geometry and
        // warnings add up. Otherwise a result or a warning from one call could hide the silence of
        // the next.
        auto run = [&](auto&& call) {
            auto shape = longFirstLot();
            FakeOperationContext context(*shape);
            call(context);
            // An unchanged name means that nothing was built, and then there must be a warning. If
            // a roof was built, its form is not checked.
            if (shape->geometry->getName() == std::string("lot")) {
                EXPECT_FALSE(context.warnings.empty());
            }
        };
        // The value is tried as an index beside a good angle here, and as the angle itself in the
        // "hip", "gable" and "pyramid" lines, so that an early refusal of one argument does not
        // keep the other from being exercised.
        run([&](auto& c) { core::ops::roof(c, core::ops::RoofTypeGable::of("gable"), 30, x); });
        run([&](auto& c) { core::ops::roofGable(c, 30, 0, 0, false, x); });
        run([&](auto& c) { core::ops::roof(c, core::ops::RoofType::of("hip"), x); });
        run([&](auto& c) { core::ops::roof(c, core::ops::RoofType::of("gable"), x); });
        run([&](auto& c) { core::ops::roof(c, core::ops::RoofType::of("pyramid"), x); });
        run([&](auto& c) { core::ops::roofPyramid(c, V::of("byHeight"), x); });
        // The shed takes the value as its last argument first, then as its angle, then as its
        // height.
        run([&](auto& c) { core::ops::roofShed(c, V::of("byAngle"), 30, x); });
        run([&](auto& c) { core::ops::roofShed(c, V::of("byAngle"), x, 0); });
        run([&](auto& c) { core::ops::roofShed(c, V::of("byHeight"), x, 1); });
        run([&](auto& c) { core::ops::roofRidge(c, V::of("byAngle"), x); });
        run([&](auto& c) { core::ops::roofRidge(c, V::of("byHeight"), x); });
        run([&](auto& c) { core::ops::taper(c, x); });
        run([&](auto& c) { core::ops::roofHip(c, V::of("byHeight"), x, 0, false); });
        run([&](auto& c) { core::ops::roofGable(c, V::of("byAngle"), x, 0, 0, true); });
    }
}
