/*
 * Edits and queries closed cycles held as three parallel columns plus a list of shared graph
 * points. That list has one entry per set bit of shared, in vertex order, so the editing methods
 * turn vertex positions into list positions with sharedBefore. Arc edits and splices drop
 * hasBounds, and computeBounds has to run again before ContainmentCache::contains compares boxes.
 * That test picks a point of one cycle, if need be from interiorPoint, and hands it to
 * pointInCycle.
 */
#include "util/poly2d/BoundaryCycle.h"

#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/Selection.h"

#include <algorithm>
#include <bit>

namespace util::poly2d {

namespace {

double cross(Vector2<double> a, Vector2<double> b) {
    return a.x * b.y - a.y * b.x;
}
Vector2<double> minus(Vector2<double> a, Vector2<double> b) {
    return {a.x - b.x, a.y - b.y};
}

} // namespace

// The columns are members of this object, so they are registered as not owned and the set does not
// delete them.
BoundaryCycle::BoundaryCycle() {
    vertices.addColumn(&rows, rowColumnId, "input-space vertex", false);
    vertices.addColumn(&shared, sharedColumnId, "shared vertex", false);
    vertices.addColumn(&halfEdges, halfEdgeColumnId, "half-edge", false);
}

BoundaryCycle::~BoundaryCycle() {
    vertices.destroyColumns();
}

void BoundaryCycle::appendVertex(std::uint32_t row, std::uint32_t halfEdge, bool isShared, std::uint32_t point) {
    const std::uint64_t v = vertices.count();
    vertices.resize(v + 1);
    rows[v] = row;
    halfEdges[v] = halfEdge;
    shared.set(v, isShared);
    if (isShared)
        sharedPoints.push_back(point);
}

std::uint32_t BoundaryCycle::sharedBefore(std::uint32_t position) const {
    return std::uint32_t(countSetBits(shared.words(), position));
}

// Inverse of sharedBefore: whole words are skipped by their bit counts. With 3 shared vertices in
// word 0, k = 4 becomes 1 in word 1; if bits 2 and 6 are set there, the result is 64 + 6 = 70.
// Returns size() when k is not below the number of shared vertices.
std::uint32_t BoundaryCycle::sharedPosition(std::uint32_t k) const {
    const std::uint64_t n = vertices.count();
    const std::uint64_t words = (n + 63) / 64;
    for (std::uint64_t w = 0; w < words; ++w) {
        std::uint64_t word = shared.words()[w];
        if (w + 1 == words && n % 64 != 0)
            word &= lowBits(n % 64);
        const auto bits = std::uint32_t(std::popcount(word));
        if (k < bits) {
            // Each round clears the lowest set bit, which leaves the wanted one lowest.
            for (; k > 0; --k)
                word &= word - 1;
            return std::uint32_t(w * 64 + std::uint64_t(std::countr_zero(word)));
        }
        k -= bits;
    }
    return std::uint32_t(n);
}

void BoundaryCycle::appendArc(const BoundaryCycle& other, std::uint32_t from, std::uint32_t to) {
    const auto appendRange = [&](std::uint32_t first, std::uint32_t last) {
        vertices.appendRange(other.vertices, first, last);
        sharedPoints.insert(sharedPoints.end(), other.sharedPoints.begin() + other.sharedBefore(first),
                            other.sharedPoints.begin() + other.sharedBefore(last));
    };
    // In a cycle of 5, from 3 to 1 appends vertices 3, 4, 0, and from 2 to 2 appends 2, 3, 4, 0,
    // 1.
    if (to > from) {
        appendRange(from, to);
    } else {
        appendRange(from, other.size());
        appendRange(0, to);
    }
    hasBounds = false;
}

void BoundaryCycle::removeArc(std::uint32_t from, std::uint32_t to) {
    const auto removeRange = [&](std::uint32_t first, std::uint32_t last) {
        const std::uint32_t a = sharedBefore(first);
        const std::uint32_t b = sharedBefore(last);
        sharedPoints.erase(sharedPoints.begin() + a, sharedPoints.begin() + b);
        vertices.eraseRange(first, last);
    };
    if (to > from) {
        removeRange(from, to);
    } else {
        // The tail goes first so that [0, to) still names the same vertices.
        removeRange(from, size());
        removeRange(0, to);
    }
    hasBounds = false;
}

void BoundaryCycle::splice(BoundaryCycle& k, std::uint32_t kPosition, std::uint32_t position) {
    const std::uint32_t sharedAt = sharedBefore(position);
    const std::uint32_t kShared = k.sharedBefore(kPosition);
    // [kPosition, end) then [0, kPosition) before position.
    vertices.insertRange(k.vertices, 0, kPosition, position);
    // Inserted at the same position, this part lands ahead of the first one: for k0 k1 k2 and
    // kPosition 1, k0 goes in, then k1 k2 before it.
    vertices.insertRange(k.vertices, kPosition, k.size(), position);
    std::vector<std::uint32_t> rotated(k.sharedPoints.begin() + kShared, k.sharedPoints.end());
    rotated.insert(rotated.end(), k.sharedPoints.begin(), k.sharedPoints.begin() + kShared);
    sharedPoints.insert(sharedPoints.begin() + sharedAt, rotated.begin(), rotated.end());
    // The shoelace sums add up when both cycles pass through the same point at the joint.
    area += k.area;
    k.clear();
    hasBounds = false;
}

void BoundaryCycle::clear() {
    vertices.resize(0);
    sharedPoints.clear();
    hasBounds = false;
    area = 0;
}

void BoundaryCycle::computeBounds(const Vector2<double>* positions) {
    minX = minY = std::numeric_limits<double>::max();
    maxX = maxY = -std::numeric_limits<double>::max();
    for (std::uint32_t v = 0; v < size(); ++v) {
        const Vector2<double> p = positions[rows[v]];
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    hasBounds = true;
}

std::optional<Vector2<double>> BoundaryCycle::interiorPoint(const Vector2<double>* positions) const {
    const std::uint32_t n = size();
    const auto at = [&](std::uint32_t v) { return positions[rows[v]]; };
    if (n < 3)
        return std::nullopt;
    constexpr double third = 0.3333333333333333;
    if (n == 3) {
        const Vector2<double> a = at(0), b = at(1), c = at(2);
        return Vector2<double>{(a.x + b.x + c.x) * third, (a.y + b.y + c.y) * third};
    }
    for (std::uint32_t v = 0; v < n; ++v) {
        const std::uint32_t next = v + 1 == n ? 0 : v + 1;
        const std::uint32_t previous = v == 0 ? n - 1 : v - 1;
        const Vector2<double> pv = at(v);
        // Swapping the neighbours by orientation makes d, twice the area of the triangle, positive
        // at a convex corner for both directions of travel.
        const Vector2<double> pa = at(orientation > 0 ? next : previous);
        const Vector2<double> pb = at(orientation > 0 ? previous : next);
        const double d = cross(minus(pa, pv), minus(pb, pv));
        if (!(d > 0))
            continue;
        // The inside vertex farthest from the line AB has the smallest sum of the two weights of A
        // and B; the midpoint of V and it is strictly inside the cycle.
        bool found = false;
        double best = 0;
        Vector2<double> chosen{};
        for (std::uint32_t w = 0; w < n; ++w) {
            if (w == v || w == next || w == previous)
                continue;
            const Vector2<double> pw = minus(at(w), pv);
            // Weights of A and B times d. For V (0, 0), A (4, 0), B (0, 4), d is 16 and a vertex
            // at (1, 1) gives 4 and 4: both positive, sum 8 < 16, so inside.
            const double wa = cross(pw, minus(pb, pv));
            const double wb = cross(minus(pa, pv), pw);
            if (wa > 0 && wb > 0 && wa + wb < d && (!found || wa + wb < best)) {
                found = true;
                best = wa + wb;
                chosen = at(w);
            }
        }
        if (found)
            return Vector2<double>{(pv.x + chosen.x) * 0.5, (pv.y + chosen.y) * 0.5};
        return Vector2<double>{(pv.x + pa.x + pb.x) * third, (pv.y + pa.y + pb.y) * third};
    }
    return std::nullopt;
}

bool pointInCycle(const BoundaryCycle& cycle, const Vector2<double>* positions, Vector2<double> point) {
    const std::uint32_t n = cycle.size();
    if (n == 0)
        return false;
    bool inside = false;
    Vector2<double> a = positions[cycle.rows[n - 1]];
    for (std::uint32_t v = 0; v < n; ++v) {
        const Vector2<double> b = positions[cycle.rows[v]];
        // The half-open test on y counts a vertex level with the point once where the cycle passes
        // through it, and skips horizontal edges, which would divide by zero.
        if ((point.y < b.y) != (point.y < a.y) && point.x < (point.y - a.y) / (b.y - a.y) * (b.x - a.x) + a.x)
            inside = !inside;
        a = b;
    }
    return inside;
}

void ContainmentCache::select(const BoundaryCycle& s) {
    // The address is the key, so a cycle must keep its vertices while it stays selected.
    if (sorted_ == &s)
        return;
    sorted_ = &s;
    points_.resize(s.size());
    halfEdges_.resize(s.size());
    for (std::uint32_t v = 0; v < s.size(); ++v) {
        halfEdges_[v] = s.halfEdges[v];
        points_[v] = graph_.origin(s.halfEdges[v]);
    }
    std::sort(points_.begin(), points_.end());
    std::sort(halfEdges_.begin(), halfEdges_.end());
}

bool ContainmentCache::contains(const BoundaryCycle& s, const BoundaryCycle& c) {
    // hasBounds is not looked at here; both boxes must be current.
    if (c.size() == 0 || c.minX < s.minX || c.minY < s.minY || c.maxX > s.maxX || c.maxY > s.maxY)
        return false;
    select(s);
    std::optional<Vector2<double>> test;
    // The loop goes on after a test point is found, because a later half-edge may still have its
    // twin in s.
    for (std::uint32_t v = 0; v < c.size(); ++v) {
        const std::uint32_t h = c.halfEdges[v];
        if (std::binary_search(halfEdges_.begin(), halfEdges_.end(), EdgeGraph::twin(h)))
            return false;
        if (!test && !std::binary_search(points_.begin(), points_.end(), graph_.origin(h)))
            test = positions_[c.rows[v]];
    }
    if (!test)
        test = c.interiorPoint(positions_);
    return test && pointInCycle(s, positions_, *test);
}

} // namespace util::poly2d
