// The booleans against two independent engines on the same integer coordinates: exact set
// operations (areas, containment) and libpolyclipping (areas), over seeded building footprints.

#include "operations/PolygonSet.h"

#include "cgaltest/ExactPolygonSet.h"
#include "gnrtest/PolygonSetOracles.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

using core::PolygonLoop;
using core::PolygonSet;
using gnrtest::exactOf;
using gnrtest::place;
using gnrtest::rect;

struct Footprint {
    PolygonLoop outer;
    std::vector<PolygonLoop> holes;
};

// Deterministic draws in [lo, hi).
class Draws {
public:
    // The same seed gives the same draws on every run, since the C++ standard fixes the sequence
    // of std::mt19937.
    explicit Draws(std::uint32_t seed) : mEngine(seed) {}
    // Dividing the 32-bit engine value by 2^32 gives a fraction below 1.
    // std::uniform_real_distribution is avoided because its results may differ between standard
    // libraries.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(mEngine()) / 4294967296.0); }
    // n must be positive. The modulo gives 0 to n - 1, with a bias too small to matter for the
    // five kinds.
    int pick(int n) { return int(mEngine() % std::uint32_t(n)); }

private:
    std::mt19937 mEngine;
};

// Kinds: 0 rotated rectangle, 1 L shape, 2 U shape, 3 courtyard with one hole, 4 with two.
Footprint footprint(int kind, double cx, double cy, double angle, double w, double d) {
    // Corners are written in a local frame with one corner at the origin. The outer ring and its
    // holes go through place with the same arguments, so they stay aligned.
    Footprint f;
    switch (kind) {
    case 0:
        f.outer = place(rect(0, 0, w, d), cx, cy, angle);
        break;
    case 1:
        // Both arms are 0.4 of the full size, so the L covers 0.4 + 0.6 * 0.4 = 0.64 of w * d.
        f.outer = place({{0, 0}, {w, 0}, {w, d * 0.4}, {w * 0.4, d * 0.4}, {w * 0.4, d}, {0, d}}, cx, cy, angle);
        break;
    case 2:
        // The notch is cut from the far side, 0.4 w wide and 0.65 d deep, which leaves 0.74 of w *
        // d.
        f.outer = place(
            {{0, 0}, {w, 0}, {w, d}, {w * 0.7, d}, {w * 0.7, d * 0.35}, {w * 0.3, d * 0.35}, {w * 0.3, d}, {0, d}}, cx,
            cy, angle);
        break;
    case 3:
        f.outer = place(rect(0, 0, w, d), cx, cy, angle);
        f.holes.push_back(place(rect(w * 0.25, d * 0.25, w * 0.75, d * 0.75), cx, cy, angle));
        break;
    // Any kind outside 0 to 3 lands here. The two holes leave a wall of 0.1 w between them, from
    // 0.45 w to 0.55 w.
    default:
        f.outer = place(rect(0, 0, w, d), cx, cy, angle);
        f.holes.push_back(place(rect(w * 0.1, d * 0.2, w * 0.45, d * 0.8), cx, cy, angle));
        f.holes.push_back(place(rect(w * 0.55, d * 0.2, w * 0.9, d * 0.8), cx, cy, angle));
        break;
    }
    return f;
}

// Pairs of footprints: overlapping at random, sharing an edge, touching at a corner.
std::vector<std::pair<Footprint, Footprint>> corpus() {
    std::vector<std::pair<Footprint, Footprint>> pairs;
    Draws draws(20261218);
    // The three arrangements take turns through i % 3, which gives 20 pairs of each.
    for (int i = 0; i < 60; ++i) {
        const int kindA = draws.pick(5);
        const int kindB = draws.pick(5);
        const double w = draws.uniform(8, 30);
        const double d = draws.uniform(8, 25);
        const double cx = draws.uniform(-500, 500);
        const double cy = draws.uniform(-500, 500);
        const double angle = draws.uniform(0, 6.283185307179586);
        switch (i % 3) {
        case 0: // overlapping, turned against each other
            pairs.emplace_back(footprint(kindA, cx, cy, angle, w, d),
                               footprint(kindB, cx + draws.uniform(-8, 8), cy + draws.uniform(-8, 8),
                                         angle + draws.uniform(-0.6, 0.6), draws.uniform(8, 30), draws.uniform(8, 25)));
            break;
        // Whole metres convert to integer coordinates without rounding, so the common edge is
        // exactly collinear. Unrounded sizes could snap to a thin gap or overlap instead of a
        // shared edge.
        case 1: { // sharing the edge x = cx + w (axis aligned, whole units)
            const double x = std::round(cx);
            const double y = std::round(cy);
            const double ww = std::round(w);
            pairs.emplace_back(
                footprint(kindA, x, y, 0, ww, std::round(d)),
                footprint(kindB, x + ww, y + std::round(draws.uniform(-5, 5)), 0, std::round(w), std::round(d)));
            break;
        }
        default: { // touching at the corner (cx + w, cy + d)
            const double x = std::round(cx);
            const double y = std::round(cy);
            pairs.emplace_back(footprint(kindA, x, y, 0, std::round(w), std::round(d)),
                               footprint(kindB, x + std::round(w), y + std::round(d), 0, std::round(w), std::round(d)));
            break;
        }
        }
    }
    return pairs;
}

