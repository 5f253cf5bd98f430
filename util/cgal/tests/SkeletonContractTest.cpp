// Assumptions about CGAL 5.5's straight skeletons that the adapter relies on.
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/create_straight_skeleton_2.h>
#include <CGAL/create_straight_skeleton_from_polygon_with_holes_2.h>

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

using namespace cgaltest;
using cgal::Kernel;
using cgal::SkeletonView;

// Only the stored halfedge and its twin are looked at, not the whole ring around the vertex. A
// negative face marks the outside, so a vertex counts as contour when either side of that one edge
// has no face.
bool isContour(const SkeletonView& s, const SkeletonView::Vertex& v) {
    return s.halfedges[v.halfedge].face < 0 || s.halfedges[s.halfedges[v.halfedge].twin].face < 0;
}

// CGAL expects the outer ring counter-clockwise and the holes clockwise, so callers pass holes
// through reversed().
SkeletonView interiorView(const Ring& outer, const std::vector<Ring>& holes = {}) {
    const auto p = points(outer);
    std::deque<cgal::Polygon> hs;
    for (const Ring& h : holes) {
        const auto q = points(h);
        hs.emplace_back(q.begin(), q.end());
    }
    const cgal::SkeletonPtr s =
        CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), hs.begin(), hs.end(), Kernel());
    EXPECT_TRUE(s);
    return cgal::makeSkeletonView(*s);
}

// Counter-clockwise, with one reflex corner at (2, 2) and x running from 0 to 6; the exterior test
// relies on that x range.
const Ring kLShape{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}};

TEST(SkeletonContract, ContourVertexIdsFollowInputOrderOuterRingFirst) {
    const Ring hole = reversed(square(3, 3, 2));
    const SkeletonView s = interiorView(square(0, 0, 10), {hole});
    // Outer ring and hole are joined in input order so that a vertex id indexes the list directly:
    // id 5 is the hole's second point, (5, 5).
    std::vector<std::array<float, 2>> expected = square(0, 0, 10);
    expected.insert(expected.end(), hole.begin(), hole.end());
    int contour = 0;
    for (const auto& v : s.vertices) {
        if (!isContour(s, v))
            continue;
        ++contour;
        // These bounds are asserts because the id is used as an index just below.
        ASSERT_GE(v.id, 0);
        ASSERT_LT(v.id, 8);
        EXPECT_EQ(v.x, expected[v.id][0]);
        EXPECT_EQ(v.y, expected[v.id][1]);
        EXPECT_EQ(v.time, 0.0);
    }
    EXPECT_EQ(contour, 8);
}

// CGAL builds the exterior skeleton as the interior one of a frame with the polygon as its hole,
// which is why the polygon's points come back reversed.
TEST(SkeletonContract, ExteriorSkeletonHasFrameCornersFirstThenPolygonReversed) {
    const auto p = points(kLShape);
    const cgal::SkeletonPtr sk = CGAL::create_exterior_straight_skeleton_2(2.0, p.begin(), p.end(), Kernel());
    ASSERT_TRUE(sk);
    const SkeletonView s = cgal::makeSkeletonView(*sk);
    const Ring rev = reversed(kLShape);
    int frame = 0;
    for (const auto& v : s.vertices) {
        if (!isContour(s, v))
            continue;
        if (v.id < 4) {
            ++frame;
            // A frame corner has to lie left or right of the L, whose x runs from 0 to 6.
            EXPECT_TRUE(v.x < 0 || v.x > 6) << v.id;
            continue;
        }
        // Ids past the frame are shifted by 4: id 4 is rev[0], (0, 5), and id 9 is rev[5], (0, 0).
        ASSERT_LT(v.id - 4, static_cast<int>(rev.size()));
        EXPECT_EQ(v.x, rev[v.id - 4][0]);
        EXPECT_EQ(v.y, rev[v.id - 4][1]);
    }
    EXPECT_EQ(frame, 4);
}

