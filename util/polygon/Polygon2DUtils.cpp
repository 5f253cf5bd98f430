/*
 * Cuts a polygon with holes into pieces by extending edges at the region's reflex corners until
 * they hit another edge. Each round collects a piece's candidates, selects a division or a bridge
 * and applies it; the new pieces enter the next round, and a piece without a selected cut goes to
 * the result. A division splits the outer ring in two, while a bridge merges a hole into the outer
 * ring. Because of the length limit, a finished piece may still have reflex corners. Holes are
 * passed between pieces as shared pointers, so changing a ring in place would affect every piece
 * holding it.
 */
#include "util/polygon/Polygon2DUtils.h"

#include "util/polygon/Polygon2dMath.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace util::Polygon2DUtils {

using namespace polygon2d;

namespace {

// This limit applies to cuts from the outer ring to itself; cuts that end on or start from a hole
// are not measured against it.
constexpr float OUTER_CUT_MIN_ANGLE_DEGREES = 2.0f;
constexpr float RADIANS_TO_DEGREES = 57.29578f;

// isReflex answers false on every ring of three vertices, which is right for a counter-clockwise
// triangle; every corner of a clockwise triangular hole is reflex for the region around it.
bool isRegionReflex(const Polygon2d& ring, std::size_t i, bool isHole) {
    const std::vector<Vector2f>& p = ring.points;
    // A negative cross product of the incoming and outgoing edges is a right turn. For the
    // clockwise triangle (0, 0), (0, 1), (1, 0) at i = 1, the edges are (0, 1) and (1, -1) and the
    // product is -1.
    if (isHole && p.size() == 3)
        return cross(p[i] - p[(i + 2) % 3], p[(i + 1) % 3] - p[i]) < 0.0f;
    return ring.isReflex(i);
}

float distance(const Vector2f& a, const Vector2f& b) {
    return norm(a - b);
}

// The shortest entry of a direction's local candidates goes into the candidates.
void addShortest(const CutCandidates& local, CutCandidates& candidates) {
    if (!local.empty())
        candidates.insert(*local.begin());
}

// Rays along `direction` from `origin` into every hole but `skipHole`.
void castIntoHoles(const Polygon2dWithHoles& polygon, const Vector2f& origin, const Vector2f& direction, int skipHole,
                   const Cut& cut, CutCandidates& local) {
    // A skipHole of -1 matches no index, so no hole is left out. The copied cut keeps its origin,
    // and just the target fields are replaced.
    for (std::size_t j = 0; j < polygon.holes.size(); ++j) {
        if (int(j) == skipHole || !polygon.holes[j])
            continue;
        const Polygon2d::RayHit hit = polygon.holes[j]->castRay(origin, direction);
        if (hit.edge < 0)
            continue;
        Cut c = cut;
        c.targetRing = int(j);
        c.targetEdge = std::size_t(hit.edge);
        c.hitPoint = hit.point;
        local.insert({distance(hit.point, origin), c});
    }
}

void collectOuterVertex(const Polygon2dWithHoles& polygon, std::size_t v, CutCandidates& candidates) {
    const Polygon2d& outer = *polygon.outer;
    const std::vector<Vector2f>& p = outer.points;
    const std::size_t n = p.size();
    const std::size_t prev = (v + n - 1) % n;
    const std::size_t next = (v + 1) % n;
    // (a) extends the incoming edge, (b) the outgoing one backwards.
    for (int direction = 0; direction < 2; ++direction) {
        const std::size_t from = direction == 0 ? prev : next;
        const std::size_t other = direction == 0 ? next : prev;
        const Polygon2d::RayHit hit = outer.castRayThroughVertex(v, from, true);
        // A miss on the incoming edge's extension gives up the whole vertex, while a miss on the
        // outgoing one skips that direction alone.
        if (hit.edge < 0) {
            if (direction == 0)
                return;
            continue;
        }
        // One direction's outer hit and hole hits compete here, and the shortest goes on. A cut to
        // the outer ring is therefore chosen only when no hole was hit sooner on the same ray.
        CutCandidates local;
        Cut cut{-1, direction == 0 ? prev : v, v, -1, std::size_t(hit.edge), hit.point};
        // Keeps out cuts that run within 2 degrees of the other edge at v.
        if (cornerAngleDegrees(p[other], p[v], hit.point) > OUTER_CUT_MIN_ANGLE_DEGREES)
            local.insert({distance(hit.point, p[v]), cut});
        castIntoHoles(polygon, p[v], unit(p[v] - p[from]), -1, cut, local);
        addShortest(local, candidates);
    }
}

void collectHoleVertex(const Polygon2dWithHoles& polygon, std::size_t k, std::size_t f, CutCandidates& candidates) {
    const std::vector<Vector2f>& h = polygon.holes[k]->points;
    const std::size_t m = h.size();
    const std::size_t prev = (f + m - 1) % m;
    const std::size_t next = (f + 1) % m;
    for (int direction = 0; direction < 2; ++direction) {
        const std::size_t from = direction == 0 ? prev : next;
        const Vector2f d = unit(h[f] - h[from]);
        const Polygon2d::RayHit hit = polygon.outer->castRay(h[f], d);
        if (hit.edge < 0) {
            if (direction == 0)
                return;
            continue;
        }
        CutCandidates local;
        const Cut cut{int(k), direction == 0 ? prev : f, f, -1, std::size_t(hit.edge), hit.point};
        local.insert({distance(hit.point, h[f]), cut});
        // The vertex's own hole is skipped, so a cut never links a hole to itself.
        castIntoHoles(polygon, h[f], d, int(k), cut, local);
        addShortest(local, candidates);
    }
}

std::shared_ptr<Polygon2dWithHoles> makePiece(std::vector<Vector2f> ring) {
    auto piece = std::make_shared<Polygon2dWithHoles>();
    piece->outer = std::make_shared<Polygon2d>(std::move(ring));
    return piece;
}

bool isLargeEnough(const Polygon2d& ring) {
    // The area is signed and not made absolute, so a ring's orientation counts as well as its
    // size.
    return ring.getDoubleSignedArea() * 0.5 > double(MIN_PART_AREA);
}

// Walks the outer ring once, switching between the two rings at the cut vertex and at the hit
// edge. In the L shape (0,0), (4,0), (4,2), (2,2), (2,4), (0,4), extending edge 2 through vertex 3
// hits edge 5 at (0,2). The rings become (0,0), (4,0), (4,2), (0,2) and (2,2), (2,4), (0,4),
// (0,2).
void applyDivision(const Polygon2dWithHoles& piece, const Cut& cut,
                   std::vector<std::shared_ptr<Polygon2dWithHoles>>& next) {
    const std::vector<Vector2f>& p = piece.outer->points;
    // An edge has the index of its start vertex, so equality means the outgoing edge was extended
    // backwards. The cut vertex lies on a straight run in one of the two rings; pushing it before
    // or after the switch puts it in the other ring only.
    const bool kind2 = cut.extendedEdge == cut.vertex;
    Polygon2d rings[2];
    int current = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (kind2)
            rings[current].points.push_back(p[i]);
        if (i == cut.vertex)
            current ^= 1;
        if (!kind2)
            rings[current].points.push_back(p[i]);
        if (i == cut.targetEdge) {
            // The hit point lies between p[i] and p[i + 1], so it follows p[i] and becomes a
            // corner of both rings.
            rings[current].points.push_back(cut.hitPoint);
            rings[current ^ 1].points.push_back(cut.hitPoint);
            current ^= 1;
        }
    }
    for (Polygon2d& ring : rings) {
        removeShortEdges(ring);
        if (ring.points.size() < 3)
            continue;
        std::shared_ptr<Polygon2dWithHoles> newPiece = makePiece(std::move(ring.points));
        if (!isLargeEnough(*newPiece->outer))
            continue;
        // Each ring is tested by itself, so a hole may go to both pieces or to neither.
        for (const std::shared_ptr<Polygon2d>& hole : piece.holes) {
            if (hole && !hole->points.empty() && newPiece->outer->containsPoint(hole->points.front()))
                newPiece->holes.push_back(hole);
        }
        next.push_back(std::move(newPiece));
    }
}

