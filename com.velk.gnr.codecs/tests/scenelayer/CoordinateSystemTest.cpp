/*
 * Checks the conversion from the y-up scene frame to the z-up layer frame, for local scenes and
 * for global ones in longitude and latitude. I3SCoordSys asks its callbacks for projected or
 * geographic coordinates, so the tests steer it through GeoCallbacks and count its queries. The
 * vertical unit and radius scale follow from those answers. The last two tests cover the axis and
 * quaternion helpers on their own.
 */
#include "scenelayer/I3SCoordSys.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using util::Vector3d;

// Callbacks answering projected X and Y and geographic coordinates as the test chooses; the
// default answers are those of the runtime's callbacks base.
struct GeoCallbacks : gnrtest::NullCallbacks<gnr::Callbacks> {
    // While this is empty, queries go to the base class; they are counted either way.
    std::function<double(CoordSelector, double, double, double)> answer;
    int queries = 0;
    double srlGetCoord(size_t isIndex, CoordSelector s, double x, double y, double z, gnr::Status* status) override {
        ++queries;
        if (answer)
            return answer(s, x, y, z);
        return gnr::Callbacks::srlGetCoord(isIndex, s, x, y, z, status);
    }
};

// Points and normals map as (x, y, z) to (x, -z, y), so (1, 2, 3) becomes (1, -3, 2). The expected
// orientation is the same turn, 90 degrees about x, with sin 45° = cos 45° = 0.7071.
TEST(I3SCoordSysTest, LocalSceneWithDefaultCallbacks) {
    GeoCallbacks cb;
    I3SCoordSys cs(&cb, true, L"32631", L"EPSG");
    const struct {
        Vector3d in;
        Vector3d point;
    } cases[] = {{{1, 2, 3}, {1, -3, 2}}, {{-4.5, 0, 0.25}, {-4.5, -0.25, 0}}, {{0, -7, 0}, {0, 0, -7}}};
    for (const auto& c : cases) {
        Vector3d out;
        cs.transformPoint(out, c.in);
        EXPECT_EQ(out, c.point);
        Vector3d n;
        cs.transformNormal(n, c.in, c.in, out);
        EXPECT_EQ(n, (Vector3d{c.in.x, -c.in.z, c.in.y}));
    }
    EXPECT_EQ(cs.getVerticalUnit(), "meter");
    EXPECT_EQ(cs.getWkid(), L"32631");
    EXPECT_EQ(cs.getAuthority(), L"EPSG");
    EXPECT_EQ(cs.getNormalReferenceFrame(), "vertex-reference-frame");
    EXPECT_EQ(cs.getOrientation({5, 6, 7}), (i3s::Quaternion{0.70710678118, 0, 0, 0.70710678118}));
    EXPECT_DOUBLE_EQ(cs.transformRadius({0, 0, 0}, 2.5), 2.5);
}

TEST(I3SCoordSysTest, FeetScaleAndScaleComputedOnce) {
    GeoCallbacks cb;
    // Only projected X and Y are scaled by the callback. The height 10 becoming 32.8084 shows that
    // the vertical scale is derived from the horizontal one.
    cb.answer = [](gnr::Callbacks::CoordSelector s, double x, double, double z) {
        return s == gnr::Callbacks::CS_X ? x * 3.28084 : -z * 3.28084;
    };
    I3SCoordSys cs(&cb, true, L"2263", L"EPSG");
    EXPECT_EQ(cs.getVerticalUnit(), "feet");
    Vector3d out;
    cs.transformPoint(out, {1, 10, 0});
    EXPECT_NEAR(out.z, 32.8084, 1e-9);
    // The first transformPoint has already worked out the scale, so the second asks just for X and
    // Y.
    const int before = cb.queries;
    cs.transformPoint(out, {2, 1, 0});
    EXPECT_EQ(cb.queries - before, 2); // the scale is kept
    EXPECT_NEAR(cs.transformRadius(out, 1), 3.28084, 1e-12);
}

TEST(I3SCoordSysTest, ZeroScaleIsComputedAgain) {
    GeoCallbacks cb;
    int calls = 0;
    // Only X queries are counted. The first two answer 0 and yield scale 0, which is not kept, so
    // the next call computes it afresh and gets 1.
    cb.answer = [&calls](gnr::Callbacks::CoordSelector s, double x, double, double) {
        if (s != gnr::Callbacks::CS_X)
            return 0.0;
        ++calls;
        return calls <= 2 ? 0.0 : x; // the first scale comes out 0
    };
    I3SCoordSys cs(&cb, true, L"1", L"A");
    EXPECT_EQ(cs.transformRadius({0, 0, 0}, 4), 0);
    EXPECT_EQ(cs.transformRadius({0, 0, 0}, 4), 4);
}

