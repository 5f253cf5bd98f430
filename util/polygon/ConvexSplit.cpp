/*
 * Cuts a ring into convex parts by repeated passes over a work list. In each pass findBestCut
 * picks the shortest allowed cut of a ring and splitRing divides the ring along it, both halves
 * going to the next pass. A ring without such a cut is final and is appended to the caller's list
 * unless it is too small. The work ends with a pass that splits nothing.
 */
#include "util/polygon/ConvexSplit.h"

#include "util/polygon/Polygon2dMath.h"

#include <limits>
#include <stdexcept>

namespace util {

using namespace polygon2d;

namespace {

constexpr int PASS_LIMIT = 500;

struct SplitCut {
    std::size_t vertex = 0;
    std::size_t edge = 0;
    int kind = 0; // 1: extends edge v-1 -> v; 2: extends edge v+1 -> v
    Vector2f hit;
    float squaredLength = 0.0f;
};

// Both ends are included. A range with first > last adds nothing, which the callers use when the
// hit edge is the ring's last one and e + 1 equals n.
void appendRange(std::vector<Vector2f>& ring, const std::vector<Vector2f>& p, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last && i < p.size(); ++i)
        ring.push_back(p[i]);
}

// The two rings of a split at cut vertex v with hit point H on edge e. Vertex v stays only in the
// ring where the cut starts at it; in the other, the cut runs straight through it.
void splitRing(const std::vector<Vector2f>& p, const SplitCut& cut, std::vector<Vector2f>& a,
               std::vector<Vector2f>& b) {
    const std::size_t n = p.size();
    const std::size_t v = cut.vertex;
    const std::size_t e = cut.edge;
    // For the L shape (0,0), (4,0), (4,2), (2,2), (2,4), (0,4), v = 3 extends edge 2-3 and hits
    // edge 5 at (0,2). Ring a becomes vertices 0, 1, 2 and the hit, ring b vertices 3, 4, 5 and
    // the hit.
    if (cut.kind == 1) {
        if (v < e) {
            // For v = 0 the unsigned v - 1 would wrap to the largest value, and appendRange would
            // copy the whole ring.
            if (v > 0)
                appendRange(a, p, 0, v - 1);
            a.push_back(cut.hit);
            appendRange(a, p, e + 1, n - 1);
            appendRange(b, p, v, e);
            b.push_back(cut.hit);
        } else {
            appendRange(a, p, 0, e);
            a.push_back(cut.hit);
            appendRange(a, p, v, n - 1);
            b.push_back(cut.hit);
            appendRange(b, p, e + 1, v - 1);
        }
    } else {
        if (e < v) {
            appendRange(a, p, 0, e);
            a.push_back(cut.hit);
            appendRange(a, p, v + 1, n - 1);
            b.push_back(cut.hit);
            appendRange(b, p, e + 1, v);
        } else {
            appendRange(a, p, 0, v);
            a.push_back(cut.hit);
            appendRange(a, p, e + 1, n - 1);
            b.push_back(cut.hit);
            appendRange(b, p, v + 1, e);
        }
    }
}

// The shortest cut below the limit; false when a reflex vertex's ray meets no edge.
bool findBestCut(const Polygon2d& q, float squaredLimit, SplitCut& best, bool& found) {
    const std::vector<Vector2f>& p = q.points;
    const std::size_t n = p.size();
    found = false;
    for (std::size_t v = 0; v < n; ++v) {
        if (!q.isReflex(v))
            continue;
        const Polygon2d::RayHit r1 = q.castRayThroughVertex(v, (v + n - 1) % n, false);
        const Polygon2d::RayHit r2 = q.castRayThroughVertex(v, (v + 1) % n, false);
        // Checked before the length limit, so one open ray fails the whole split even if that
        // vertex's cut would have been too long to use.
        if (r1.edge < 0 || r2.edge < 0)
            return false;
        const float d1 = squaredNorm(r1.point - p[v]);
        const float d2 = squaredNorm(r2.point - p[v]);
        SplitCut candidate;
        candidate.vertex = v;
        // On equal lengths the extension of the incoming edge wins, as in the L shape above, where
        // both cuts are 2 long.
        if (d2 >= d1)
            candidate = {v, std::size_t(r1.edge), 1, r1.point, d1};
        else
            candidate = {v, std::size_t(r2.edge), 2, r2.point, d2};
        if (candidate.squaredLength < squaredLimit && (!found || candidate.squaredLength < best.squaredLength)) {
            best = candidate;
            found = true;
        }
    }
    return true;
}

} // namespace

bool splitToConvexPolygons(const std::vector<Vector2f>& points, std::vector<std::shared_ptr<Polygon2d>>& parts,
                           double maxCutLength) {
    // The square is formed in double; one beyond the float range lets every cut pass.
    const double squaredLimitDouble = maxCutLength * maxCutLength;
    const float squaredLimit = squaredLimitDouble > double(std::numeric_limits<float>::max())
                                   ? std::numeric_limits<float>::infinity()
                                   : static_cast<float>(squaredLimitDouble);
    int passLimit = PASS_LIMIT;
    if (testseams::convexSplitPassLimit && testseams::convexSplitPassLimit() > 0)
        passLimit = testseams::convexSplitPassLimit();

    std::vector<Polygon2d> work{Polygon2d(points)};
    // New rings go into a separate list, because adding them to `work` could invalidate the
    // reference q during the loop.
    std::vector<Polygon2d> next;
    for (int pass = 1;; ++pass) {
        bool splitAny = false;
        next.clear();
        for (const Polygon2d& q : work) {
            SplitCut cut;
            bool found = false;
            if (!findBestCut(q, squaredLimit, cut, found))
                return false;
            // Either the ring has no reflex vertex or its cuts all reach the limit, so a final
            // part can still be non-convex.
            if (!found) {
                if (q.getDoubleSignedArea() * 0.5 > double(MIN_PART_AREA))
                    parts.push_back(std::make_shared<Polygon2d>(q));
                continue;
            }
            Polygon2d a;
            Polygon2d b;
            splitRing(q.points, cut, a.points, b.points);
            if (a.points.size() < 3 || b.points.size() < 3)
                return false;
            next.push_back(std::move(a));
            next.push_back(std::move(b));
            splitAny = true;
        }
        // Tested before splitAny: with the limit at 500, pass 501 throws even if it had nothing
        // left to split.
        if (pass > passLimit)
            throw std::runtime_error("splitToConvexPolygons() failed.");
        if (!splitAny)
            return true;
        work.swap(next);
    }
}

} // namespace util
