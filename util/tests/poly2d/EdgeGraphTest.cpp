// The split-space edge graph: merged points and shared edges, the clockwise circle order, splits and
// the total area.
#include "Poly2dRecords.h"

#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/InputSpaceVertices.h"
#include "util/poly2d/PolygonPointTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace poly2dtest;
constexpr std::uint32_t U = p2::unknownIndex;

// Graph, input rows and records of one test. add() appends the vertex rows in record order, so row
// numbers can be worked out by hand: with two squares, the first has rows 0 to 3 and the second
// rows 4 to 7.
struct Graph {
    p2::EdgeGraph graph;
    p2::InputSpaceVertices vertices;
    Records records;

    // Adds the records in order; false at the first that repeats a directed edge.
    bool add(const std::vector<std::vector<Ring>>& polygons) {
        bool ok = true;
        for (const auto& rings : polygons) {
            records.add(makeRecord(rings));
            vertices.inputRows.adoptColumns(records.list.back()->vertices, {}, false);
        }
        // Has to leave coordinates unchanged, because point() and halfEdge() look points up by
        // their input coordinates.
        p2::TransformToSplitSpace transform({1, 0}, {0, 0});
        for (std::uint32_t j = 0; j < records.list.size() && ok; ++j)
            ok = graph.addMultiPolygon(*records.list[j], j, transform, vertices);
        return ok;
    }
    // Looks a point up through addPoint, which returns the existing index for a known position. A
    // wrong coordinate would add a stray point to the graph, and the expectation then fails the
    // test.
    std::uint32_t point(double x, double y) {
        const auto [index, added] = graph.addPoint({x, y});
        EXPECT_FALSE(added) << x << ", " << y;
        return index;
    }
    std::uint32_t halfEdge(P a, P b) { return graph.findHalfEdge(point(a.x, a.y), point(b.x, b.y)); }
    // The targets of the point's circle, from its first half-edge along next.
    std::vector<std::uint32_t> circle(std::uint32_t p) const {
        std::vector<std::uint32_t> targets;
        const std::uint32_t first = graph.pointLinks[p].first;
        // The point needs an outgoing half-edge, since the loop reads edge[h] before any test. The
        // size bound ends the walk if broken links never lead back to the first half-edge.
        std::uint32_t h = first;
        do {
            targets.push_back(graph.edge[h].target);
            EXPECT_EQ(graph.edge[graph.edge[h].next].prev, h);
            h = graph.edge[h].next;
        } while (h != first && targets.size() <= graph.halfEdgeCount());
        return targets;
    }
};