TEST(I3SCoordSysTest, GlobalNormals) {
    GeoCallbacks cb;
    // The given id and authority are replaced: a global scene reports EPSG 4326.
    I3SCoordSys cs(&cb, false, L"ignored", L"ignored");
    EXPECT_EQ(cs.getWkid(), L"4326");
    EXPECT_EQ(cs.getAuthority(), L"EPSG");
    EXPECT_EQ(cs.getVerticalUnit(), "meter");
    EXPECT_EQ(cs.getNormalReferenceFrame(), "east-north-up");
    const Vector3d p{100, 5, -200};
    Vector3d g;
    cs.transformPoint(g, p);
    EXPECT_EQ(g.z, 5);
    Vector3d n;
    // Up in the scene, (0, 1, 0), has no horizontal part and must become exactly (0, 0, 1).
    cs.transformNormal(n, {0, 1, 0}, p, g);
    EXPECT_EQ(n, (Vector3d{0, 0, 1}));
    const Vector3d horizontal[] = {{1, 0, 0}, {0, 0, 1}, {-0.6, 0, 0.8}};
    for (const Vector3d& h : horizontal) {
        cs.transformNormal(n, h, p, g);
        EXPECT_NEAR(std::hypot(n.x, n.y), 1, 1e-12);
        EXPECT_EQ(n.z, 0);
    }
    // A tilted normal keeps its up part and a horizontal length of sqrt(1 - y^2).
    cs.transformNormal(n, {0.6, 0.8, 0}, p, g);
    EXPECT_NEAR(std::hypot(n.x, n.y), 0.6, 1e-12);
    EXPECT_EQ(n.z, 0.8);
}

// Since all points project alike, the normal's horizontal direction has length zero and cannot be
// normalized. The result is then the local axis swap (x, -z, y).
TEST(I3SCoordSysTest, GlobalNormalWithoutHorizontalDirectionIsNeverNaN) {
    GeoCallbacks cb;
    cb.answer = [](gnr::Callbacks::CoordSelector, double, double, double) { return 0.0; }; // every point alike
    I3SCoordSys cs(&cb, false, L"", L"");
    Vector3d n;
    cs.transformNormal(n, {0.6, 0, 0.8}, {1, 2, 3}, {0, 0, 2});
    EXPECT_EQ(n, (Vector3d{0.6, -0.8, 0}));
}

// At longitude and latitude 0 the up axis is earth-centred +x, which leaves +y as east and +z as
// north.
TEST(I3SCoordSysTest, EnuAxesAtZeroLongitudeAndLatitude) {
    const i3s::EnuAxes axes = i3s::enuAxes(0, 0);
    EXPECT_EQ(axes.east, (Vector3d{-0.0, 1, 0}));
    EXPECT_EQ(axes.north, (Vector3d{0, 0, 1}));
    EXPECT_EQ(axes.up, (Vector3d{1, 0, 0}));
}

// q and -q are the same rotation, but components are compared exactly, so the signs matter to this
// test. The half turns have w = 0, where a formula dividing by w would break down.
TEST(QuaternionTest, FromAxesAndProduct) {
    const struct {
        Vector3d a, b, c;
        i3s::Quaternion q;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0, 1}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-0.0, -0.0, -1, 0}},
        // 180 degrees about x: a.x is largest, the negated form
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, -0.0, -0.0, 0}},
        // 180 degrees about y
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-0.0, -1, -0.0, 0}},
    };
    for (const auto& c : cases) {
        const i3s::Quaternion q = i3s::quatFromAxes(c.a, c.b, c.c);
        EXPECT_EQ(q, c.q) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    // Two quarter turns about x make a half turn: x = 2 * 0.5 = 1 and w = 0.5 - 0.5 = 0.
    const i3s::Quaternion x90{std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
    const i3s::Quaternion x180 = i3s::quatMultiply(x90, x90);
    EXPECT_NEAR(x180.x, 1, 1e-15);
    EXPECT_NEAR(x180.w, 0, 1e-15);
    const i3s::Quaternion id = i3s::quatMultiply({0, 0, 0, 1}, {0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(id, (i3s::Quaternion{0.1, 0.2, 0.3, 0.4}));
}

} // namespace