// Turns the outer ring and one hole into a single ring that runs along the cut to the hole, once
// around it and back. The cut must have exactly one end on the outer ring, which selectCuts
// ensures for the first cut of a pair.
void applyBridge(const Polygon2dWithHoles& piece, const Cut& cut,
                 std::vector<std::shared_ptr<Polygon2dWithHoles>>& next) {
    const std::vector<Vector2f>& p = piece.outer->points;
    const bool fromOuter = cut.originRing < 0;
    const std::size_t holeIndex = std::size_t(fromOuter ? cut.targetRing : cut.originRing);
    if (holeIndex >= piece.holes.size() || !piece.holes[holeIndex])
        return;
    const std::vector<Vector2f>& h = piece.holes[holeIndex]->points;
    const std::size_t m = h.size();
    const std::size_t outerEnd = fromOuter ? cut.vertex : cut.targetEdge;
    if (m == 0 || outerEnd >= p.size())
        return;
    // The hole is walked from the vertex after `holeStart` once around, back to `holeStart`.
    const std::size_t holeStart = fromOuter ? cut.targetEdge : cut.extendedEdge;

    // The outer ring is left after vertex outerEnd and entered again after the hole.
    std::vector<Vector2f> ring;
    // The three extra places are for the hit point, pushed twice, and the repeated outer vertex.
    // An outer ring of 4 and a hole of 3 give up to 10 points.
    ring.reserve(p.size() + m + 3);
    ring.insert(ring.end(), p.begin(), p.begin() + std::ptrdiff_t(outerEnd + 1));
    ring.push_back(cut.hitPoint);
    // With m = 3 and holeStart = 1 the order is 2, 0, 1. For a cut starting at the hole, this
    // leaves the extended edge's two ends at the ends of the walk, so the cut vertex is passed
    // once.
    for (std::size_t j = 1; j <= m; ++j)
        ring.push_back(h[(holeStart + j) % m]);
    ring.push_back(cut.hitPoint);
    if (fromOuter)
        ring.push_back(p[cut.vertex]);
    ring.insert(ring.end(), p.begin() + std::ptrdiff_t(outerEnd + 1), p.end());

    Polygon2d bridged(std::move(ring));
    removeShortEdges(bridged);
    if (bridged.points.size() < 3 || !isLargeEnough(bridged))
        return;
    std::shared_ptr<Polygon2dWithHoles> newPiece = makePiece(std::move(bridged.points));
    for (std::size_t j = 0; j < piece.holes.size(); ++j) {
        // A bridge separates no area, so the other holes carry over without a containment test.
        if (j != holeIndex)
            newPiece->holes.push_back(piece.holes[j]);
    }
    next.push_back(std::move(newPiece));
}

} // namespace

