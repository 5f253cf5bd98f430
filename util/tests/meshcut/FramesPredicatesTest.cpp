// Face frames, line intersections and polygon predicates.
#include "CutTestSupport.h"

#include "util/FaceFrames.h"
#include "util/PolygonPredicates.h"

namespace {

using namespace cuttest;

// Compares coordinate frames, line intersections and polygon predicates with values worked out by
// hand. Frames are read one axis at a time: row r of a matrix is made of elements r, 4 + r and 8 +
// r, and elements 12 to 14 hold the translation. The predicates take a shared vertex array plus
// faces that hold indices into it and a stored normal. Several tests set that normal by hand,
// because results follow the stored normal and not just the order of the corners.
Vector3f row(const util::Matrixf& m, int r) {
    return {m[r], m[4 + r], m[8 + r]};
}

// The tolerance applies to each component on its own, and the text names the case when a
// comparison fails inside a loop.
void expectVec(const Vector3f& a, const Vector3f& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-6f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6f) << what;
}

TEST(FaceFrames, PlaneFaceAndEdgeFrames) {
    struct PlaneCase {
        Vector3f n;
        // Selects which row takes the normal: row 2 for type 0, row 0 for types 1 and 2. Type 3 is
        // outside that range and gives three zero rows.
        int type;
        // Apart from the zero rows of type 3 the expected frames are right-handed, r0 x r1 = r2.
        // For type 1 with normal z this is z x y = -x, hence the negative last row.
        Vector3f r0, r1, r2;
    };
    const PlaneCase planes[] = {
        {{0, 0, 1}, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, // world x projects to zero: world y
        {{0, 0, 1}, 1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {{1, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, // world z projects to zero: world y
        {{0, 0, 1}, 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const PlaneCase& c : planes) {
        util::Matrixf m = util::Matrixf::identity();
        // A stale translation, so that the check for 0 below shows that the matrix is fully
        // written and not just its axes.
        m[12] = 5;
        const std::string what = "type " + std::to_string(c.type);
        util::getPlaneTrafo(m, c.n, c.type);
        expectVec(row(m, 0), c.r0, what);
        expectVec(row(m, 1), c.r1, what);
        expectVec(row(m, 2), c.r2, what);
        EXPECT_EQ(m[12], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
    }

    // A face whose first edge runs along its normal (degenerate input) takes world y projected.
    std::vector<Vector3f> v = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    Polygon tilted({0, 1, 2});
    tilted.normal = {0, 0, 1};
    Mesh m("m", v, {tilted});
    // The corners alone would give a normal along y, since z x x = y. With z stored instead, the
    // first edge is parallel to the normal, nothing is left of it after projection, and the
    // fallback axis is used.
    m.faces[0].normal = {0, 0, 1};
    const util::Matrixf face = util::getFaceTrafo(m, 0);
    expectVec(row(face, 0), {0, 1, 0}, "face x");
    expectVec(row(face, 2), {0, 0, 1}, "face z");

    // Edge -1 is the last edge; a collapsed edge passes on to the next one.
    Mesh sq("sq", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {Polygon({0, 1, 2, 3, 4})});
    sq.faces[0].normal = {0, 0, 1};
    // The five corners make edge 4 the last one, from (0, 1, 0) back to the origin. Its direction
    // is -y, and the inward axis is normal x edge = z x -y = +x.
    const util::Matrixf last = util::getEdgeTrafo(sq, 0, -1);
    expectVec(row(last, 0), {0, -1, 0}, "edge -1");
    expectVec(row(last, 1), {1, 0, 0}, "edge -1 inward");
    expectVec(row(last, 2), {0, 0, 1}, "edge -1 normal");
    // Edge 3 joins two corners at the same place and has no direction, so the frame is that of
    // edge 4.
    expectVec(row(util::getEdgeTrafo(sq, 0, 3), 0), {0, -1, 0}, "collapsed edge 3");
    // Edge numbers wrap by the corner count: 6 mod 5 = 1.
    expectVec(row(util::getEdgeTrafo(sq, 0, 6), 0), {0, 1, 0}, "edge 6 wraps to 1");
    expectVec(util::getEdgeInwardNormal(sq.vertices, sq.faces[0], 0), {0, 1, 0}, "inward normal of edge 0");
}

TEST(FaceFrames, LineIntersections) {
    Vector3f x;
    float s = 0;
    // The arguments are point and direction for each line. These two are parallel at a distance of
    // 1, with directions of different length, and must be refused in all three modes.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_FALSE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, mode, x, s)) << mode;
    // The lines pass each other with a gap of 0.01, which is too much to count as meeting; 0.0001
    // is accepted. s is measured along the first line in units of its direction, so it reaches x =
    // 3 at s = 3.
    EXPECT_FALSE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {3, -1, 0.01f}, {0, 1, 0}, 0, x, s));
    ASSERT_TRUE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {3, -1, 0.0001f}, {0, 1, 0}, 0, x, s));
    EXPECT_NEAR(s, 3, 1e-6f);

    // The plane is n . p + d = 0, here z = 1, and the line is given by two points. The first line
    // runs parallel to the plane at z = 2; the second meets it below its first point, so the hit
    // is not limited to the stretch between the points.
    EXPECT_FALSE(util::intersectLinePlane(x, {0, 0, 1}, -1, {0, 0, 2}, {1, 0, 2}));
    ASSERT_TRUE(util::intersectLinePlane(x, {0, 0, 1}, -1, {0, 0, 2}, {0, 0, 3}));
    expectVec(x, {0, 0, 1}, "beyond the segment");
}

TEST(PolygonPredicates, ContainmentCrossingReflexAndAngles) {
    // 0-3 unit square, 4-9 L shape, 10-13 square 0.0007 off corner 2 of the unit square.
    std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0},
                               {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    const Polygon square = makeFace(v, {0, 1, 2, 3});
    const Polygon ell = makeFace(v, {4, 5, 6, 7, 8, 9});
    // Flipping only the stored normal, with the corner order kept, swaps convex and reflex. The L
    // has one reflex corner, at (1, 1), and five others, so 1 becomes 5; the square goes from 0 to
    // 4.
    for (const bool flip : {false, true}) {
        Polygon s = square, l = ell;
        if (flip) {
            s.normal = {0, 0, -1};
            l.normal = {0, 0, -1};
        }
        int reflexSquare = 0, reflexEll = 0;
        for (std::size_t i = 0; i < 4; ++i)
            reflexSquare += util::isReflexCorner(v, s, i) ? 1 : 0;
        for (std::size_t i = 0; i < 6; ++i)
            reflexEll += util::isReflexCorner(v, l, i) ? 1 : 0;
        EXPECT_EQ(reflexSquare, flip ? 4 : 0);
        EXPECT_EQ(reflexEll, flip ? 5 : 1);
    }

    struct Pair {
        float offset;
        bool coincident;
    };
    for (const Pair& p : {Pair{0.0007f, true}, Pair{0.0009f, false}}) {
        // Copied for each offset so that the three pushed vertices get indices 10 to 12 both
        // times.
        std::vector<Vector3f> w = v;
        w.push_back({1 + p.offset, 1, 0});
        w.push_back({3, 1, 0});
        w.push_back({3, 3, 0});
        EXPECT_EQ(util::haveCoincidentVertices(w, square, makeFace(w, {10, 11, 12})), p.coincident) << p.offset;
    }

    // A plus sign crosses; nested squares do not.
    std::vector<Vector3f> c = {{-2, -1, 0}, {2, -1, 0}, {2, 1, 0},   {-2, 1, 0}, {-1, -2, 0}, {1, -2, 0},
                               {1, 2, 0},   {-1, 2, 0}, {-3, -3, 0}, {3, -3, 0}, {3, 3, 0},   {-3, 3, 0}};
    const Polygon wide = makeFace(c, {0, 1, 2, 3}), tall = makeFace(c, {4, 5, 6, 7}), big = makeFace(c, {8, 9, 10, 11});
    // Each side of one bar crosses the other at (±1, ±1), although neither polygon has a corner
    // inside the other.
    EXPECT_TRUE(util::haveCrossingEdges(c, wide, tall));
    EXPECT_FALSE(util::haveCrossingEdges(c, big, wide));
    // Two corners make no polygon, so the answer is false even though they are the ends of an edge
    // of the first one.
    EXPECT_FALSE(util::haveCrossingEdges(c, wide, Polygon({0, 1})));

    // Corner angles: 90 at a square, 180 at a straight corner, 0 at a spike.
    std::vector<float> angles;
    util::getCornerAngles(square, v, angles);
    EXPECT_EQ(angles, std::vector<float>(4, 90.0f));
    std::vector<Vector3f> s = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    util::getCornerAngles(makeFace(s, {0, 1, 2, 3, 4}), s, angles);
    EXPECT_NEAR(angles[1], 180.0f, 1e-4f);
    std::vector<Vector3f> spike = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    util::getCornerAngles(makeFace(spike, {0, 1, 2, 3}), spike, angles);
    EXPECT_NEAR(angles[1], 0.0f, 1e-4f);
    // The list still holds the four angles of the spike, so a polygon without corners has to clear
    // it.
    util::getCornerAngles(Polygon(), v, angles);
    EXPECT_TRUE(angles.empty());
}

TEST(PolygonPredicates, ProjectionAndEvenOddTest) {
    std::vector<Vector3f> v = {{0, 1, 2}, {0, 4, 2}, {0, 4, 5}};
    Polygon side({0, 1, 2});
    side.normal = {1, 0, 0};
    int axis = -1;
    const auto ring = util::projectPolygonTo2D(v, side, axis);
    // The axis with the normal's largest part is dropped. With x dropped, the vertex (0, 4, 2)
    // becomes (2, 4).
    EXPECT_EQ(axis, 0);
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring[1].x, 2.0f); // (z, y)
    EXPECT_EQ(ring[1].y, 4.0f);
    EXPECT_FALSE(util::isInsideEvenOdd(0, 0, {}));

    // Every vertex of a probe face lies inside or outside the unit square, never both, also
    // on the boundary.
    std::vector<Vector3f> w = {{0, 0, 0},    {1, 0, 0},    {1, 1, 0},    {0, 1, 0},       {0, 0.5f, 0},
                               {1, 0.5f, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 0.5f, 0}, {2, 2, 0}};
    std::vector<Polygon> faces = {makeFace(w, {0, 1, 2, 3})};
    for (std::uint32_t k = 0; k < w.size(); ++k) {
        faces.resize(1);
        // With a single corner, the inside and outside questions are about the same point, so
        // exactly one of them must be true. The loop does not fix which one for boundary points,
        // only that isPointInPolygon agrees.
        Polygon probe({k});
        probe.normal = {0, 0, 1};
        faces.push_back(probe);
        const bool inside = util::polygonHasVertexInside(w, faces, 1, 0);
        const bool outside = util::polygonHasVertexOutside(w, faces, 1, 0);
        EXPECT_NE(inside, outside) << k;
        EXPECT_EQ(inside, util::isPointInPolygon(w, faces[0], w[k])) << k;
    }
    EXPECT_TRUE(util::isPointInPolygon(w, faces[0], w[8]));
    EXPECT_FALSE(util::isPointInPolygon(w, faces[0], w[9]));
    faces.resize(1);
    // Without corners there is neither a vertex inside nor one outside, so here both answers are
    // false.
    faces.push_back(Polygon());
    EXPECT_FALSE(util::polygonHasVertexInside(w, faces, 1, 0));
    EXPECT_FALSE(util::polygonHasVertexOutside(w, faces, 1, 0));
}

} // namespace
