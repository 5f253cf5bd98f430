/*
 * Checks which inputs the area split's validation accepts and which defect it names. Hand-made
 * records are paired with the expected message, and the contact predicates are also called
 * directly. Random rings on an integer grid are then judged by the cgaltest helpers, and the
 * validation must agree. Rings reach the validation as records built in validate, which turns the
 * answer into one string to compare.
 */
#include "Poly2dRecords.h"

#include "cgaltest/ExactPolygonSet.h"
#include "cgaltest/SurfaceOracles.h"
#include "util/poly2d/AreaSplitValidation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace poly2dtest;

// The empty string is what validate returns for accepted input, so accepted and refused cases
// share one comparison. The others must match the validation's text in full, prefix included.
const std::wstring OK;
const std::wstring ORIENTATION = L"operation: input has wrong orientation.";
const std::wstring ZERO_LENGTH = L"operation: input has zero-length edges.";
const std::wstring SELF_INTERSECTING = L"operation: input is self-intersecting.";
const std::wstring OVERLAPPING_HOLES = L"operation: input has overlapping holes.";
const std::wstring NOT_INSIDE = L"operation: input has a hole that is not fully inside.";
const std::wstring OVERLAPPING_POLYGONS = L"operation: input has overlapping polygons.";

// Counter-clockwise when x0 < x1 and y0 < y1, which is the direction the validation wants of an
// outer ring.
Ring square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
// Turns the winding round: a counter-clockwise square becomes a clockwise one, as holes need. The
// ring then starts at its former last vertex.
Ring reversed(Ring r) {
    return {r.rbegin(), r.rend()};
}

// Empty when valid, else the message.
std::wstring validate(const std::vector<std::vector<Ring>>& records) {
    Records input;
    for (const auto& rings : records)
        input.add(makeRecord(rings));
    std::wstring message;
    const bool ok = p2::validateAreaSplitInput(input.list, &message);
    // The message must be filled exactly when the input is refused; an accepted input with a
    // message fails too.
    EXPECT_EQ(ok, message.empty());
    return ok ? std::wstring() : message;
}

TEST(AreaSplitValidationTest, NamesTheFirstDefect) {
    const Ring outer = square(0, 0, 4, 4);
    const Ring big = square(0, 0, 10, 10);
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> records;
        std::wstring expected;
    };
    // The balanced bow-tie's lobes cancel to area 0, so it is reported as an orientation defect.
    // The lobed quad has net area 6, passes that check and is then found to cross itself. A hole
    // may share a vertex with its outer ring, but may not have a vertex inside an outer edge.
    // Records that share an edge or just a vertex count as overlapping here, although AreaSplit
    // itself does split two squares that share an edge.
    const std::vector<Case> cases = {
        {"clockwise square", {{reversed(outer)}}, ORIENTATION},
        {"square with a clockwise hole", {{outer, reversed(square(1, 1, 2, 2))}}, OK},
        {"counter-clockwise hole", {{outer, square(1, 1, 2, 2)}}, ORIENTATION},
        {"repeated consecutive point", {{{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}}}, ZERO_LENGTH},
        {"repeated first and last point", {{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}}, ZERO_LENGTH},
        {"balanced bow-tie", {{{{0, 0}, {2, 0}, {0, 2}, {2, 2}}}}, ORIENTATION},
        {"lobed self-crossing quad, positive net area", {{{{0, 0}, {4, 0}, {0, 4}, {1, 4}}}}, SELF_INTERSECTING},
        {"ring crossing itself at a repeated vertex",
         {{{{0, 0}, {6, 0}, {2, 2}, {0, 4}, {4, 4}, {2, 2}}}},
         SELF_INTERSECTING},
        {"ring touching itself at a repeated vertex",
         {{{{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}}},
         OK},
        {"hole touching the outer ring at a shared vertex", {{outer, {{0, 0}, {1, 2}, {2, 2}, {2, 1}}}}, OK},
        {"hole vertex on an outer edge", {{outer, {{2, 0}, {1, 1}, {3, 1}}}}, NOT_INSIDE},
        {"hole outside", {{outer, reversed(square(5, 5, 6, 6))}}, NOT_INSIDE},
        {"two records sharing an edge", {{square(0, 0, 2, 2)}, {square(2, 0, 4, 2)}}, OVERLAPPING_POLYGONS},
        {"two records sharing a vertex", {{square(0, 0, 2, 2)}, {square(2, 2, 4, 4)}}, OVERLAPPING_POLYGONS},
        {"a record inside another", {{big}, {square(4, 4, 6, 6)}}, OVERLAPPING_POLYGONS},
        {"an island in another record's hole", {{big, reversed(square(2, 2, 8, 8))}, {square(4, 4, 6, 6)}}, OK},
        {"the island listed first", {{square(4, 4, 6, 6)}, {big, reversed(square(2, 2, 8, 8))}}, OK},
        {"an island crossing its hole",
         {{big, reversed(square(2, 2, 8, 8))}, {square(1, 4, 6, 6)}},
         OVERLAPPING_POLYGONS},
        {"two holes sharing a vertex",
         {{big, reversed(square(2, 2, 4, 4)), reversed(square(4, 4, 6, 6))}},
         OVERLAPPING_HOLES},
        {"two holes apart", {{big, reversed(square(2, 2, 4, 4)), reversed(square(5, 5, 6, 6))}}, OK},
        {"records apart", {{square(0, 0, 2, 2)}, {square(3, 0, 5, 2)}}, OK},
        {"the first defect wins", {{reversed(outer)}, {square(0, 0, 2, 2)}}, ORIENTATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate(c.records), c.expected);
    }
}

