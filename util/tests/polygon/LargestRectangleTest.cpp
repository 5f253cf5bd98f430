/*
 * Tests the search for the largest axis-parallel rectangle inside a polygon with holes, first as a
 * whole and then stage by stage. Two seeded corpora feed the whole search: rectilinear shapes are
 * compared with an exact brute force, general ones with a raster lower bound, and both go through
 * an oracle that checks the rectangle lies inside. The later tests call cutting, window regions
 * and staircase search directly on small pieces whose vertices and areas can be worked out by
 * hand. Those stages work from extreme vertices stored as indices, which the tests set together
 * with their flags before the call.
 */
#include "PolygonTestSupport.h"

#include "util/polygon/DanielsPolygon.h"
#include "util/polygon/LargestRectangleDanielsFast.h"

#include "cgaltest/MeshOracles.h"
#include "gnrtest/RasterBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

using namespace polygontest;
using util::RectangleCandidate;

struct Shape {
    // In the corpora the outer ring runs counter-clockwise and the holes clockwise. The even-odd
    // checks here ignore the direction, but the search rejects a clockwise outer ring.
    Ring outer;
    std::vector<Ring> holes;
};

// The result flag is dropped: if nothing is found, the default candidate comes back, and callers
// notice it through isValid().
RectangleCandidate search(const Ring& outer, const std::vector<Ring>& holes = {}) {
    RectangleCandidate best;
    util::Polygon2DUtils::findLargestRectangle(*makePolygon(outer, holes), best);
    return best;
}

std::vector<cgaltest::Point2> toPoints(const Ring& ring) {
    std::vector<cgaltest::Point2> points;
    for (const Vector2f& p : ring)
        points.push_back({p.x, p.y});
    return points;
}

// The modulo adds the closing edge from the last point to the first. Edges of all rings land in
// one list, which suits even-odd counting across outer ring and holes.
std::vector<std::pair<Vector2f, Vector2f>> edgesOf(const Shape& shape) {
    std::vector<std::pair<Vector2f, Vector2f>> edges;
    const auto add = [&edges](const Ring& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i)
            edges.emplace_back(ring[i], ring[(i + 1) % ring.size()]);
    };
    add(shape.outer);
    for (const Ring& hole : shape.holes)
        add(hole);
    return edges;
}