TEST(SkeletonContract, EachFaceHasOneContourHalfedgeFromRingPredecessorToVertexK) {
    const Ring ring = kLShape;
    const SkeletonView s = interiorView(ring);
    ASSERT_EQ(s.faces.size(), ring.size());
    for (std::size_t k = 0; k < s.faces.size(); ++k) {
        int contourCount = 0;
        int h = s.faces[k].halfedge;
        int contour = -1;
        // The step limit ends the walk even if the next links never lead back to the starting
        // halfedge.
        for (std::size_t steps = 0; steps <= s.halfedges.size(); ++steps) {
            if (s.halfedges[s.halfedges[h].twin].face < 0) {
                ++contourCount;
                contour = h;
            }
            h = s.halfedges[h].next;
            if (h == s.faces[k].halfedge)
                break;
        }
        ASSERT_EQ(contourCount, 1) << k;
        const auto& target = s.vertices[s.halfedges[contour].vertex];
        // A halfedge stores the vertex it points to, so its source is read from the twin.
        const auto& source = s.vertices[s.halfedges[s.halfedges[contour].twin].vertex];
        EXPECT_EQ(target.id, static_cast<int>(k));
        // Adding ring.size() before subtracting keeps the unsigned index from wrapping: for k = 0
        // it gives 5, so face 0 belongs to the closing edge from (0, 5) to (0, 0).
        EXPECT_EQ(source.id, static_cast<int>((k + ring.size() - 1) % ring.size()));
    }
}

TEST(SkeletonContract, ContourVertexStoredHalfedgeHasFaceAndItsTwinNone) {
    const SkeletonView s = interiorView(kLShape);
    for (const auto& v : s.vertices) {
        if (!isContour(s, v))
            continue;
        // This fixes which of the two sides accepted by isContour occurs: the stored halfedge is
        // the inner one, and its twin faces the outside.
        EXPECT_GE(s.halfedges[v.halfedge].face, 0);
        EXPECT_LT(s.halfedges[s.halfedges[v.halfedge].twin].face, 0);
    }
}

TEST(SkeletonContract, NodeTimesAreDistancesToTheirFacesContourLines) {
    const Ring ring = kLShape;
    const SkeletonView s = interiorView(ring);
    // Each node lies on the faces around it; its time is its distance to each face's edge line.
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        // Face f belongs to the edge from point f - 1 to point f, the numbering checked by the
        // face test above.
        const auto& a = ring[(f + ring.size() - 1) % ring.size()];
        const auto& b = ring[f];
        const double ex = b[0] - a[0], ey = b[1] - a[1], len = std::hypot(ex, ey);
        int h = s.faces[f].halfedge;
        do {
            const auto& v = s.vertices[s.halfedges[h].vertex];
            // The cross product divided by the edge length is the perpendicular distance. For face
            // 1, from (0, 0) to (6, 0), it reduces to |v.y|. Contour corners of the face take part
            // too, with time and distance both 0.
            const double dist = std::fabs((v.x - a[0]) * ey - (v.y - a[1]) * ex) / len;
            // The tolerance is absolute up to distance 1 and relative beyond it.
            EXPECT_NEAR(v.time, dist, 1e-9 * std::max(1.0, dist));
            h = s.halfedges[h].next;
        } while (h != s.faces[f].halfedge);
    }
}

TEST(SkeletonContract, TenSquareHasOneCentreNode) {
    const SkeletonView s = interiorView(square(0, 0, 10));
    int nodes = 0;
    for (const auto& v : s.vertices) {
        if (isContour(s, v))
            continue;
        ++nodes;
        EXPECT_EQ(v.x, 5.0);
        EXPECT_EQ(v.y, 5.0);
        EXPECT_EQ(v.time, 5.0);
    }
    // All four bisectors meet at (5, 5) at time 5, half the side. A count of 1 means the
    // coinciding events end in a single node, not several at the same place.
    EXPECT_EQ(nodes, 1);
}

// A true result says nothing about orientation or the number of points, so code that needs a
// counter-clockwise ring of three or more points has to check both separately.
TEST(SkeletonContract, IsSimpleRejectsRepeatsAndBowTiesAcceptsCollinearClockwiseAndShortRings) {
    struct Case {
        const char* name;
        Ring ring;
        bool simple;
    };
    const Case cases[] = {
        {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}}, false},
        {"bow-tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
        {"collinear point", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, true},
        {"clockwise", reversed(square(0, 0, 1)), true},
        {"one point", {{0, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, true},
    };
    for (const Case& c : cases) {
        const auto p = points(c.ring);
        EXPECT_EQ(CGAL::is_simple_2(p.begin(), p.end(), Kernel()), c.simple) << c.name;
    }
}

} // namespace
