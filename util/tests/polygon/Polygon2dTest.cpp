#include "PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace polygontest;
using util::Polygon2d;

const Ring L_RING{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const Ring UNIT_SQUARE{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(Polygon2dTest, AreaAndReflexCorners) {
    const Polygon2d l(L_RING);
    EXPECT_EQ(l.getDoubleSignedArea(), 6.0);
    for (std::size_t i = 0; i < L_RING.size(); ++i)
        EXPECT_EQ(l.isReflex(i), i == 3) << "vertex " << i;

    // A straight corner is not reflex; no triangle corner is, whatever the winding.
    const Polygon2d straight(Ring{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_FALSE(straight.isReflex(1));
    const Polygon2d clockwiseTriangle(Ring{{0, 0}, {0, 1}, {1, 0}});
    EXPECT_LT(clockwiseTriangle.getDoubleSignedArea(), 0.0);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(clockwiseTriangle.isReflex(i));

    EXPECT_EQ(Polygon2d(Ring{{0, 0}, {1, 0}}).getDoubleSignedArea(), 0.0);
    EXPECT_EQ(Polygon2d().getDoubleSignedArea(), 0.0);
}

TEST(Polygon2dTest, ContainsPointByTheEvenOddRule) {
    struct Case {
        Vector2f q;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, true}, {{1, 0.5f}, true},  {{0.5f, 1}, true}, {{1, 1}, true},
        {{0, 0.5f}, false},   {{0.5f, 0}, false}, {{0, 0}, false},   {{2, 0.5f}, false},
    };
    const Polygon2d square(UNIT_SQUARE);
    for (const Case& c : cases)
        EXPECT_EQ(square.containsPoint(c.q), c.inside) << c.q.x << ", " << c.q.y;
    EXPECT_FALSE(Polygon2d().containsPoint({0, 0}));
}

TEST(Polygon2dTest, RayCasts) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Ring ring;
        Vector2f origin;
        Vector2f direction;
        int edge;
        Vector2f hit;
    };
    const Case cases[] = {
        // Edges 1 and 2 meet the diagonal at their shared corner with equal s: the earlier wins.
        {"diagonal to a corner", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 1}, {h, h}, 1, {2, 2}},
        {"straight to an edge", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 1}, {1, 0}, 1, {2, 1}},
        // Edges behind the origin do not face it.
        {"no facing edge", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {3, 1}, {1, 0}, -1, {0, 0}},
        // The ray clips edge 2 just past its end at the reflex corner (a near hit, smaller s)
        // and then meets edge 3 just inside: the proper hit on the neighbouring edge wins.
        {"near hit at a shared vertex", L_RING, {0.5f, 0.5003f}, {h, h}, 3, {1.0f, 1.0003f}},
    };
    for (const Case& c : cases) {
        const Polygon2d::RayHit hit = Polygon2d(c.ring).castRay(c.origin, c.direction);
        EXPECT_EQ(hit.edge, c.edge) << c.name;
        if (c.edge >= 0) {
            EXPECT_NEAR(hit.point.x, c.hit.x, 2e-6) << c.name;
            EXPECT_NEAR(hit.point.y, c.hit.y, 2e-6) << c.name;
        }
    }

    // Through a vertex: the ray from vertex 2 through the reflex vertex 3 of the L meets edge 5.
    const Polygon2d l(L_RING);
    const Polygon2d::RayHit incoming = l.castRayThroughVertex(3, 2, false);
    EXPECT_EQ(incoming.edge, 5);
    EXPECT_EQ(incoming.point, (Vector2f{0, 1}));
    const Polygon2d::RayHit outgoing = l.castRayThroughVertex(3, 4, true);
    EXPECT_EQ(outgoing.edge, 0);
    EXPECT_EQ(outgoing.point, (Vector2f{1, 0}));
    // A convex corner's extension leaves the ring at once.
    EXPECT_EQ(Polygon2d(UNIT_SQUARE).castRayThroughVertex(1, 0, false).edge, -1);
}

TEST(Polygon2dTest, VertexRemovalAndRotation) {
    const double twoDegrees = 0.03490658503988659;
    Polygon2d square(Ring{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    square.removeCollinearVertices(twoDegrees);
    EXPECT_EQ(square.points, (Ring{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));

    Polygon2d triangle(Ring{{0, 0}, {1, 0}, {2, 0}});
    triangle.removeCollinearVertices(twoDegrees);
    EXPECT_EQ(triangle.points.size(), 3u);

    // A repeated point goes (an edge of length 0), and so does the straight corner after it.
    Polygon2d repeated(Ring{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    repeated.removeCollinearVertices(0.0);
    EXPECT_EQ(repeated.points, (Ring{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));

    Polygon2d negative(Ring{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    negative.removeCollinearVertices(-1.0);
    EXPECT_EQ(negative.points.size(), 5u);

    // Vertex 1 lies 0.5 off the line through its neighbours: squared 0.25.
    const Ring dented{{0, 0}, {1, 0.5f}, {2, 0}, {2, 2}, {0, 2}};
    Polygon2d kept(dented);
    kept.removeNearLineVertices(0.24);
    EXPECT_EQ(kept.points, dented);
    Polygon2d removed(dented);
    removed.removeNearLineVertices(0.25);
    EXPECT_EQ(removed.points, (Ring{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));

    Polygon2d rotated(Ring{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    rotated.rotateToSegment({2, 2.1f}, {0.1f, 2});
    EXPECT_EQ(rotated.points, (Ring{{2, 2}, {0, 2}, {0, 0}, {2, 0}}));

    EXPECT_EQ(Polygon2d().getLongestEdgeLength(), 0.0);
    EXPECT_EQ(Polygon2d(L_RING).getLongestEdgeLength(), 2.0);
    EXPECT_NEAR(Polygon2d(Ring{{0, 0}, {3, 4}, {0, 4}}).getLongestEdgeLength(), 5.0, 1e-12);
}

} // namespace
