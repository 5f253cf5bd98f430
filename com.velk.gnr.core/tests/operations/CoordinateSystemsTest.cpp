// The coordinate chain and the coordinate built-ins' entries against the fake context: every
// conversion against matrices built here, translate and rotate in every system and mode, the
// array forms' warnings and getGeoCoord without callbacks.

#include "operations/CoordinateSystems.h"
#include "operations/scope/CoordinateOperations.h"

#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"
#include "values/GCArray.h"

#include "util/Matrix.h"
#include "util/Vector3.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using core::ops::CoordSystem;
using core::ops::Triple;
using util::Matrixf;
using util::Vector3f;
using Mode = srb::sel::Selector<"Mode">;
using System = srb::sel::Selector<"CoordSystem">;
using Type = srb::sel::Selector<"TypeSelector">;
using Coord = srb::sel::Selector<"CoordSelector">;

const System kSystems[] = {System::of("object"), System::of("pivot"), System::of("scope"), System::of("world")};
const char* const kNames[] = {"object", "pivot", "scope", "world"};

Matrixf rot(float x, float y, float z) {
    Matrixf m;
    Matrixf::fromEulerAngles(m, x, y, z);
    return m;
}

Matrixf frame(const Vector3f& t, const Vector3f& r) {
    Matrixf m = rot(r.x, r.y, r.z);
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

Matrixf mul(const Matrixf& a, const Matrixf& b) {
    Matrixf out;
    Matrixf::multiply(out, a, b);
    return out;
}

Vector3f apply(const Matrixf& m, const Vector3f& v) {
    Vector3f out;
    Matrixf::transformPoint(m, v, out);
    return out;
}

Vector3f applyLinear(const Matrixf& m, const Vector3f& v) {
    Vector3f out;
    Matrixf::transformVector(m, v, out);
    return out;
}

void expectNear(const Triple& a, const Vector3f& b, double tolerance = 1e-4) {
    EXPECT_NEAR(a[0], b.x, tolerance);
    EXPECT_NEAR(a[1], b.y, tolerance);
    EXPECT_NEAR(a[2], b.z, tolerance);
}

void expectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotation parts equal element by element.
void expectSameRotation(const Matrixf& a, const Matrixf& b) {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a.m[4 * j + i], b.m[4 * j + i], 2e-5f) << i << "," << j;
}

// The frame fields of a shape, to put back between cases.
struct Frame {
    explicit Frame(const core::Shape& s)
        : scopeSize(s.scopeSize), scopeTranslation(s.scopeTranslation), scopeRotation(s.scopeRotation),
          pivotPosition(s.pivotPosition), pivotRotation(s.pivotRotation) {}
    void restore(core::Shape& s) const {
        s.scopeTranslation = scopeTranslation;
        s.scopeRotation = scopeRotation;
    }
    Vector3f scopeSize, scopeTranslation, scopeRotation, pivotPosition, pivotRotation;
};

// A shape turned in every frame, in a derivation turned and placed away from the world origin.
class Coordinates : public ::testing::Test {
protected:
    Coordinates() : context(shape) {
        shape.scopeSize = {4, 3, 2};
        shape.scopeTranslation = {1, 2, 3};
        shape.scopeRotation = {10, 35, -20};
        shape.pivotPosition = {-4, 0.5f, 7};
        shape.pivotRotation = {0, -60, 15};
        context.rotation = rot(5, 30, 0);
        context.origin = {1000.5, -20.25, 3000.75};
    }
    Matrixf S() const { return frame(shape.scopeTranslation, shape.scopeRotation); }
    Matrixf P() const { return frame(shape.pivotPosition, shape.pivotRotation); }
    const Matrixf& C() const { return context.rotation; }
    // The scope origin and axes in system k: the transform from scope coordinates into k.
    Matrixf scopeInto(int k) const {
        switch (k) {
        case 0:
            return mul(P(), S());
        case 1:
            return S();
        case 2:
            return Matrixf::identity();
        default:
            return mul(C(), mul(P(), S()));
        }
    }
    // The scope origin in system k (world with the origin added).
    Vector3f originIn(int k) const {
        Vector3f o = apply(scopeInto(k), {0, 0, 0});
        if (k == 3)
            o = o + Vector3f{static_cast<float>(context.origin[0]), static_cast<float>(context.origin[1]),
                             static_cast<float>(context.origin[2])};
        return o;
    }