PolygonSet toSet(const Footprint& f) {
    return *core::makePolygonSet(f.outer, &f.holes);
}

// op indexes the table below and is also cast to core::PolygonBooleanOp by the caller, so both
// must keep the order union, difference, intersection.
double clipperArea(const PolygonSet& a, const PolygonSet& b, int op) {
    static constexpr ClipperLib::ClipType types[] = {ClipperLib::ctUnion, ClipperLib::ctDifference,
                                                     ClipperLib::ctIntersection};
    ClipperLib::Clipper clipper;
    clipper.AddPaths(gnrtest::clipperPathsOf(a), ClipperLib::ptSubject, true);
    clipper.AddPaths(gnrtest::clipperPathsOf(b), ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(types[op], result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    // Clipper returns outer rings and holes as one flat list with opposite orientations. Adding
    // the signed areas therefore subtracts the holes: a 10 x 10 square with a 2 x 2 hole sums to
    // 100 - 4 = 96.
    double area = 0;
    for (const ClipperLib::Path& path : result)
        area += ClipperLib::Area(path);
    return area;
}

struct Segment {
    std::int64_t x0, y0, x1, y1;
};

// Appends to out without clearing it, so that edges of several sets can be gathered in one list by
// repeated calls.
void collectSegments(const PolygonSet& set, std::vector<Segment>& out) {
    auto add = [&out](const auto& ring) {
        std::vector<std::array<std::int64_t, 2>> pts;
        for (auto it = ring.begin(); it != ring.end(); ++it)
            pts.push_back({it->x(), it->y()});
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            out.push_back({pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]});
        // A ring that already repeats its first point is closed by the loop above. Only an open
        // ring needs this extra edge, and the size test keeps back() and front() off an empty
        // ring.
        if (pts.size() > 1 && pts.back() != pts.front())
            out.push_back({pts.back()[0], pts.back()[1], pts.front()[0], pts.front()[1]});
    };
    // A polygon iterated directly yields its outer ring; the holes have to be visited separately.
    for (const auto& p : set) {
        add(p);
        for (auto h = p.begin_holes(); h != p.end_holes(); ++h)
            add(*h);
    }
}

// Holes count too. The sum serves as an area tolerance, because shifting an edge of length L
// sideways by one unit changes the area by about L.
double perimeter(const std::vector<Segment>& segments) {
    double sum = 0;
    for (const Segment& s : segments)
        sum += std::hypot(double(s.x1 - s.x0), double(s.y1 - s.y0));
    return sum;
}

// Returns 1 when c lies left of the line from a to b, -1 when right and 0 when collinear. For (0,
// 0), (1, 0), (0, 1) the value is 1 * 1 - 0 * 0 = 1. Coordinates below 2^30 in size keep each
// product below 2^62, so the difference fits 64 bits.
int orientation(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx, std::int64_t cy) {
    const std::int64_t v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
}

// Two segments cross at a point inside both.
bool properlyCross(const Segment& a, const Segment& b) {
    // Each segment must have the other's end points strictly on opposite sides. A shared end
    // point, a T contact or a collinear overlap makes a product zero and is not a crossing, so
    // neighbouring edges and pinch points pass.
    const int o = orientation(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0);
    const int p = orientation(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    const int q = orientation(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0);
    const int r = orientation(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    return o * p < 0 && q * r < 0;
}

double distanceToSegment(double x, double y, const Segment& s) {
    const double dx = double(s.x1 - s.x0);
    const double dy = double(s.y1 - s.y0);
    const double len2 = dx * dx + dy * dy;
    // t is the position of the nearest point along the segment, clamped to its ends. For (0, 0) to
    // (10, 0) and the point (13, 4), t goes from 1.3 to 1 and the distance is 5. A segment of zero
    // length uses its start point.
    double t = len2 > 0 ? ((x - double(s.x0)) * dx + (y - double(s.y0)) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (double(s.x0) + t * dx), y - (double(s.y0) + t * dy));
}

// Even-odd containment over every ring of the set.
bool contains(const std::vector<Segment>& segments, double x, double y) {
    // Counts the edges crossed by a ray towards +x. A point in a hole crosses the hole ring as
    // well as the outer one, so winding does not matter.
    bool inside = false;
    for (const Segment& s : segments) {
        const double y0 = double(s.y0);
        const double y1 = double(s.y1);
        // The one-sided comparison counts a vertex lying exactly at height y once for two edges
        // passing through it. It also skips horizontal edges, so the division below never has a
        // zero divisor.
        if ((y0 > y) != (y1 > y)) {
            const double xc = double(s.x0) + (y - y0) * double(s.x1 - s.x0) / (y1 - y0);
            if (x < xc)
                inside = !inside;
        }
    }
    return inside;
}

TEST(PolygonSetOracleTest, BooleansAgreeWithExactAndClipperAreasAndExactContainment) {
    const char* names[] = {"union", "difference", "intersection"};
    const cgaltest::SetOp ops[] = {cgaltest::SetOp::Join, cgaltest::SetOp::Difference, cgaltest::SetOp::Intersection};
    // Sample points have their own generator, so changing how many are drawn leaves the footprint
    // pairs unchanged.
    Draws samples(7);
    int sampled = 0;
    int pairIndex = 0;
    for (const auto& [fa, fb] : corpus()) {
        const PolygonSet a = toSet(fa);
        const PolygonSet b = toSet(fb);
        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(std::string(names[op]) + " of pair " + std::to_string(pairIndex));
            const PolygonSet result =
                core::combinePolygonSets(a, b, static_cast<core::PolygonBooleanOp>(op), core::POLYGON_JITTER);
            std::vector<Segment> segments;
            collectSegments(result, segments);
            // Snapping moves each result edge by at most about a unit.
            const double tolerance = std::max(perimeter(segments), 1.0);
            // apply changes exact in place, so from here on it holds the combined region and
            // serves both the area and the containment checks.
            cgaltest::ExactPolygonSet exact = exactOf(a);
            exact.apply(ops[op], exactOf(b));
            const double area = core::getPolygonSetArea(result);
            EXPECT_NEAR(area, exact.area(), tolerance);
            EXPECT_NEAR(area, clipperArea(a, b, op), tolerance);

            // Compares each pair of result edges once. Equal areas alone would not reveal rings
            // that cut through each other after snapping.
            for (std::size_t i = 0; i < segments.size(); ++i) {
                for (std::size_t j = i + 1; j < segments.size(); ++j)
                    ASSERT_FALSE(properlyCross(segments[i], segments[j])) << i << " " << j;
            }

            // Input edges are included because snapping can drop or shift thin parts along them.
            // They also give a finite bounding box when the result is empty, as for an
            // intersection of disjoint footprints.
            std::vector<Segment> allEdges = segments;
            collectSegments(a, allEdges);
            collectSegments(b, allEdges);
            double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
            for (const Segment& s : allEdges) {
                minX = std::min({minX, double(s.x0), double(s.x1)});
                maxX = std::max({maxX, double(s.x0), double(s.x1)});
                minY = std::min({minY, double(s.y0), double(s.y1)});
                maxY = std::max({maxY, double(s.y0), double(s.y1)});
            }
            for (int k = 0; k < 60; ++k) {
                // The margin of 100 units lets samples fall outside both inputs as well.
                const double x = samples.uniform(minX - 100, maxX + 100);
                const double y = samples.uniform(minY - 100, maxY + 100);
                bool nearEdge = false;
                for (const Segment& s : allEdges) {
                    // So close to an edge, snapping alone may decide the side, and a mismatch
                    // would mean nothing.
                    if (distanceToSegment(x, y, s) <= 2.0) { // 2^-12 m
                        nearEdge = true;
                        break;
                    }
                }
                if (nearEdge)
                    continue;
                ++sampled;
                EXPECT_EQ(contains(segments, x, y), exact.orientedSide(x, y) > 0) << x << ", " << y;
            }
        }
        ++pairIndex;
    }
    // Guards against a test that passes because nearly every point was skipped. At most 60 pairs *
    // 3 operations * 60 points = 10800 samples are possible.
    EXPECT_GT(sampled, 5000);
}

// Two holes cut so that they meet at a corner come back as one ring touching itself there.
TEST(PolygonSetOracleTest, HolesMeetingAtACornerComeBackAsOnePinchedRing) {
    const PolygonSet block = *core::makePolygonSet({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, nullptr);
    // Both are 3 x 3 m and share only the corner (5, 5).
    const std::vector<PolygonLoop> cutters{{{2, 2}, {5, 2}, {5, 5}, {2, 5}}, {{5, 5}, {8, 5}, {8, 8}, {5, 8}}};
    PolygonSet holes;
    for (const PolygonLoop& c : cutters)
        core::unionPolygonSetInto(holes, *core::makePolygonSet(c, nullptr));
    const PolygonSet result = core::combinePolygonSets(block, holes, core::PolygonBooleanOp::Difference, 8);
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0].size_holes(), 1u);
    const auto& hole = *result[0].begin_holes();
    // Seven distinct corners, the pinch point (5, 5) visited twice, and the closing repeat.
    std::vector<std::array<int, 2>> metres;
    for (auto it = hole.begin(); it != hole.end(); ++it) {
        // Checked before dividing, since integer division would otherwise hide a corner that is
        // off the whole-metre grid.
        ASSERT_EQ(it->x() % 8192, 0);
        ASSERT_EQ(it->y() % 8192, 0);
        metres.push_back({it->x() / 8192, it->y() / 8192});
    }
    EXPECT_EQ(metres, (std::vector<std::array<int, 2>>{
                          {8, 8}, {8, 5}, {5, 5}, {5, 2}, {2, 2}, {2, 5}, {5, 5}, {5, 8}, {8, 8}}));
    // The pinched ring must count both 9 square metre squares, hence 18 taken from 100.
    EXPECT_DOUBLE_EQ(core::getPolygonSetArea(result), (100.0 - 18.0) * 8192 * 8192);
}

} // namespace
