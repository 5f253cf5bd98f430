/*
 * Builds a planar graph from polygon rings, cuts its edges and measures the enclosed area. Points
 * are merged by position through index_, edges are stored as pairs of opposite half-edges, and the
 * half-edges leaving a point form a ring sorted clockwise from +y. An interior half-edge has its
 * face on the left and may name a corner, which leads to an input-space row. addMultiPolygon fills
 * the graph; splitAtCut can then put new points on edges, connectCutPoints joins points along a
 * vertical line, and computeArea walks the faces by turning clockwise at the points.
 */
#include "util/poly2d/EdgeGraph.h"

#include "util/base/HashCombine.h"
#include "util/poly2d/InputSpaceVertices.h"
#include "util/poly2d/MultiPolygon.h"
#include "util/poly2d/PolygonPointTransformer.h"
#include "util/poly2d/Selection.h"

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace util::poly2d {

double pi() {
    static const double value = std::atan2(0.0, -1.0);
    return value;
}

namespace {

// Rank and value of an angle in the clockwise order from +y; -pi (a downward edge whose dx is
// -0.0) sorts as pi.
struct AngleKey {
    int rank;
    double value;
};

// Angles come from atan2(dx, dy): +y is 0, +x is pi/2, -y is pi and -x is -pi/2. Rank 1 puts the
// negative half after the positive one, giving that clockwise order.
AngleKey angleKey(double a) {
    if (a >= 0)
        return {0, a};
    if (a <= -pi())
        return {0, pi()};
    return {1, a};
}

// Turns by half a circle and stays within (-pi, pi]: 0 gives pi, pi gives 0 and pi/2 gives -pi/2.
double twinAngle(double angle) {
    return angle <= 0 ? angle + pi() : angle - pi();
}

template <class C> C& registerOwned(ColumnSet& set, C* column, std::uint32_t id, const char* name) {
    std::unique_ptr<C> owned(column);
    set.addColumn(owned.get(), id, name, true);
    return *owned.release();
}

void reserveSet(ColumnSet& set, std::uint64_t count) {
    for (const ColumnEntry& entry : set.entries())
        entry.column->reserve(count);
}

std::uint64_t doubleBits(double v) {
    // PositionEqual treats NaNs as equal, and -0.0 as equal to 0.0, so such values must give the
    // same bits here or equal points would hash apart.
    if (v != v)
        return 0x7FF8000000000000ULL;
    return std::bit_cast<std::uint64_t>(v + 0.0);
}

} // namespace

bool anglePrecedes(double a, double b) {
    const AngleKey ka = angleKey(a);
    const AngleKey kb = angleKey(b);
    return ka.rank != kb.rank ? ka.rank < kb.rank : ka.value < kb.value;
}

std::size_t EdgeGraph::PositionHash::operator()(const Vector2<double>& p) const {
    std::uint64_t h = 0;
    hashCombine(h, doubleBits(p.x));
    hashCombine(h, doubleBits(p.y));
    return std::size_t(h);
}

bool EdgeGraph::PositionEqual::operator()(const Vector2<double>& a, const Vector2<double>& b) const {
    const auto same = [](double u, double v) { return u == v || (u != u && v != v); };
    return same(a.x, b.x) && same(a.y, b.y);
}

// The references are bound to columns the sets own, so points, corners and halfEdges must be
// declared before them in the class.
EdgeGraph::EdgeGraph()
    : position(registerOwned(points, new PropertyDataVector<Vector2<double>>({quietNaN, quietNaN}), positionColumnId,
                             "position")),
      pointLinks(registerOwned(points, new PropertyDataVector<PointConnectivity>(PointConnectivity{}),
                               pointConnectivityColumnId, "connectivity")),
      cornerRows(registerOwned(corners, new PropertyDataVector<std::uint32_t>(unknownIndex), cornerRowColumnId,
                               "input space vertex")),
      edge(registerOwned(halfEdges, new PropertyDataVector<HalfEdgeConnectivity>(HalfEdgeConnectivity{}),
                         halfEdgeConnectivityColumnId, "connectivity")),
      interior(registerOwned(halfEdges, new PropertyDataBitVector(false), interiorColumnId, "interior")) {}

EdgeGraph::~EdgeGraph() {
    index_.clear();
    halfEdges.destroyColumns();
    corners.destroyColumns();
    points.destroyColumns();
}

void EdgeGraph::reserve(std::uint64_t pointCount, std::uint64_t cornerCount, std::uint64_t halfEdgeCount) {
    reserveSet(points, pointCount);
    reserveSet(corners, cornerCount);
    reserveSet(halfEdges, halfEdgeCount);
    if (pointCount > index_.size())
        index_.reserve(pointCount);
}

std::pair<std::uint32_t, bool> EdgeGraph::addPoint(Vector2<double> p) {
    // -0.0 + 0.0 is +0.0: a stored -0.0 would give atan2 the angle -pi, outside the circle order.
    p.x += 0.0;
    p.y += 0.0;
    const std::uint32_t i = pointCount();
    auto [it, inserted] = index_.try_emplace(p, i);
    if (!inserted)
        return {it->second, false};
    // index_ must not keep a point that has no row, so a failed resize takes the entry back.
    try {
        points.resize(std::uint64_t(i) + 1);
    } catch (...) {
        index_.erase(it);
        throw;
    }
    position[i] = p;
    return {i, true};
}

std::uint32_t EdgeGraph::addCorner(std::uint32_t row) {
    const std::uint32_t c = cornerCount();
    corners.resize(std::uint64_t(c) + 1);
    cornerRows[c] = row;
    return c;
}

// The pair takes h and h + 1, with h even because half-edges are added here and in splitHalfEdge
// two at a time. No check is made for an existing edge from a to b.
std::uint32_t EdgeGraph::addEdge(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t h = halfEdgeCount();
    halfEdges.resize(std::uint64_t(h) + 2);
    const Vector2<double> pa = position[a];
    const Vector2<double> pb = position[b];
    const double angle = std::atan2(pb.x - pa.x, pb.y - pa.y);
    edge[h].angle = angle;
    edge[h].target = b;
    edge[h + 1].angle = twinAngle(angle);
    edge[h + 1].target = a;
    insertOutgoing(a, h, angle);
    insertOutgoing(b, h + 1, edge[h + 1].angle);
    return h;
}

// first names the half-edge with the smallest angle, and the ring runs clockwise from it. An equal
// angle goes behind those already there. With 0, pi/2 and pi in the ring, -pi/2 runs round to
// first and is linked before it, which is the end of the ring.
void EdgeGraph::insertOutgoing(std::uint32_t point, std::uint32_t h, double angle) {
    std::uint32_t& first = pointLinks[point].first;
    const auto linkBefore = [this](std::uint32_t at, std::uint32_t added) {
        const std::uint32_t before = edge[at].prev;
        edge[added].next = at;
        edge[added].prev = before;
        edge[before].next = added;
        edge[at].prev = added;
    };
    if (first == unknownIndex) {
        edge[h].next = edge[h].prev = h;
        first = h;
        return;
    }
    if (anglePrecedes(angle, edge[first].angle)) {
        linkBefore(first, h);
        first = h;
        return;
    }
    const std::uint32_t n = halfEdgeCount();
    std::uint32_t e = edge[first].next;
    for (std::uint32_t steps = 0; e != first && e < n && steps < n; ++steps) {
        if (anglePrecedes(angle, edge[e].angle))
            break;
        e = edge[e].next;
    }
    linkBefore(e < n ? e : first, h);
}

std::uint32_t EdgeGraph::findHalfEdge(std::uint32_t a, std::uint32_t b) const {
    const std::uint32_t first = pointLinks[a].first;
    const std::uint32_t n = halfEdgeCount();
    std::uint32_t h = first;
    for (std::uint32_t steps = 0; h < n && steps < n; ++steps) {
        if (edge[h].target == b)
            return h;
        h = edge[h].next;
        if (h == first)
            break;
    }
    return unknownIndex;
}

// On false, what was added up to the conflict stays in the graph and in vertices.
bool EdgeGraph::addMultiPolygon(const MultiPolygon& record, std::uint32_t polygonIndex,
                                PolygonPointTransformer& transform, InputSpaceVertices& vertices) {
    transform.setMultiPolygon(record);
    const std::uint64_t n = record.vertices.count();
    reserve(points.count() + n, corners.count() + n, 2 * (halfEdges.count() / 2 + n));

    // The directed edge a -> b bounding the face of the corner on its left; false when used already.
    // Repeated vertices (a == b) add no edge.
    const auto link = [this](std::uint32_t a, std::uint32_t b, std::uint32_t corner) {
        if (a == b)
            return true;
        std::uint32_t h = findHalfEdge(a, b);
        if (h != unknownIndex) {
            // A half-edge found here may have come in as the twin of a neighbour's edge; it is
            // still free then, so two rings can share a border when they run along it in opposite
            // directions.
            if (interior.get(h) || edge[h].corner != unknownIndex)
                return false;
        } else {
            h = addEdge(a, b);
        }
        interior.set(h, true);
        edge[h].corner = corner;
        return true;
    };

    for (std::uint32_t r = 0; r < record.rings.size(); ++r) {
        const MultiPolygon::Ring ring = record.rings[r];
        const std::uint32_t f = std::uint32_t(vertices.inputRows.count());
        vertices.inputRows.appendRange(record.vertices, ring.first, std::uint64_t(ring.first) + ring.count);
        for (std::uint32_t k = 0; k < ring.count; ++k)
            vertices.vertexIds[f + k] = MultiPolygonVertexIdentifier{polygonIndex, r, k};
        if (ring.count == 0)
            continue;
        const std::uint32_t p0 = addPoint(transform.transform(ring.first)).first;
        std::uint32_t previousPoint = p0;
        std::uint32_t previousCorner = addCorner(f);
        for (std::uint32_t k = 1; k < ring.count; ++k) {
            const std::uint32_t pk = addPoint(transform.transform(ring.first + k)).first;
            const std::uint32_t ck = addCorner(f + k);
            if (!link(previousPoint, pk, previousCorner))
                return false;
            previousPoint = pk;
            previousCorner = ck;
        }
        if (!link(previousPoint, p0, previousCorner))
            return false;
    }
    return true;
}

// With a running from o to t, s becomes o to n and a is left as n to t, keeping its number and
// target. s has the parity of a: for a = 5 and created = 8, s is 9 and its twin c is 8. n must
// have no half-edges yet, as its ring is overwritten.
std::uint32_t EdgeGraph::splitHalfEdge(std::uint32_t a, std::uint32_t n) {
    const std::uint32_t o = origin(a);
    const std::uint32_t created = halfEdgeCount();
    halfEdges.resize(std::uint64_t(created) + 2);
    const std::uint32_t s = created | (a & 1u);
    const std::uint32_t c = twin(s);
    const HalfEdgeConnectivity old = edge[a];

    // a was alone at o, so s links to itself; otherwise s takes over a's place in the ring, which
    // its equal angle allows without a search.
    if (old.next == a) {
        edge[s].next = edge[s].prev = s;
    } else {
        edge[s].next = old.next;
        edge[s].prev = old.prev;
        edge[old.prev].next = s;
        edge[old.next].prev = s;
    }
    edge[s].angle = old.angle;
    edge[s].target = n;
    edge[s].corner = old.corner;
    interior.set(s, interior.get(a));
    if (pointLinks[o].first == a)
        pointLinks[o].first = s;

    edge[c].angle = edge[twin(a)].angle;
    edge[c].target = o;
    edge[c].corner = unknownIndex;
    interior.set(c, interior.get(twin(a)));

    // The old corner belonged to o and went to s; a now leaves n, whose corner splitAtCut fills
    // in.
    edge[a].corner = unknownIndex;
    edge[twin(a)].target = n;
    edge[a].next = edge[a].prev = c;
    edge[c].next = edge[c].prev = a;
    pointLinks[n].first = anglePrecedes(old.angle, edge[c].angle) ? a : c;
    return s;
}

// left holds the interior half-edges not yet walked; a cycle's are removed as it is followed, so
// the scan meets a cycle once. Inconsistent links or an open chain give NaN.
double EdgeGraph::computeArea() const {
    const std::uint32_t n = halfEdgeCount();
    std::vector<std::uint64_t> left(interior.words(), interior.words() + interior.usedWords());
    if (n % 64 != 0)
        left.back() &= lowBits(n % 64);
    const auto isLeft = [&left](std::uint32_t h) { return (left[h / 64] >> (h % 64)) & 1; };
    const auto take = [&left](std::uint32_t h) { left[h / 64] &= ~(std::uint64_t(1) << (h % 64)); };
    double sum = 0;
    for (std::uint64_t e = nextSetBit(left.data(), n, 0); e < n; e = nextSetBit(left.data(), n, e + 1)) {
        const std::uint32_t first = std::uint32_t(e);
        take(first);
        const std::uint32_t start = origin(first);
        if (start >= pointCount())
            return quietNaN;
        if (edge[first].target == start)
            continue;
        double cycle = 0;
        std::uint32_t count = 1;
        std::uint32_t h = first;
        Vector2<double> p = position[start];
        for (std::uint32_t steps = 0;; ++steps) {
            const std::uint32_t t = edge[h].target;
            if (t >= pointCount() || steps > n)
                return quietNaN;
            const Vector2<double> q = position[t];
            // Square (0, 0), (1, 0), (1, 1), (0, 1): the terms are 0, 1, 1, 0, and half the sum is
            // 1. Counterclockwise cycles count as positive, clockwise ones as negative.
            cycle += p.x * q.y - q.x * p.y;
            p = q;
            if (t == start)
                break;
            const std::uint32_t back = twin(h);
            // Clockwise from the way back, the first interior half-edge not yet taken continues
            // the face on the left.
            std::uint32_t g = edge[back].next;
            for (std::uint32_t turns = 0; g != back; ++turns) {
                if (g >= n || turns > n)
                    return quietNaN;
                if (isLeft(g))
                    break;
                g = edge[g].next;
            }
            if (g == back)
                return quietNaN;
            take(g);
            h = g;
            ++count;
        }
        if (count >= 3)
            sum += cycle;
    }
    return 0.5 * sum;
}

// Returns unknownIndex without splitting when the position falls on a point that already has
// edges.
std::uint32_t splitAtCut(std::uint32_t a, EdgeGraph& graph, InputSpaceVertices& vertices, double t,
                         Vector2<double> position) {
    const auto [n, added] = graph.addPoint(position);
    if (!added && graph.pointLinks[n].first != unknownIndex)
        return unknownIndex;
    // A corner between the rows of the two ends; one known row is taken as it is.
    const auto cornerBetween = [&](std::uint32_t ra, std::uint32_t rb) {
        if (ra == unknownIndex || rb == unknownIndex)
            return graph.addCorner(ra == unknownIndex ? rb : ra);
        return graph.addCorner(vertices.addInterpolated(ra, rb, t));
    };
    const std::uint32_t back = EdgeGraph::twin(a);
    std::uint32_t forward = unknownIndex;
    std::uint32_t backward = unknownIndex;
    // edge[back].next leaves a's target in the face left of a, and edge[a].next leaves a's origin
    // in the face left of back. Both calls thus pass the origin's row first, and one t serves
    // both.
    if (graph.isInterior(a))
        forward = cornerBetween(graph.cornerRow(a), graph.cornerRow(graph.edge[back].next));
    if (graph.isInterior(back))
        backward = cornerBetween(graph.cornerRow(graph.edge[a].next), graph.cornerRow(back));
    const std::uint32_t s = graph.splitHalfEdge(a, n);
    graph.edge[a].corner = forward;
    graph.edge[EdgeGraph::twin(s)].corner = backward;
    return s;
}

// Joins the origins of lower and upper by edges straight up, through the cut points between them,
// and marks the upward half-edges in below. sorted must rise in y up to end; cursor is handed back
// so that a later call can go on from there.
bool connectCutPoints(EdgeGraph& graph, const std::uint32_t* sorted, std::uint64_t& cursor, std::uint64_t end,
                      std::uint32_t lower, std::uint32_t upper, PropertyDataBitVector& below) {
    const std::uint32_t b = graph.origin(lower);
    const std::uint32_t u = graph.origin(upper);
    if (b == u)
        return true;
    const double x = graph.position[b].x;
    const double d = graph.position[u].y;
    std::uint32_t current = b;
    double e = graph.position[b].y;
    const std::uint32_t limit = graph.pointCount() + 1;
    for (std::uint32_t steps = 0; steps < limit; ++steps) {
        // An edge straight up has angle 0 and is thus first in the ring, so looking at first is
        // enough to find and reuse one.
        const std::uint32_t h = graph.pointLinks[current].first;
        if (h < graph.halfEdgeCount()) {
            const std::uint32_t f = graph.edge[h].target;
            if (f == u) {
                below.set(h, true);
                return true;
            }
            if (f < graph.pointCount() && graph.position[f].x == x && graph.position[f].y > e) {
                below.set(h, true);
                current = f;
                e = graph.position[f].y;
                continue;
            }
        }
        std::uint32_t chosen = u;
        // With e = 1, d = 5 and cut points at 0.5, 1, 3 and 7, the first two are skipped and 3 is
        // chosen; in the next round 7 stays for a later call and u is chosen.
        while (cursor < end) {
            const std::uint32_t p = sorted[cursor];
            const double y = graph.position[p].y;
            if (y <= e) {
                ++cursor;
                continue;
            }
            if (y < d) {
                ++cursor;
                chosen = p;
            }
            break;
        }
        const std::uint32_t up = graph.addEdge(current, chosen);
        const std::uint32_t down = EdgeGraph::twin(up);
        // The next half-edge clockwise bounds the face being divided, so its corner at this point
        // also serves the new side.
        graph.edge[up].corner = graph.edge[graph.edge[up].next].corner;
        graph.edge[down].corner = graph.edge[graph.edge[down].next].corner;
        graph.interior.set(up, true);
        graph.interior.set(down, true);
        below.set(up, true);
        if (chosen == u)
            return true;
        current = chosen;
        e = graph.position[chosen].y;
    }
    return true;
}

} // namespace util::poly2d