bool splitToConvexPolygonsWithHoles(const std::shared_ptr<Polygon2dWithHoles>& polygon, float maxCutLength,
                                    std::vector<std::shared_ptr<Polygon2dWithHoles>>& parts) {
    parts.clear();
    if (!polygon || !polygon->outer)
        return false;
    // The loop ends without a bound: a bridge leaves one hole fewer, and a division leaves no more
    // holes and fewer outer vertices in each piece (each ring keeps at least 3 vertices, so the
    // other has at most n - 1).
    std::vector<std::shared_ptr<Polygon2dWithHoles>> work{polygon};
    std::vector<std::shared_ptr<Polygon2dWithHoles>> next;
    CutCandidates candidates;
    std::vector<Cut> cuts;
    while (!work.empty()) {
        next.clear();
        for (const std::shared_ptr<Polygon2dWithHoles>& piece : work) {
            collectCutCandidates(*piece, candidates);
            selectCuts(candidates, maxCutLength, cuts);
            // An uncut piece is stored as the same shared object; when the input needs no cut,
            // parts holds the caller's own polygon. Pieces rejected while applying cuts reach
            // neither list, so parts can end up empty and the result false.
            if (cuts.empty())
                parts.push_back(piece);
            else
                applyCuts(*piece, cuts, next);
        }
        work.swap(next);
    }
    return !parts.empty();
}

// Each reflex vertex contributes at most two candidates, one for each of its edges. Both ring
// kinds share the one ordered set, so outer and hole cuts compete by length.
void collectCutCandidates(const Polygon2dWithHoles& polygon, CutCandidates& candidates) {
    candidates.clear();
    if (!polygon.outer)
        return;
    for (std::size_t v = 0; v < polygon.outer->points.size(); ++v) {
        if (isRegionReflex(*polygon.outer, v, false))
            collectOuterVertex(polygon, v, candidates);
    }
    for (std::size_t k = 0; k < polygon.holes.size(); ++k) {
        if (!polygon.holes[k])
            continue;
        for (std::size_t f = 0; f < polygon.holes[k]->points.size(); ++f) {
            if (isRegionReflex(*polygon.holes[k], f, true))
                collectHoleVertex(polygon, k, f, candidates);
        }
    }
}