    core::Shape shape;
    gnrtest::FakeOperationContext context;
};

} // namespace

// Every pair of systems against the composed matrices: a scope point carried into both systems
// lands on the same point when converted from one to the other.
TEST_F(Coordinates, PositionsBetweenEverySystemFollowTheChain) {
    const Vector3f scopePoint{0.75f, -1.5f, 2.25f};
    const core::ops::CoordinateChain chain = core::ops::coordinateChain(shape, context);
    auto in = [&](int k) {
        Vector3f p = apply(scopeInto(k), scopePoint);
        return Triple{k == 3 ? p.x + context.origin[0] : p.x, k == 3 ? p.y + context.origin[1] : p.y,
                      k == 3 ? p.z + context.origin[2] : p.z};
    };
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(std::string(kNames[a]) + " -> " + kNames[b]);
            const Triple from = in(a);
            const Triple to = in(b);
            const Triple got =
                core::ops::convertPosition(chain, core::ops::coordSystemOf(a), core::ops::coordSystemOf(b), from);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], to[i], 2e-4);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(core::ops::convert(context, Coord(i), kSystems[a], kSystems[b], Type::of("pos"), from[0],
                                               from[1], from[2]),
                            to[i], 2e-4);
        }
    }
}

TEST_F(Coordinates, SameSystemAndElevation) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            core::ops::convert(context, Coord(i), System::of("world"), System::of("world"), Type::of("pos"), 5, 6, 7),
            5 + i);
    const double elevation = core::ops::scopeElevation(context);
    EXPECT_EQ(
        core::ops::convert(context, Coord::of("y"), System::of("scope"), System::of("world"), Type::of("pos"), 0, 0, 0),
        elevation);
    EXPECT_NEAR(elevation, originIn(3).y, 1e-3);
}

// Far from the world origin the offset survives: o is subtracted and added in double.
TEST_F(Coordinates, FarWorldPointsRoundTrip) {
    context.origin = {5000000.0, 12.0, -5000000.0};
    const Triple offset{1.25, 2.5, -3.75};
    const Triple world{context.origin[0] + offset[0], context.origin[1] + offset[1], context.origin[2] + offset[2]};
    const core::ops::CoordinateChain chain = core::ops::coordinateChain(shape, context);
    const Triple object = core::ops::convertPosition(chain, CoordSystem::World, CoordSystem::Object, world);
    const Triple back = core::ops::convertPosition(chain, CoordSystem::Object, CoordSystem::World, object);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i] - context.origin[i], offset[i], 1e-5);
    // The object point is C^-1 applied to the offset alone: the origin never reached the floats.
    expectNear(object, apply(core::ops::rigidInverse(C()), Vector3f{1.25f, 2.5f, -3.75f}), 1e-5);
}

// Orientations: the angles of M R(a), M the rotation from the source system to the target one.
TEST_F(Coordinates, OrientationsBetweenSystems) {
    const Vector3f a{20, -40, 70};
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            SCOPED_TRACE(std::string(kNames[from]) + " -> " + kNames[to]);
            // M takes directions of `from` to those of `to`: scope axes into `to` after scope axes into `from`.
            Matrixf m = mul(scopeInto(to), core::ops::rigidInverse(scopeInto(from)));
            const Matrixf expected = mul(m, rot(a.x, a.y, a.z));
            Triple got;
            for (int i = 0; i < 3; ++i)
                got[i] = core::ops::convert(context, Coord(i), kSystems[from], kSystems[to], Type::of("orient"), a.x,
                                            a.y, a.z);
            expectSameRotation(rot(static_cast<float>(got[0]), static_cast<float>(got[1]), static_cast<float>(got[2])),
                               expected);
            // A zero triple gives M itself.
            Triple zero;
            for (int i = 0; i < 3; ++i)
                zero[i] =
                    core::ops::convert(context, Coord(i), kSystems[from], kSystems[to], Type::of("orient"), 0, 0, 0);
            expectSameRotation(
                rot(static_cast<float>(zero[0]), static_cast<float>(zero[1]), static_cast<float>(zero[2])), m);
        }
    }
}