TEST(AreaSplitValidationTest, ContactPredicates) {
    // A's legs at v = (0, 0) run to (1, 0) and (0, 1): the wedge is the first quadrant.
    const P v{0, 0}, a0{1, 0}, a1{0, 1};
    struct Case {
        P b0, b1;
        bool crossing;
    };
    // B's path b0, v, b1 crosses when it passes from inside A's wedge to outside. A leg on top of
    // A's own leg, (2, 0), with the other leg outside counts as crossing, while legs on the lines
    // continued beyond v do not.
    const Case cases[] = {
        {{1, 1}, {2, 1}, false},       // both inside
        {{1, 1}, {-1, -1}, true},      // one inside
        {{-1, 0.5}, {0.5, -1}, false}, // both outside
        {{-1, 0}, {0, -1}, false},     // on the lines, beyond v
        {{2, 0}, {-1, -1}, true},      // along A's leg
    };
    for (const Case& c : cases)
        EXPECT_EQ(p2::isCrossingAtContact(a0, v, a1, c.b0, c.b1), c.crossing) << c.b0.x << " " << c.b0.y;
    // A straight at v: B touches only from one side.
    EXPECT_FALSE(p2::isCrossingAtContact({-1, 0}, v, {1, 0}, {-1, 1}, {1, 1}));
    // With A straight, the two sides are half planes: b0 lies above the line and b1 below it.
    EXPECT_TRUE(p2::isCrossingAtContact({-1, 0}, v, {1, 0}, {-1, 1}, {1, -1}));

    Records records;
    records.add(makeRecord({square(0, 0, 4, 4)}));
    const p2::RingView ring{records.list[0], 0, 4, records.list[0]->positions};
    bool onVertex = false;
    EXPECT_TRUE(p2::pointInRing({2, 2}, ring, onVertex));
    EXPECT_FALSE(onVertex);
    // A point on a ring vertex is answered with false, and onVertex tells it apart from a point
    // outside.
    EXPECT_FALSE(p2::pointInRing({4, 4}, ring, onVertex));
    EXPECT_TRUE(onVertex);
    // onVertex was left true by the call before, so this also checks that each call sets it anew.
    EXPECT_FALSE(p2::pointInRing({5, 2}, ring, onVertex));
    EXPECT_FALSE(onVertex);
}

// Rings on a small integer grid: every product is exact in double.
Ring randomRing(std::mt19937& rng, int grid) {
    std::uniform_int_distribution<int> count(3, 7);
    std::uniform_int_distribution<int> coordinate(0, grid);
    const int n = count(rng);
    Ring ring;
    // Points already in the ring are drawn again. This ends because the grid has more points than
    // a ring needs: 49 for grid 6, against at most 7. Zero-length edges and repeated vertices are
    // thus ruled out, while crossings and clockwise rings still occur.
    while (static_cast<int>(ring.size()) < n) {
        const P p{double(coordinate(rng)), double(coordinate(rng))};
        bool repeated = false;
        for (const P& q : ring)
            repeated = repeated || (q.x == p.x && q.y == p.y);
        if (!repeated)
            ring.push_back(p);
    }
    return ring;
}