// Two squares have 8 corners and 8 sides; two corners and one side coincide, which leaves 6 points
// and 7 edges, or 14 half-edges. A closing edge runs from the ring's last vertex back to its
// first, here from position 3 to position 0.
TEST(EdgeGraph, SquaresSideBySideShareOneInteriorPairWithEachSquaresCorner) {
    const Ring left = square(0, 0, 1, 1);
    struct Case {
        const char* name;
        Ring right;
        std::uint32_t rightCornerOnShared; // position in the right ring of the vertex (1, 1)
    };
    const Case cases[] = {
        {"shared edge is the closing edge", {{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 3},
        {"shared edge comes first", {{1, 1}, {1, 0}, {2, 0}, {2, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g;
        ASSERT_TRUE(g.add({{left}, {c.right}}));
        EXPECT_EQ(g.graph.pointCount(), 6u);
        EXPECT_EQ(g.graph.halfEdgeCount(), 14u);
        const std::uint32_t up = g.halfEdge({1, 0}, {1, 1});
        ASSERT_NE(up, U);
        const std::uint32_t down = p2::EdgeGraph::twin(up);
        EXPECT_EQ(g.graph.edge[down].target, g.point(1, 0));
        EXPECT_TRUE(g.graph.isInterior(up));
        EXPECT_TRUE(g.graph.isInterior(down));
        EXPECT_EQ(g.graph.cornerRow(up), 1u); // the left square's vertex (1, 0)
        // A half-edge's corner is the input vertex at its origin. down starts at (1, 1) and
        // belongs to the right square, whose rows begin at 4: row 7 in the first case, row 4 in
        // the second.
        EXPECT_EQ(g.graph.cornerRow(down), 4u + c.rightCornerOnShared);
        // Outside edges have no corner and are not interior.
        const std::uint32_t outside = p2::EdgeGraph::twin(g.halfEdge({0, 0}, {1, 0}));
        EXPECT_FALSE(g.graph.isInterior(outside));
        EXPECT_EQ(g.graph.edge[outside].corner, U);
        EXPECT_EQ(g.graph.computeArea(), 2.0);
        const p2::MultiPolygonVertexIdentifier id = g.vertices.vertexIds[4 + c.rightCornerOnShared];
        EXPECT_EQ(id.polygon, 1u);
        EXPECT_EQ(id.ring, 0u);
        EXPECT_EQ(id.vertex, c.rightCornerOnShared);
    }
}

TEST(EdgeGraph, AreaCountsHolesNegative) {
    Graph g;
    // The 4 x 4 square less the 2 x 2 hole: 16 - 4 = 12. The hole's ring runs opposite to the
    // outer one.
    ASSERT_TRUE(g.add({{square(0, 0, 4, 4), clockwiseSquare(1, 1, 3, 3)}}));
    EXPECT_EQ(g.graph.computeArea(), 12.0);
}

TEST(EdgeGraph, SignedZerosMergeAndADownwardEdgeAcrossThemIsPi) {
    Graph g;
    const auto [a, addedA] = g.graph.addPoint({-0.0, 5});
    const auto [b, addedB] = g.graph.addPoint({0.0, 5});
    EXPECT_TRUE(addedA);
    EXPECT_FALSE(addedB);
    EXPECT_EQ(a, b);
    // The point was first added with -0.0, yet the stored coordinate is +0.0.
    EXPECT_FALSE(std::signbit(g.graph.position[a].x));

    // The left side runs down from x = +0.0 to x = -0.0: without +0.0 storage atan2 gives -pi.
    Graph s;
    ASSERT_TRUE(s.add({{{{-0.0, 0}, {1, 0}, {1, 1}, {0.0, 1}}}}));
    const std::uint32_t down = s.halfEdge({0, 1}, {0, 0});
    ASSERT_NE(down, U);
    // The edge has dx = 0 and dy = -1. Angles count clockwise from north, so straight down is half
    // a turn.
    EXPECT_EQ(s.graph.edge[down].angle, p2::pi());
    EXPECT_EQ(s.graph.computeArea(), 1.0);
    // From (0, 1) the edge to (1, 1) points east, a quarter turn, and so precedes the one pointing
    // south.
    EXPECT_EQ(s.circle(s.point(0, 1)), (std::vector<std::uint32_t>{s.point(1, 1), s.point(0, 0)}));
}

TEST(EdgeGraph, CircleRunsClockwiseFromNorthWithEqualAnglesAfterExistingOnes) {
    Graph g;
    const std::uint32_t c = g.graph.addPoint({0, 0}).first;
    const std::uint32_t n = g.graph.addPoint({0, 1}).first;
    const std::uint32_t e = g.graph.addPoint({1, 0}).first;
    const std::uint32_t s = g.graph.addPoint({0, -1}).first;
    const std::uint32_t w = g.graph.addPoint({-1, 0}).first;
    const std::uint32_t n2 = g.graph.addPoint({0, 2}).first;
    const std::uint32_t ne = g.graph.addPoint({1, 1}).first;
    // The insertion order w, s, n, e differs from the expected circle, so the order must come from
    // the angles.
    for (const std::uint32_t target : {w, s, n, e})
        g.graph.addEdge(c, target);
    EXPECT_EQ(g.circle(c), (std::vector<std::uint32_t>{n, e, s, w}));
    // n2 lies in the same direction as n and is placed behind it; ne falls between north and east.
    // The point's first link stays on n.
    g.graph.addEdge(c, n2);
    g.graph.addEdge(c, ne);
    EXPECT_EQ(g.circle(c), (std::vector<std::uint32_t>{n, n2, ne, e, s, w}));
    EXPECT_EQ(g.graph.edge[g.graph.pointLinks[c].first].target, n);
}

TEST(EdgeGraph, RepeatedDirectedEdgeIsRefused) {
    Graph g;
    // The triangle runs from (0, 0) to (1, 0), just as the square's bottom side does. A neighbour
    // below that side has to run it backwards, like the lower square in the split test.
    EXPECT_FALSE(g.add({{square(0, 0, 1, 1)}, {{{0, 0}, {1, 0}, {1, -1}}}}));
    Graph ring;
    // The same refusal inside one record: the second ring repeats the square's side from (1, 0) to
    // (1, 1).
    EXPECT_FALSE(ring.add({{square(0, 0, 1, 1), {{1, 0}, {1, 1}, {2, 1}}}}));
}

TEST(EdgeGraph, DanglingChainHasNoArea) {
    Graph g;
    const std::uint32_t a = g.graph.addPoint({0, 0}).first;
    const std::uint32_t b = g.graph.addPoint({1, 0}).first;
    const std::uint32_t c = g.graph.addPoint({1, 1}).first;
    // The chain a, b, c never returns to a, so these interior half-edges bound no closed face, and
    // computeArea answers NaN rather than 0.
    for (const std::uint32_t h : {g.graph.addEdge(a, b), g.graph.addEdge(b, c)})
        g.graph.interior.set(h, true);
    EXPECT_TRUE(std::isnan(g.graph.computeArea()));
}

TEST(EdgeGraph, SplitAtCutKeepsTheFaceAndInterpolatesBothSides) {
    Graph g;
    ASSERT_TRUE(g.add({{square(0, 0, 1, 1)}, {square(0, -1, 1, 0)}}));
    const std::uint32_t rowsBefore = std::uint32_t(g.vertices.inputRows.count());
    const std::uint32_t a = g.halfEdge({0, 0}, {1, 0}); // the upper square's bottom, lower one's top
    ASSERT_NE(a, U);
    // The cut at a quarter of the edge makes s run from (0, 0) to the new point, while a keeps its
    // index and now starts at the new point.
    const std::uint32_t s = p2::splitAtCut(a, g.graph, g.vertices, 0.25, {0.25, 0});
    ASSERT_NE(s, U);
    EXPECT_EQ(s & 1, a & 1);
    const std::uint32_t n = g.point(0.25, 0);
    EXPECT_EQ(g.graph.edge[s].target, n);
    EXPECT_EQ(g.graph.origin(a), n);
    EXPECT_TRUE(g.graph.isInterior(s) && g.graph.isInterior(a));
    EXPECT_TRUE(g.graph.isInterior(p2::EdgeGraph::twin(s)) && g.graph.isInterior(p2::EdgeGraph::twin(a)));
    EXPECT_EQ(g.graph.computeArea(), 2.0);
    // One descriptor per interior side, each from the origin side to the target side.
    g.vertices.resolveInterpolated();
    // Both sides of the edge are interior, so the 8 input rows grow by two.
    ASSERT_EQ(g.vertices.inputRows.count(), rowsBefore + 2);
    const auto* positions = dynamic_cast<const p2::MultiPolygon::Positions*>(g.vertices.inputRows.column(1));
    EXPECT_EQ((*positions)[g.graph.cornerRow(a)], (P{0.25, 0}));
    // twin(s) starts at the new point on the lower square's side, so its corner is the other new
    // row, which keeps polygon 1.
    EXPECT_EQ((*positions)[g.graph.cornerRow(p2::EdgeGraph::twin(s))], (P{0.25, 0}));
    EXPECT_EQ(g.vertices.vertexIds[g.graph.cornerRow(a)].polygon, 0u);
    EXPECT_EQ(g.vertices.vertexIds[g.graph.cornerRow(p2::EdgeGraph::twin(s))].polygon, 1u);
    // A cut point on an existing point with outgoing half-edges is refused.
    EXPECT_EQ(p2::splitAtCut(a, g.graph, g.vertices, 0.5, {1, 1}), U);
}

} // namespace