void selectCuts(const CutCandidates& candidates, float maxCutLength, std::vector<Cut>& cuts) {
    cuts.clear();
    std::vector<std::vector<Cut>> groups;
    float groupStart = 0.0f;
    for (const auto& [length, cut] : candidates) {
        // Candidates come in ascending length, so the rest are too long as well; a cut of exactly
        // maxCutLength still counts.
        if (length > maxCutLength)
            break;
        // After a bridge the ring passes the bridge vertex twice; a cut from one copy to the edge
        // at the other has length 0 and would split the hole loop off the piece.
        if (length < HIT_TOLERANCE)
            continue;
        // Lengths are compared with the group's first entry, not the previous one, so small steps
        // cannot chain. With tolerance T, the lengths 5, 5 + 0.6T and 5 + 1.2T put the third into
        // a new group.
        if (groups.empty() || length - groupStart > HIT_TOLERANCE) {
            groups.emplace_back();
            groupStart = length;
        }
        groups.back().push_back(cut);
    }
    std::vector<Cut> ordered;
    for (std::vector<Cut>& group : groups) {
        // Within a group, ring and edge order decides instead of tiny differences in length.
        std::sort(group.begin(), group.end(), [](const Cut& a, const Cut& b) {
            return std::tie(a.originRing, a.extendedEdge, a.vertex) < std::tie(b.originRing, b.extendedEdge, b.vertex);
        });
        ordered.insert(ordered.end(), group.begin(), group.end());
    }
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const Cut& c = ordered[i];
        // A cut between two outer edges is returned alone, and that count of one tells applyCuts
        // to divide.
        if (c.originRing < 0 && c.targetRing < 0) {
            cuts.push_back(c);
            return;
        }
        if (c.originRing >= 0 && c.targetRing >= 0)
            continue; // hole to hole: only ever a partner
        // A cut joining the outer ring and a hole needs a later cut from the same ring along
        // another edge. If A runs from outer edge 3 to a hole and B from outer edge 7 to the outer
        // ring, the order A, B returns both and bridges along A, while B, A returns B alone.
        // Without a partner the search moves on.
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            if (ordered[j].originRing == c.originRing && ordered[j].extendedEdge != c.extendedEdge) {
                cuts.push_back(c);
                cuts.push_back(ordered[j]);
                return;
            }
        }
    }
}

void applyCuts(const Polygon2dWithHoles& piece, const std::vector<Cut>& cuts,
               std::vector<std::shared_ptr<Polygon2dWithHoles>>& next) {
    if (cuts.empty() || !piece.outer)
        return;
    if (cuts.size() == 1)
        applyDivision(piece, cuts.front(), next);
    else
        applyBridge(piece, cuts.front(), next);
}

void removeShortEdges(Polygon2d& ring) {
    std::vector<Vector2f>& p = ring.points;
    const std::size_t n = p.size();
    std::vector<std::size_t> shortEdges;
    for (std::size_t i = 0; i < n; ++i) {
        if (distance(p[i], p[(i + 1) % n]) < HIT_TOLERANCE)
            shortEdges.push_back(i);
    }
    // Erasing from the back keeps the remaining indices valid: with short edges 2 and 5, removing
    // 2 first would move 5 to 4. Each short edge loses its start point, and edges formed by the
    // removal are not measured again.
    for (auto it = shortEdges.rbegin(); it != shortEdges.rend(); ++it)
        p.erase(p.begin() + std::ptrdiff_t(*it));
}

// Gets the angle at c from the chord between unit vectors, which is 2 sin(angle / 2). Obtuse
// angles use the sum of the vectors, giving the supplement, so the asin argument stays near or
// below 0.707, away from the steep end at 1. For perpendicular vectors the chord is 1.414,
// asin(0.707) is 0.785, and the result is 90 degrees.
float cornerAngleDegrees(const Vector2f& a, const Vector2f& c, const Vector2f& b) {
    const Vector2f u = unit(a - c);
    const Vector2f w = unit(b - c);
    constexpr float PI_FLOAT = 3.14159265f;
    float angle;
    if (u.x * w.x + u.y * w.y < 0.0f)
        angle = PI_FLOAT - 2.0f * std::asin(norm({u.x + w.x, u.y + w.y}) / 2.0f);
    else
        angle = 2.0f * std::asin(norm(w - u) / 2.0f);
    return angle * RADIANS_TO_DEGREES;
}

} // namespace util::Polygon2DUtils