// Whether two consecutive edges fold back onto each other (the corner between them lies beyond a
// collinear neighbour).
bool foldsBack(const Ring& ring) {
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const P& a = ring[(k + n - 1) % n];
        const P& b = ring[k];
        const P& c = ring[(k + 1) % n];
        // A zero cross product means collinear edges, and a negative dot product opposite
        // directions. For a = (0, 0), b = (4, 0), c = (2, 0) they are 0 and -8, a fold; with c =
        // (6, 0) the dot product is 8, a straight run. The test against 0 is exact because the
        // coordinates are small integers.
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        if (cross == 0 && dot < 0)
            return true;
    }
    return false;
}

std::vector<cgaltest::Point2> toCgal(const Ring& ring) {
    std::vector<cgaltest::Point2> out;
    for (const P& p : ring)
        out.push_back({p.x, p.y});
    return out;
}

TEST(AreaSplitValidationTest, OneRingAgreesWithCgalSimplicity) {
    std::mt19937 rng(20261219);
    int simple = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const Ring ring = randomRing(rng, 6);
        if (foldsBack(ring))
            continue;
        double area = 0;
        // The call also fills in the signed area, needed next: a simple but clockwise ring must be
        // refused as well.
        const bool cgalSimple = cgaltest::isSimplePolygon(toCgal(ring), area);
        const bool expected = cgalSimple && area > 0;
        simple += expected ? 1 : 0;
        EXPECT_EQ(validate({{ring}}).empty(), expected) << "trial " << trial;
    }
    // Makes sure that the agreement was not reached on refused rings alone.
    EXPECT_GT(simple, 100);
}

cgaltest::ExactPolygonSet exactSet(const Ring& ring) {
    cgaltest::Ring r;
    for (const P& p : ring)
        r.push_back({p.x, p.y});
    return cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{r, {}}});
}

TEST(AreaSplitValidationTest, DisjointRecordsPassTogether) {
    std::mt19937 rng(7);
    int disjoint = 0;
    // Stops at 200 usable pairs; the trial limit ends the loop if pairs are too rare.
    for (int trial = 0; trial < 3000 && disjoint < 200; ++trial) {
        Ring a = randomRing(rng, 8);
        Ring b = randomRing(rng, 8);
        double areaA = 0, areaB = 0;
        if (foldsBack(a) || foldsBack(b) || !cgaltest::isSimplePolygon(toCgal(a), areaA) ||
            !cgaltest::isSimplePolygon(toCgal(b), areaB) || areaA == 0 || areaB == 0)
            continue;
        // Both rings are made counter-clockwise before the sets are built, since a clockwise
        // record would be refused for its orientation and say nothing about overlap.
        if (areaA < 0)
            a = reversed(a);
        if (areaB < 0)
            b = reversed(b);
        const cgaltest::ExactPolygonSet setA = exactSet(a);
        const cgaltest::ExactPolygonSet setB = exactSet(b);
        // The intersection overwrites its own set, so it works on a copy; setA is needed again for
        // the side tests.
        cgaltest::ExactPolygonSet common = setA;
        common.intersection(setB);
        if (common.area() != 0)
            continue;
        // No boundary contact: every vertex strictly outside the other ring.
        bool apart = true;
        // Zero common area still allows touching, which the validation refuses. Checking vertices
        // is enough: when two polygons with disjoint interiors touch, a vertex of one lies on the
        // boundary of the other.
        for (const P& p : a)
            apart = apart && setB.orientedSide(p.x, p.y) < 0;
        for (const P& p : b)
            apart = apart && setA.orientedSide(p.x, p.y) < 0;
        if (!apart)
            continue;
        ++disjoint;
        EXPECT_EQ(validate({{a}, {b}}), OK) << "trial " << trial;
    }
    // Guards against a filter that lets almost no pair through.
    EXPECT_GT(disjoint, 50);
}

} // namespace