// Largest rectangle of raster cells fully inside the polygon with holes, on a 400 x 400 raster over
// its bounding box: a lower bound of the optimum. A cell is full when its centre is inside (even-odd
// over all rings) and no edge meets its closed box.
double rasterBound(const Shape& shape) {
    double minX = shape.outer[0].x, maxX = minX, minY = shape.outer[0].y, maxY = minY;
    for (const Vector2f& p : shape.outer) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    constexpr int N = 400;
    // Cells are stretched to the bounding box, so they need not be square. In full, the first
    // index is the column and the second the row.
    const double cw = (maxX - minX) / N, ch = (maxY - minY) / N;
    const auto edges = edgesOf(shape);
    std::vector<std::vector<char>> full(N, std::vector<char>(N, 0));
    for (int j = 0; j < N; ++j) {
        const double y = minY + (j + 0.5) * ch;
        std::vector<double> xs;
        for (const auto& [a, b] : edges) {
            // The half-open comparison counts a vertex lying on the scan line once for the two
            // edges passing through it. It also skips horizontal edges, so the division has no
            // zero denominator.
            if ((a.y > y) != (b.y > y))
                xs.push_back(a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (int i = 0; i < N; ++i) {
            // The number of crossings at or left of the centre decides: an odd count means inside.
            // The crossings have to be sorted first for upper_bound.
            const double x = minX + (i + 0.5) * cw;
            full[i][j] = (std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) % 2 == 1;
        }
    }
    // A centre inside does not make the cell full, so cells near an edge are cleared in a second
    // pass. Clearing too many only lowers the bound, clearing too few could lift it above the true
    // optimum.
    for (const auto& [a, b] : edges) {
        // Per column strip the edge's y range, with a margin of one cell.
        const double x0 = std::min<double>(a.x, b.x), x1 = std::max<double>(a.x, b.x);
        // One extra column on each side absorbs rounding in the floor. The clamps keep edges on
        // the bounding box within the raster.
        const int i0 = std::max(0, int(std::floor((x0 - minX) / cw)) - 1);
        const int i1 = std::min(N - 1, int(std::floor((x1 - minX) / cw)) + 1);
        for (int i = i0; i <= i1; ++i) {
            const double sx0 = std::max(x0, minX + i * cw), sx1 = std::min(x1, minX + (i + 1) * cw);
            // The extra columns may lie wholly beside the edge, which leaves an empty overlap to
            // skip. Vertical edges are exempt, so their neighbouring columns are cleared as well.
            if (sx0 > sx1 + 1e-12 && x1 > x0)
                continue;
            const auto yAt = [&](double x) {
                return x1 > x0 ? a.y + (x - a.x) * (double(b.y) - a.y) / (double(b.x) - a.x) : double(a.y);
            };
            // A vertical edge has no slope to evaluate, so its whole y range is used in place of
            // the two strip ends.
            const double ya = x1 > x0 ? yAt(sx0) : std::min<double>(a.y, b.y);
            const double yb = x1 > x0 ? yAt(sx1) : std::max<double>(a.y, b.y);
            const int j0 = std::max(0, int(std::floor((std::min(ya, yb) - minY) / ch)) - 1);
            const int j1 = std::min(N - 1, int(std::floor((std::max(ya, yb) - minY) / ch)) + 1);
            for (int j = j0; j <= j1; ++j)
                full[i][j] = 0;
        }
    }
    // The block is counted in cells, and cw * ch turns that count into an area in polygon units.
    return gnrtest::largestFullBlock(full) * cw * ch;
}

// Whether the open rectangle meets no edge of a rectilinear polygon and its centre is inside.
bool rectilinearInside(const Shape& shape, double x0, double y0, double x1, double y1) {
    const auto edges = edgesOf(shape);
    for (const auto& [a, b] : edges) {
        // An edge that is not vertical is taken as horizontal, so the function holds for
        // rectilinear shapes only. The strict comparisons let the rectangle share its sides with
        // the polygon.
        if (a.x == b.x) {
            if (a.x > x0 && a.x < x1 && std::max(a.y, b.y) > y0 && std::min(a.y, b.y) < y1)
                return false;
        } else if (a.y > y0 && a.y < y1 && std::max(a.x, b.x) > x0 && std::min(a.x, b.x) < x1) {
            return false;
        }
    }
    // With no edge crossing the open rectangle it lies entirely inside or entirely outside, so
    // testing one point settles it. The ray runs from the centre towards larger x.
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    int crossings = 0;
    for (const auto& [a, b] : edges) {
        if ((a.y > cy) != (b.y > cy) && cx < a.x + (cy - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y))
            ++crossings;
    }
    return crossings % 2 == 1;
}

// Exact for rectilinear polygons: the optimum's sides lie on vertex coordinates.
double bruteForceRectilinear(const Shape& shape) {
    // The sets sort the coordinates and drop duplicates, so i < j and k < l give positive widths
    // and heights. The first point of each edge is enough, since each vertex starts one edge.
    std::set<double> xs, ys;
    for (const auto& [a, b] : edgesOf(shape)) {
        xs.insert(a.x);
        ys.insert(a.y);
    }
    const std::vector<double> vx(xs.begin(), xs.end()), vy(ys.begin(), ys.end());
    double best = 0.0;
    for (std::size_t i = 0; i < vx.size(); ++i)
        for (std::size_t j = i + 1; j < vx.size(); ++j)
            for (std::size_t k = 0; k < vy.size(); ++k)
                for (std::size_t l = k + 1; l < vy.size(); ++l) {
                    // The cheap area comparison comes first, because the inside test walks all
                    // edges. For the first L of the corpus, x in {0, 2, 5} and y in {0, 2, 6}, the
                    // candidate 2 x 6 = 12 beats 5 x 2 = 10.
                    const double area = (vx[j] - vx[i]) * (vy[l] - vy[k]);
                    if (area > best && rectilinearInside(shape, vx[i], vy[k], vx[j], vy[l]))
                        best = area;
                }
    return best;
}

// Starts at the lower left corner and runs counter-clockwise, so vertices 0 and 1 are the bottom
// edge. The window region test relies on that order.
Ring box(float x0, float y0, float x1, float y1, bool clockwise = false) {
    Ring r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise)
        std::reverse(r.begin(), r.end());
    return r;
}

// A comb: teeth of width 1 and random heights on a spine of height 1, with gaps of width 1.
Ring comb(std::mt19937& random, int teeth) {
    std::uniform_real_distribution<float> height(1.0f, 6.0f);
    Ring r{{0, 0}, {float(2 * teeth - 1), 0}};
    // Walking the teeth from right to left keeps the ring counter-clockwise after the bottom edge.
    // With two teeth the width is 3, and the teeth stand on [2, 3] and [0, 1].
    for (int t = teeth - 1; t >= 0; --t) {
        // Heights are rounded to quarters, which float stores exactly, and lie between 2 and 7, so
        // each tooth stands at least 1 above the spine.
        const float h = 1.0f + std::round(height(random) * 4.0f) / 4.0f;
        r.push_back({float(2 * t + 1), h});
        r.push_back({float(2 * t), h});
        if (t > 0) {
            r.push_back({float(2 * t), 1.0f});
            r.push_back({float(2 * t - 1), 1.0f});
        }
    }
    return r;
}

// Fully determined by the seed, so the index in a failure message leads back to the same shape.
// The order of the random draws matters: an extra draw changes the shapes after it.
std::vector<Shape> rectilinearCorpus(unsigned seed = 59) {
    std::vector<Shape> shapes;
    // L, U and T shapes and a plus.
    shapes.push_back({{{0, 0}, {5, 0}, {5, 2}, {2, 2}, {2, 6}, {0, 6}}, {}});
    shapes.push_back({{{0, 0}, {7, 0}, {7, 5}, {5, 5}, {5, 2}, {2, 2}, {2, 5}, {0, 5}}, {}});
    shapes.push_back({{{2, 0}, {4, 0}, {4, 3}, {7, 3}, {7, 5}, {0, 5}, {0, 3}, {2, 3}}, {}});
    shapes.push_back(
        {{{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}, {1, 1}}, {}});
    std::mt19937 random(seed);
    for (int teeth = 2; teeth <= 8; ++teeth)
        shapes.push_back({comb(random, teeth), {}});
    // Rectangles with 1 to 20 square holes on a jittered grid.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The 30 x 24 box is split into 6 columns and 5 rows, with cells of 5 x 4.8.
    for (const int holes : {1, 2, 5, 10, 20}) {
        Shape s{box(0, 0, 30, 24), {}};
        std::vector<int> cells(30);
        for (int c = 0; c < 30; ++c)
            cells[c] = c;
        // Taking the first entries of a shuffled list gives each hole a cell of its own.
        std::shuffle(cells.begin(), cells.end(), random);
        for (int h = 0; h < holes; ++h) {
            // The jitter runs from 0 to 2 in steps of 0.5. A hole thus ends at most 4.5 into its 5
            // wide cell and 4.25 into its 4.8 high one, so holes touch neither each other nor the
            // outer ring.
            const float x = float(cells[h] % 6) * 5 + 1 + std::round(unit(random) * 4) / 2;
            const float y = float(cells[h] / 6) * 4.8f + 1 + std::round(unit(random) * 4) / 2;
            s.holes.push_back(box(x, y, x + 1.5f, y + 1.25f, true));
        }
        shapes.push_back(std::move(s));
    }
    return shapes;
}

std::vector<Shape> generalCorpus(unsigned seed = 1959) {
    std::vector<Shape> shapes;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Convex polygons on ellipses.
    for (int k = 0; k < 12; ++k) {
        // Gives 3 to 20 points before equal angles are removed.
        const int n = 3 + int(unit(random) * 18);
        std::vector<float> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(unit(random) * 6.2831853f);
        // Increasing angles make the ring convex and counter-clockwise. Sorting must precede
        // unique, which removes only neighbouring duplicates; a repeated angle would give an edge
        // of length zero.
        std::sort(angles.begin(), angles.end());
        angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
        const float a = 2 + 8 * unit(random), b = 2 + 8 * unit(random), cx = 20 * unit(random) - 10;
        Ring r;
        for (const float t : angles)
            r.push_back({cx + a * std::cos(t), b * std::sin(t)});
        shapes.push_back({r, {}});
    }
    // The rectilinear shapes turned by random angles, and star-shaped rings with holes.
    for (Shape s : rectilinearCorpus(seed)) {
        util::Polygon2d outer(s.outer);
        // Drawn once per shape, so the outer ring and its holes turn by the same amount.
        const float angle = 5.0f + 80.0f * unit(random);
        outer.rotate(angle);
        s.outer = outer.points;
        for (Ring& h : s.holes) {
            util::Polygon2d hole(h);
            hole.rotate(angle);
            h = hole.points;
        }
        shapes.push_back(std::move(s));
    }
    for (int k = 0; k < 10; ++k) {
        const int n = 8 + int(unit(random) * 40);
        Ring r;
        for (int i = 0; i < n; ++i) {
            const float t = 6.2831853f * float(i) / float(n);
            // The radius lies between 12 and 18. With at least 8 points no edge comes closer to
            // the origin than about 12 * cos(22.5 degrees) = 11.1.
            const float radius = 12.0f + 6.0f * unit(random);
            r.push_back({radius * std::cos(t), radius * std::sin(t)});
        }
        Shape s{r, {}};
        const int holes = int(unit(random) * 4);
        for (int h = 0; h < holes; ++h) {
            // Up to three holes sit at 45, 135 and 225 degrees on a circle of radius 6. Their
            // points reach about 2 further out, so they stay apart and clear of the outer ring.
            // Their triangles run clockwise.
            const float t = 6.2831853f * (float(h) + 0.5f) / 4.0f;
            const float x = 6.0f * std::cos(t), y = 6.0f * std::sin(t);
            s.holes.push_back({{x, y}, {x - 1.0f, y + 1.7f}, {x + 1.3f, y + 1.1f}});
        }
        shapes.push_back(std::move(s));
    }
    return shapes;
}

// Uses a non-fatal check, so the loops over the corpora go on to the next shape, and prints the
// corners to identify the rectangle.
void expectInside(const Shape& s, const RectangleCandidate& r, const std::string& name) {
    std::vector<std::vector<cgaltest::Point2>> holes;
    for (const Ring& h : s.holes)
        holes.push_back(toPoints(h));
    EXPECT_TRUE(cgaltest::rectangleInsidePolygon(toPoints(s.outer), holes, r.minX, r.minY, r.maxX, r.maxY, 1e-4))
        << name << ": " << r.minX << " " << r.minY << " " << r.maxX << " " << r.maxY;
}

TEST(LargestRectangleTest, MatchesBruteForceOnRectilinearPolygons) {
    int index = 0;
    for (const Shape& s : rectilinearCorpus()) {
        const std::string name = "rectilinear " + std::to_string(index++);
        const RectangleCandidate r = search(s.outer, s.holes);
        ASSERT_TRUE(r.isValid()) << name;
        const double exact = bruteForceRectilinear(s);
        // The last term allows for slightly displaced sides: shifting them changes the area in
        // proportion to width plus height. For a 2 x 6 optimum the tolerance is 0.005 + 0.001 * 8
        // = 0.013.
        EXPECT_NEAR(r.area, exact, std::max(0.005, 5e-5 * exact) + 1e-3 * (r.maxX - r.minX + r.maxY - r.minY)) << name;
        expectInside(s, r, name);
    }
}

TEST(LargestRectangleTest, InsideAndNearTheRasterBound) {
    int index = 0;
    for (const Shape& s : generalCorpus()) {
        const std::string name = "shape " + std::to_string(index++);
        const RectangleCandidate r = search(s.outer, s.holes);
        ASSERT_TRUE(r.isValid()) << name;
        // One-sided, because the raster gives only a lower bound and a better rectangle is
        // welcome. One that is larger because it leaves the polygon is caught by expectInside.
        EXPECT_GE(r.area, 0.99 * rasterBound(s)) << name;
        expectInside(s, r, name);
    }
}

TEST(LargestRectangleTest, EntryCases) {
    // An axis-parallel rectangle comes back as itself, up to the truncation in the centroid frame.
    RectangleCandidate r;
    ASSERT_TRUE(util::Polygon2DUtils::findLargestRectangle(*makePolygon(box(10, 20, 14, 23)), r));
    EXPECT_NEAR(r.minX, 10.0, 2e-4);
    EXPECT_NEAR(r.minY, 20.0, 2e-4);
    EXPECT_NEAR(r.maxX, 14.0, 2e-4);
    EXPECT_NEAR(r.maxY, 23.0, 2e-4);
    EXPECT_NEAR(r.area, 12.0, 1e-3);

    // A trapezoid whose only candidate comes from its one cut interval: upper edge falling to the
    // left, lower edge flat.
    const RectangleCandidate trapezoid = search({{0, 0}, {10, 0}, {10, 2}, {0, 4}});
    // A rectangle from x = 0 to w can reach the height 4 - 0.2 w. Its area w * (4 - 0.2 w) peaks
    // at w = 10 with 10 * 2 = 20, so the best one spans the full width.
    EXPECT_NEAR(trapezoid.area, 20.0, 5e-3);
    EXPECT_NEAR(trapezoid.maxY - trapezoid.minY, 2.0, 1e-3);

    struct Failure {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
    };
    // Input the search must refuse: an outer ring that is not counter-clockwise with positive
    // area, or a hole that does not lie strictly inside it.
    const Failure failures[] = {
        {"clockwise ring", box(0, 0, 4, 3, true), {}},
        {"zero-area ring", {{0, 0}, {1, 1}, {2, 2}}, {}},
        {"hole touching the outer ring", box(0, 0, 4, 4), {{{0, 0}, {1, 2}, {2, 1}}}},
        {"hole outside the outer ring", box(0, 0, 4, 4), {box(5, 1, 6, 2, true)}},
        {"empty ring", {}, {}},
    };
    for (const Failure& f : failures) {
        // The record starts with a small valid rectangle of area 0.25, so an accepted polygon such
        // as the 4 x 3 box would overwrite it. A refused call must leave it as it was.
        RectangleCandidate record = RectangleCandidate::fromCorners(0, 0, 0.5, 0.5);
        const RectangleCandidate before = record;
        EXPECT_FALSE(util::Polygon2DUtils::findLargestRectangle(*makePolygon(f.outer, f.holes), record)) << f.name;
        EXPECT_EQ(record.minX, before.minX) << f.name;
        EXPECT_EQ(record.area, before.area) << f.name;
    }

    // A larger record from elsewhere stays, and the search reports nothing new.
    RectangleCandidate larger = RectangleCandidate::fromCorners(-50, -50, 50, 50);
    // The second argument is both input and output: its area is the mark to beat. Here 10000
    // stands against 12, so the result is false and the record keeps its exact values.
    EXPECT_FALSE(util::Polygon2DUtils::findLargestRectangle(*makePolygon(box(0, 0, 4, 3)), larger));
    EXPECT_EQ(larger.area, 10000.0);
    EXPECT_EQ(larger.minX, -50.0);
    // A smaller one is replaced.
    RectangleCandidate smaller = RectangleCandidate::fromCorners(0, 0, 1, 1);
    EXPECT_TRUE(util::Polygon2DUtils::findLargestRectangle(*makePolygon(box(0, 0, 4, 3)), smaller));
    EXPECT_NEAR(smaller.area, 12.0, 1e-3);
    // The caller's polygon is not touched.
    const auto polygon = makePolygon(box(1, 1, 5, 2));
    RectangleCandidate fresh;
    util::Polygon2DUtils::findLargestRectangle(*polygon, fresh);
    // The points are compared exactly with a freshly built box, so a shift or rotation left behind
    // in the caller's polygon would show.
    EXPECT_EQ(polygon->outer->points, box(1, 1, 5, 2));
}

TEST(LargestRectangleTest, LShapedTies) {
    // Arms [0, 6] x [0, 1] (area 6) and [0, 2] x [0, h] (area 2h); the centroid lies nearer the
    // horizontal arm's centre.
    struct Case {
        // Top of the vertical arm. For h = 3 the centroid is (2.2, 1.1), at distance 1.0 from the
        // horizontal arm's centre (3, 0.5) and about 1.26 from the vertical one's (1, 1.5).
        float h;
        bool horizontal;
    };
    const Case cases[] = {
        {3.002f, true}, // 6.004 against 6: equal within 0.005, the nearer centre wins
        {3.01f, false}, // 6.02 against 6: the larger wins
        {2.99f, true},  // 5.98 against 6
    };
    for (const Case& c : cases) {
        const RectangleCandidate r = search({{0, 0}, {6, 0}, {6, 1}, {2, 1}, {2, c.h}, {0, c.h}});
        ASSERT_TRUE(r.isValid()) << c.h;
        // The extents reveal which arm won, which the nearly equal areas could not.
        EXPECT_NEAR(r.maxX - r.minX, c.horizontal ? 6.0 : 2.0, 1e-3) << c.h;
        EXPECT_NEAR(r.maxY - r.minY, c.horizontal ? 1.0 : double(c.h), 1e-3) << c.h;
    }
}

// Loads the rings and runs the vertical decomposition that the cutting and window stages are given
// here. The check on load is non-fatal because a fatal one needs a function returning void.
util::DanielsPolygon decomposed(const Ring& outer, const std::vector<Ring>& holes = {}) {
    util::DanielsPolygon piece;
    EXPECT_TRUE(piece.load(outer, holes));
    std::size_t count = 0;
    util::decomposeVertically(piece, count, true, true);
    return piece;
}

std::vector<util::Vector2d> ringOf(const util::DanielsPolygon& piece, std::size_t start) {
    std::vector<util::Vector2d> points;
    std::size_t v = start;
    do {
        points.push_back(piece.vertices[v].point());
        v = piece.vertices[v].next;
    } while (v != start && points.size() <= piece.vertices.size());
    // The size limit stops a chain that does not lead back to its start. The result then has one
    // point more than the piece has vertices, so a comparison fails instead of looping forever.
    return points;
}

// The shoelace sum runs over stored vertices and their next links, so storage order does not
// matter. Counter-clockwise rings count as positive, clockwise ones as negative.
double ringArea(const util::DanielsPolygon& piece) {
    double twice = 0.0;
    for (const util::DanielsVertex& v : piece.vertices) {
        const util::DanielsVertex& w = piece.vertices[v.next];
        twice += v.x * w.y - v.y * w.x;
    }
    return twice / 2.0;
}

TEST(LargestRectangleTest, SplitPieceAtCut) {
    using util::DanielsPolygon;
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        std::size_t intervals;
        std::size_t windows;
        std::vector<double> pieceAreas;
    };
    // Worked by hand: the square is used up by the cut, so nothing remains. The holed square
    // leaves the 1 x 3 columns beside the hole, with a window at both ends of the corridors above
    // and below it. The L leaves its 1 x 1 foot.
    const Case cases[] = {
        {"diamond", {{1, 0}, {2, 1}, {1, 2}, {0, 1}}, {}, 1, 1, {1.0}},
        {"square", box(0, 0, 3, 3), {}, 1, 0, {}},
        {"square with a hole", box(0, 0, 3, 3), {box(1, 1, 2, 2, true)}, 2, 4, {3.0, 3.0}},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}, 1, 1, {1.0}},
    };
    for (const Case& c : cases) {
        const DanielsPolygon piece = decomposed(c.outer, c.holes);
        std::vector<DanielsPolygon::Interval> intervals;
        // The intervals must be collected before the split, which takes them as its description of
        // where the cut runs through the piece.
        piece.getCutIntervals(piece.getSplitX(), intervals);
        std::vector<DanielsPolygon> pieces;
        std::vector<DanielsPolygon::Window> windows;
        util::splitPieceAtCut(piece, intervals, pieces, windows);
        EXPECT_EQ(intervals.size(), c.intervals) << c.name;
        EXPECT_EQ(windows.size(), c.windows) << c.name;
        // Fatal, because the loop below indexes pieceAreas by the piece number.
        ASSERT_EQ(pieces.size(), c.pieceAreas.size()) << c.name;
        for (std::size_t k = 0; k < pieces.size(); ++k)
            EXPECT_NEAR(ringArea(pieces[k]), c.pieceAreas[k], 1e-9) << c.name << " piece " << k;
        // A window is a pair of vertex indices into the piece that was cut, not into the new
        // pieces: top end first, bottom end second. The x values compare exactly.
        for (const auto& [top, bottom] : windows) {
            EXPECT_EQ(piece.vertices[top].x, piece.vertices[bottom].x) << c.name;
            EXPECT_GT(piece.vertices[top].y, piece.vertices[bottom].y) << c.name;
        }
    }

    // The diamond: the chord from (1, 2) down to (1, 0), and the triangle right of it.
    const DanielsPolygon diamond = decomposed({{1, 0}, {2, 1}, {1, 2}, {0, 1}});
    std::vector<DanielsPolygon::Interval> intervals;
    // The cut at 0.5 runs through the left half, x in [0, 1]. That half ends at the chord x = 1,
    // behind which the remaining piece begins.
    EXPECT_EQ(diamond.getSplitX(), 0.5);
    diamond.getCutIntervals(0.5, intervals);
    std::vector<DanielsPolygon> pieces;
    std::vector<DanielsPolygon::Window> windows;
    util::splitPieceAtCut(diamond, intervals, pieces, windows);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(diamond.vertices[windows[0].first].point(), (util::Vector2d{1, 2}));
    EXPECT_EQ(diamond.vertices[windows[0].second].point(), (util::Vector2d{1, 0}));
    ASSERT_EQ(pieces.size(), 1u);
    // Pins the storage order as well as the shape: the ring starts at (2, 1) and runs
    // counter-clockwise, with the chord from (1, 2) down to (1, 0) as its second edge.
    EXPECT_EQ(ringOf(pieces[0], 0), (std::vector<util::Vector2d>{{2, 1}, {1, 2}, {1, 0}}));
}