// The array form: three values in, three out; a longer array warns and uses the first three, a
// shorter one warns and fills with 0.
TEST_F(Coordinates, ArrayFormWarnsOnOtherSizes) {
    struct Case {
        std::vector<double> values;
        Triple used;
        std::vector<std::wstring> warnings;
    };
    const std::vector<Case> cases{
        {{1, 2, 3}, {1, 2, 3}, {}},
        {{1, 2, 3, 4}, {1, 2, 3}, {L"Array has size 4>3. Ignoring values."}},
        {{}, {0, 0, 0}, {L"Array has size 0<3. Using 0 for missing values."}},
        {{1, 2}, {1, 2, 0}, {L"Array has size 2<3. Using 0 for missing values."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        context.warnings.clear();
        const GC::FloatArrayPtr out = core::ops::convert(context, System::of("scope"), System::of("world"),
                                                         Type::of("pos"), GC::makeArray<double>(c.values));
        EXPECT_EQ(context.warnings, c.warnings);
        ASSERT_EQ(out->size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out->elements()[i],
                      core::ops::convert(context, Coord(i), System::of("scope"), System::of("world"), Type::of("pos"),
                                         c.used[0], c.used[1], c.used[2]));
    }
}

TEST_F(Coordinates, UnknownSelectorsEndTheRun) {
    EXPECT_THROW(
        core::ops::convert(context, Coord(3), System::of("scope"), System::of("world"), Type::of("pos"), 0, 0, 0),
        std::runtime_error);
    EXPECT_THROW(core::ops::convert(context, Coord(0), System(7), System::of("world"), Type::of("pos"), 0, 0, 0),
                 std::runtime_error);
    EXPECT_THROW(core::ops::convert(context, Coord(0), System::of("scope"), System::of("world"), Type(2), 0, 0, 0),
                 std::runtime_error);
}

// translate in every system and mode against the matrices: abs puts the scope origin on the
// point of that system (scope: the pivot origin moved along the scope axes), rel moves it by the
// direction of that system. Nothing but the scope position changes.
TEST_F(Coordinates, TranslateInEverySystemAndMode) {
    const Vector3f v{2.5f, -1, 4};
    const Vector3f o{static_cast<float>(context.origin[0]), static_cast<float>(context.origin[1]),
                     static_cast<float>(context.origin[2])};
    for (int k = 0; k < 4; ++k) {
        for (const bool absolute : {true, false}) {
            SCOPED_TRACE(std::string(kNames[k]) + (absolute ? " abs" : " rel"));
            const Frame before{shape};
            const Vector3f t = shape.scopeTranslation;
            const Matrixf rs = rot(shape.scopeRotation.x, shape.scopeRotation.y, shape.scopeRotation.z);
            const Matrixf p = P();
            const Matrixf cp = mul(C(), p);
            Vector3f expected;
            switch (k) {
            case 0:
                expected =
                    absolute ? apply(core::ops::rigidInverse(p), v) : t + applyLinear(core::ops::rigidInverse(p), v);
                break;
            case 1:
                expected = absolute ? v : t + v;
                break;
            case 2:
                expected = absolute ? applyLinear(rs, v) : t + applyLinear(rs, v);
                break;
            default:
                expected = absolute ? apply(core::ops::rigidInverse(cp), Vector3f{2.5f, -1, 4})
                                    : t + applyLinear(core::ops::rigidInverse(cp), v);
            }
            const double wx = k == 3 && absolute ? context.origin[0] + v.x : v.x;
            const double wy = k == 3 && absolute ? context.origin[1] + v.y : v.y;
            const double wz = k == 3 && absolute ? context.origin[2] + v.z : v.z;
            core::ops::translate(context, absolute ? Mode::of("abs") : Mode::of("rel"), kSystems[k], wx, wy, wz);
            expectNear(shape.scopeTranslation, expected);
            EXPECT_EQ(shape.scopeRotation, before.scopeRotation);
            EXPECT_EQ(shape.scopeSize, before.scopeSize);
            EXPECT_EQ(shape.pivotPosition, before.pivotPosition);
            EXPECT_EQ(shape.pivotRotation, before.pivotRotation);
            if (absolute && k != 2)
                expectNear(originIn(k) - (k == 3 ? o : Vector3f{0, 0, 0}), v, 2e-3f);
            before.restore(shape);
        }
    }
    // Another mode changes nothing.
    const Vector3f t = shape.scopeTranslation;
    core::ops::translate(context, Mode(5), System::of("pivot"), 1, 1, 1);
    core::ops::translate(context, Mode::of("abs"), System(9), 1, 1, 1);
    EXPECT_EQ(shape.scopeTranslation, t);
}

TEST(CoordinateOperations, TranslateAbsScopeUnderAQuarterTurn) {
    core::Shape shape;
    shape.scopeTranslation = {7, 8, 9};
    shape.scopeRotation = {0, 90, 0};
    gnrtest::FakeOperationContext context(shape);
    core::ops::translate(context, Mode::of("abs"), System::of("scope"), 1, 0, 0);
    expectNear(shape.scopeTranslation, Vector3f{0, 0, -1}, 1e-6f);
}

// rotate in every system and mode: abs makes the scope axes, seen in that system, R(a); rel turns
// them by R(a) about that system's axes (pivot rel adds the angles); scope turns about the scope's
// own axes. The origin stays.
TEST_F(Coordinates, RotateInEverySystemAndMode) {
    const Vector3f a{15, -25, 40};
    const Matrixf r = rot(a.x, a.y, a.z);
    for (int k = 0; k < 4; ++k) {
        for (const bool absolute : {true, false}) {
            SCOPED_TRACE(std::string(kNames[k]) + (absolute ? " abs" : " rel"));
            const Frame before{shape};
            const Vector3f originBefore = originIn(0);
            const Matrixf axesBefore = k == 2 ? S() : scopeInto(k);
            core::ops::rotate(context, absolute ? Mode::of("abs") : Mode::of("rel"), kSystems[k], a.x, a.y, a.z);
            if (k == 1) {
                EXPECT_EQ(shape.scopeRotation, absolute ? a : before.scopeRotation + a);
            }
            // Pivot rel adds the angles (checked above) rather than turning about the pivot axes.
            if (k == 2)
                expectSameRotation(S(), mul(axesBefore, r));
            else if (k != 1 || absolute)
                expectSameRotation(scopeInto(k), absolute ? r : mul(r, axesBefore));
            EXPECT_EQ(shape.scopeTranslation, before.scopeTranslation);
            expectNear(originIn(0), originBefore, 1e-5f);
            before.restore(shape);
        }
    }
    const Vector3f angles = shape.scopeRotation;
    core::ops::rotate(context, Mode(4), System::of("world"), 1, 2, 3);
    core::ops::rotate(context, Mode::of("rel"), System(-1), 1, 2, 3);
    EXPECT_EQ(shape.scopeRotation, angles);
}

TEST_F(Coordinates, RotateAbsWorldZeroAlignsWithTheWorldAndQuarterTurnsAdd) {
    core::ops::rotate(context, Mode::of("abs"), System::of("world"), 0, 0, 0);
    expectSameRotation(scopeInto(3), Matrixf::identity());
    EXPECT_EQ(shape.scopeTranslation, (Vector3f{1, 2, 3}));

    core::Shape twice = shape;
    core::Shape once = shape;
    gnrtest::FakeOperationContext a(twice);
    gnrtest::FakeOperationContext b(once);
    core::ops::rotate(a, Mode::of("rel"), System::of("scope"), 0, 90, 0);
    core::ops::rotate(a, Mode::of("rel"), System::of("scope"), 0, 90, 0);
    core::ops::rotate(b, Mode::of("rel"), System::of("scope"), 0, 180, 0);
    expectSameRotation(rot(twice.scopeRotation.x, twice.scopeRotation.y, twice.scopeRotation.z),
                       rot(once.scopeRotation.x, once.scopeRotation.y, once.scopeRotation.z));
}

// Without a derivation there are no callbacks to ask: an error ends the run, nothing is called.
TEST_F(Coordinates, GeoCoordWithoutCallbacksEndsTheRun) {
    using G = srb::sel::Selector<"GeoCoordSelector">;
    EXPECT_THROW(core::ops::getGeoCoord(context, G::of("lat")), std::runtime_error);
    try {
        core::ops::getGeoCoord(context, G(9));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal GC::GeoCoordSelector");
    }
}