TEST(LargestRectangleTest, SplitRestoresTheWindowLine) {
    using util::DanielsPolygon;
    // A diamond seen from its horizontal diagonal: left (-1, 0) and right (1, 0).
    DanielsPolygon region = decomposed({{-1, 0}, {0, -1}, {1, 0}, {0, 1}});
    // Indices 0 and 2 are the positions of (-1, 0) and (1, 0) in the ring given above. The flag
    // marks them as set, and the right piece is expected to carry extremes of its own.
    region.left = 0;
    region.right = 2;
    region.hasXExtremes = true;
    std::vector<DanielsPolygon::Interval> intervals;
    region.getCutIntervals(region.getSplitX(), intervals);
    std::vector<DanielsPolygon> pieces;
    std::vector<DanielsPolygon::Window> windows;
    util::splitPieceAtCut(region, intervals, pieces, windows);
    ASSERT_EQ(pieces.size(), 1u);
    const DanielsPolygon& right = pieces[0];
    ASSERT_TRUE(right.hasXExtremes);
    // The chord became a vertical edge, and a vertex on it at the window's height the left end.
    EXPECT_EQ(right.vertices[right.left].point(), (util::Vector2d{0, 0}));
    EXPECT_EQ(right.vertices[right.right].point(), (util::Vector2d{1, 0}));
    // The triangle (1, 0), (0, 1), (0, -1) plus the vertex (0, 0) added on its vertical edge.
    EXPECT_EQ(right.vertices.size(), 4u);
}

TEST(LargestRectangleTest, BuildWindowRegion) {
    using util::DanielsPolygon;
    struct Case {
        const char* name;
        Ring outer;
        std::size_t left;
        std::size_t right;
        double area;
    };
    // A region holds what can be reached straight up or down from the window. In the second case
    // that is 3 * 5 over x in [0, 3] and 3 * 2 over [3, 6], together 21. In the third it is 4 x 1
    // on either side of the window, together 8.
    const Case cases[] = {
        {"rectangle seen from its bottom edge", box(0, 0, 4, 2), 0, 1, 8.0},
        // The pocket over x in [6, 7] hides behind the step at (6, 2).
        {"pocket cut off", {{0, 0}, {6, 0}, {6, 2}, {3, 2}, {3, 3}, {7, 3}, {7, 5}, {0, 5}}, 0, 1, 21.0},
        // Seen from the middle: both the part above and the part below.
        {"window through the middle", {{0, -1}, {4, -1}, {4, 0}, {4, 1}, {0, 1}, {0, 0}}, 5, 2, 8.0},
    };
    for (const Case& c : cases) {
        DanielsPolygon piece = decomposed(c.outer);
        piece.left = c.left;
        piece.right = c.right;
        piece.hasXExtremes = true;
        DanielsPolygon region;
        util::buildWindowRegion(piece, region);
        // Fatal, since the checks below index the region's vertices. The region numbers its
        // vertices anew with the window's left end first, so only points are compared with the
        // piece, not indices.
        ASSERT_FALSE(region.vertices.empty()) << c.name;
        EXPECT_EQ(region.left, 0u) << c.name;
        EXPECT_EQ(region.vertices[region.left].point(), piece.vertices[c.left].point()) << c.name;
        EXPECT_EQ(region.vertices[region.right].point(), piece.vertices[c.right].point()) << c.name;
        EXPECT_NEAR(ringArea(region), c.area, 1e-9) << c.name;
    }
    // The rectangle comes back as itself.
    DanielsPolygon rectangle = decomposed(box(0, 0, 4, 2));
    rectangle.left = 0;
    rectangle.right = 1;
    rectangle.hasXExtremes = true;
    DanielsPolygon region;
    util::buildWindowRegion(rectangle, region);
    // Starts at the window's left end and follows the window as its first edge, which fixes both
    // direction and numbering.
    EXPECT_EQ(ringOf(region, 0), (std::vector<util::Vector2d>{{0, 0}, {4, 0}, {4, 2}, {0, 2}}));
}

TEST(LargestRectangleTest, StaircaseSearch) {
    using util::DanielsPolygon;
    // Windows crossing at the origin: the vertical one from (0, 1) to (0, -1), the horizontal one
    // from (-1, 0) to (1, 0).
    DanielsPolygon diamond;
    // Loaded without decomposition: the staircase search gets only the ring and its four extremes,
    // which follow one another counter-clockwise as left, bottom, right and top.
    ASSERT_TRUE(diamond.load({{-1, 0}, {0, -1}, {1, 0}, {0, 1}}, {}));
    diamond.left = 0;
    diamond.bottom = 1;
    diamond.right = 2;
    diamond.top = 3;
    diamond.hasXExtremes = diamond.hasYExtremes = true;
    util::LargestRectangleDanielsFast search{RectangleCandidate()};
    EXPECT_TRUE(search.searchStaircases(diamond));
    // In the diamond |x| + |y| <= 1 the best rectangle is the square with corners at +-0.5, hence
    // area 1.
    EXPECT_NEAR(search.best.area, 1.0, 1e-9);
    EXPECT_NEAR(search.best.minX, -0.5, 1e-9);
    EXPECT_NEAR(search.best.maxY, 0.5, 1e-9);
    // Nothing better than the best so far: false, best unchanged.
    EXPECT_FALSE(search.searchStaircases(diamond));
    // A staircase region: the optimum uses a step on each side.
    DanielsPolygon stairs;
    // The ring includes (-2, 0), (0, -1), (3, 0) and (0, 3) even where they lie in the middle of
    // an edge, because an extreme must be a vertex to be named by its index.
    ASSERT_TRUE(stairs.load(
        {{-2, 0}, {-2, -1}, {0, -1}, {3, -1}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}, {-1, 3}, {-1, 2}, {-2, 2}}, {}));
    stairs.left = 0;
    stairs.bottom = 2;
    stairs.right = 4;
    stairs.top = 8;
    stairs.hasXExtremes = stairs.hasYExtremes = true;
    util::LargestRectangleDanielsFast second{RectangleCandidate()};
    EXPECT_TRUE(second.searchStaircases(stairs));
    // [-2, 3] x [-1, 1] = 10 beats [-2, 1] x [-1, 2] = 9 and [-1, 1] x [-1, 3] = 8.
    EXPECT_NEAR(second.best.area, 10.0, 1e-9);
    EXPECT_NEAR(second.best.maxX, 3.0, 1e-9);
    // A chain that never reaches the next extreme: abandoned.
    DanielsPolygon broken = stairs;
    // Vertices 5 and 6 now point at each other, so the walk from the right extreme at 4 circles
    // between them and does not arrive at the top at 8. The search has to give up and return
    // false.
    broken.vertices[6].next = 5;
    util::LargestRectangleDanielsFast third{RectangleCandidate()};
    EXPECT_FALSE(third.searchStaircases(broken));
    // The abandoned search must not leave a half-built rectangle behind as its best.
    EXPECT_FALSE(third.best.isValid());
}

TEST(LargestRectangleTest, LevelsSkipPiecesThatCannotImprove) {
    const util::DanielsPolygon piece = decomposed({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}});
    // The record of 25 exceeds the whole L, whose area is 4 + 3 = 7, so no part of the piece can
    // improve it.
    util::LargestRectangleDanielsFast done{RectangleCandidate::fromCorners(0, 0, 5, 5)};
    piece.searchLevel1(done);
    EXPECT_EQ(done.best.area, 25.0);
    util::LargestRectangleDanielsFast fresh{RectangleCandidate()};
    piece.searchLevel1(fresh);
    // Both arms, 4 x 1 and 1 x 4, have area 4, so the result holds whichever of them is found
    // first.
    EXPECT_NEAR(fresh.best.area, 4.0, 1e-9);
}

} // namespace
