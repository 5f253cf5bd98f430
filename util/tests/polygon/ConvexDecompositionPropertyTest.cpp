/*
 * Checks the convex decomposition on seeded random polygons. A generator draws named shapes with
 * counter-clockwise outer rings and clockwise holes; each is cleaned, split, and compared with its
 * parts by turn angles, floating-point area sums and CGAL-backed set operations. The input area
 * and input set are taken after cleaning, so they describe the region that was split. A second
 * test runs the CGAL partition helpers on two small polygons of known area.
 */
#include "PolygonTestSupport.h"
#include "cgaltest/ConvexPartition.h"
#include "cgaltest/ExactPolygonSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace polygontest;
using namespace util::Polygon2DUtils;

constexpr double PI = 3.14159265358979323846;
// In radians, for the cleaning step; the parts' turns are limited to the same angle, expressed in
// degrees.
constexpr double TWO_DEGREES = 0.03490658503988659;

// Built by brace initialisation in makeCorpus, so the field order matters. The name labels
// failures through SCOPED_TRACE.
struct Shape {
    std::string name;
    Ring outer;
    std::vector<Ring> holes;
};

// All shapes draw from one generator, so adding, removing or reordering a draw changes every shape
// after it.
class Corpus {
public:
    explicit Corpus(unsigned seed) : mRandom(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(mRandom); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRandom); }

    // A counter-clockwise star-shaped ring around (cx, cy).
    Ring star(int corners, double cx, double cy, double rMin, double rMax) {
        Ring ring;
        const double start = uniform(0.0, 2.0 * PI);
        for (int i = 0; i < corners; ++i) {
            // The jitter is at most 0.3 of a step, so neighbouring corners lie 0.4 to 1.6 steps
            // apart. The angles therefore keep increasing, and with five or more corners no gap
            // reaches 180 degrees (1.6 * 72 = 115.2), which keeps the ring simple and the centre
            // inside.
            const double angle = start + (i + uniform(-0.3, 0.3)) * 2.0 * PI / corners;
            const double r = uniform(rMin, rMax);
            ring.push_back({float(cx + r * std::cos(angle)), float(cy + r * std::sin(angle))});
        }
        return ring;
    }

    // A comb of `teeth` teeth of random heights on a base of height 1, turned by a random angle.
    Ring comb(int teeth) {
        std::vector<std::array<double, 2>> points{{0, 0}, {2.0 * teeth - 1, 0}};
        // Walks the teeth from right to left to stay counter-clockwise. Two teeth give (0,0),
        // (3,0), (3,h), (2,h), (2,1), (1,1), (1,h'), (0,h'); the last tooth needs no notch because
        // the ring closes down its left side.
        for (int t = teeth - 1; t >= 0; --t) {
            const double h = uniform(2.0, 5.0);
            points.push_back({2.0 * t + 1, h});
            points.push_back({2.0 * t, h});
            if (t > 0) {
                points.push_back({2.0 * t, 1});
                points.push_back({2.0 * t - 1, 1});
            }
        }
        return turned(points, uniform(0.0, 2.0 * PI), 0.0, 0.0);
    }

    // A square of side 20 or a star of 12 to 30 corners, with 0 to 3 holes in separate slots.
    Shape holed(int index) {
        Shape shape;
        const double angle = uniform(0.0, 2.0 * PI);
        if (integer(0, 1) == 0) {
            shape.outer = turned({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, angle, 0.0, 0.0);
            shape.name = "square " + std::to_string(index);
        } else {
            shape.outer = star(integer(12, 30), 0.0, 0.0, 7.5, 10.0);
            shape.name = "star " + std::to_string(index);
        }
        // Taking slots from the front of a shuffled list means no two holes share one.
        std::vector<int> slots{0, 1, 2, 3};
        std::shuffle(slots.begin(), slots.end(), mRandom);
        const int holeCount = integer(0, 3);
        for (int h = 0; h < holeCount; ++h) {
            const double sx = (slots[h] % 2 == 0 ? -3.5 : 3.5);
            const double sy = (slots[h] / 2 == 0 ? -3.5 : 3.5);
            // Slot centres turn with the square. They lie about 4.95 from the origin and holes
            // reach at most about 1.57 further, so they stay within 6.52. The star's edges come no
            // closer than 7.5 * cos(24 degrees), about 6.85, and neighbouring slots are 7 apart,
            // so holes touch neither the outline nor each other.
            const double cx = sx * std::cos(angle) - sy * std::sin(angle);
            const double cy = sx * std::sin(angle) + sy * std::cos(angle);
            Ring hole;
            switch (integer(0, 2)) {
            case 0:
                hole = turned({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, uniform(0.0, 2.0 * PI), cx, cy);
                break;
            case 1:
                hole = turned({{-1.2, -1}, {1.3, -0.8}, {0.1, 1.4}}, uniform(0.0, 2.0 * PI), cx, cy);
                break;
            default:
                hole = star(integer(5, 8), cx, cy, 0.6, 1.4);
                break;
            }
            // Every branch above builds a counter-clockwise ring; holes must run the other way for
            // their signed area to be negative.
            std::reverse(hole.begin(), hole.end());
            shape.holes.push_back(hole);
        }
        shape.name += ", " + std::to_string(holeCount) + " holes";
        return shape;
    }

private:
    // Rotates counter-clockwise about the origin, then shifts by (cx, cy), which preserves the
    // ring's orientation. Rounding to float happens once, at the end.
    static Ring turned(const std::vector<std::array<double, 2>>& points, double angle, double cx, double cy) {
        Ring ring;
        for (const auto& p : points)
            ring.push_back({float(cx + p[0] * std::cos(angle) - p[1] * std::sin(angle)),
                            float(cy + p[0] * std::sin(angle) + p[1] * std::cos(angle))});
        return ring;
    }

    std::mt19937 mRandom;
};

std::vector<Shape> makeCorpus() {
    Corpus corpus(20261218u);
    std::vector<Shape> shapes;
    for (int i = 0; i < 60; ++i)
        shapes.push_back({"star ring " + std::to_string(i), corpus.star(corpus.integer(8, 50), 0, 0, 2.0, 10.0), {}});
    for (int i = 0; i < 20; ++i)
        shapes.push_back({"comb " + std::to_string(i), corpus.comb(corpus.integer(2, 12)), {}});
    for (int i = 0; i < 100; ++i)
        shapes.push_back(corpus.holed(i));
    return shapes;
}

// Widening float to double is exact, so CGAL sees the very coordinates of the ring.
cgaltest::Ring toCgal(const Ring& ring) {
    cgaltest::Ring result;
    for (const Vector2f& p : ring)
        result.push_back({double(p.x), double(p.y)});
    return result;
}

// The largest right turn at a corner of a counter-clockwise ring, in degrees (0 when convex).
double worstWrongTurnDegrees(const Ring& ring) {
    double worst = 0.0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f& a = ring[(i + n - 1) % n];
        const Vector2f& b = ring[i];
        const Vector2f& c = ring[(i + 1) % n];
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
        const double vx = double(c.x) - b.x, vy = double(c.y) - b.y;
        // The signed angle from the incoming to the outgoing edge, negative for a right turn. For
        // (0,0), (1,0), (2,-1) the cross product is -1 and the dot product 1, giving -45 degrees
        // and a worst value of 45.
        const double turn = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy) * 180.0 / PI;
        worst = std::max(worst, -turn);
    }
    return worst;
}

// The decomposition of a cleaned corpus covers exactly the input region with convex, hole-free,
// non-overlapping parts, checked with exact set operations.
TEST(ConvexDecompositionPropertyTest, PartsTileTheInputRegion) {
    double worstTurn = 0.0;
    double worstAreaError = 0.0;
    for (Shape& shape : makeCorpus()) {
        SCOPED_TRACE(shape.name);
        const auto polygon = makePolygon(shape.outer, shape.holes);
        polygon->outer->removeCollinearVertices(TWO_DEGREES);
        for (auto& hole : polygon->holes)
            hole->removeCollinearVertices(TWO_DEGREES);

        double inputArea = polygon->outer->getDoubleSignedArea() * 0.5;
        cgaltest::PolygonWithHoles input{toCgal(polygon->outer->points), {}};
        for (const auto& hole : polygon->holes) {
            // Adding subtracts the hole, since its signed area is negative: 400 + (-4) = 396.
            inputArea += hole->getDoubleSignedArea() * 0.5;
            input.holes.push_back(toCgal(hole->points));
        }
        // Guards the division by inputArea below. A failing ASSERT ends the whole test, while the
        // EXPECT checks let the remaining shapes run.
        ASSERT_GT(inputArea, 0.0);

        PieceList parts;
        ASSERT_TRUE(splitToConvexPolygonsWithHoles(polygon, std::numeric_limits<float>::max(), parts));
        double sum = 0.0;
        std::vector<cgaltest::PolygonWithHoles> pieces;
        for (const auto& part : parts) {
            EXPECT_TRUE(part->holes.empty());
            const double turn = worstWrongTurnDegrees(part->outer->points);
            EXPECT_LE(turn, 2.0);
            worstTurn = std::max(worstTurn, turn);
            sum += part->outer->getDoubleSignedArea() * 0.5;
            pieces.push_back({toCgal(part->outer->points), {}});
        }
        const double areaError = std::fabs(sum - inputArea) / inputArea;
        EXPECT_LT(areaError, 1e-5);
        worstAreaError = std::max(worstAreaError, areaError);

        const cgaltest::ExactPolygonSet inputSet({input});
        const cgaltest::ExactPolygonSet joined(pieces);
        // The intersection works in place, so it needs a copy; joined is measured again below.
        cgaltest::ExactPolygonSet common = joined;
        common.intersection(inputSet);
        const double inputExact = inputSet.area();
        // Joined plus input minus twice their common area is the area covered by just one of them,
        // so a gap cannot cancel against an excess elsewhere. Overlapping parts count twice in sum
        // but once in the joined area: two unit squares sharing half give 2 against 1.5.
        const double joinedArea = joined.area();
        EXPECT_LT((joinedArea + inputExact - 2.0 * common.area()) / inputExact, 1e-5);
        // No two parts overlap.
        EXPECT_LT(std::fabs(joinedArea - sum) / inputExact, 1e-5);
    }
    RecordProperty("worstWrongTurnDegrees", std::to_string(worstTurn));
    RecordProperty("worstRelativeAreaError", std::to_string(worstAreaError));
}

// The benchmark's peers answer on the worked examples.
TEST(ConvexDecompositionPropertyTest, CgalPartitions) {
    // Measures the region the parts cover together, not a sum over parts.
    const auto area = [](const std::vector<cgaltest::Ring>& parts) {
        return cgaltest::ExactPolygonSet([&] {
                   std::vector<cgaltest::PolygonWithHoles> polygons;
                   for (const auto& ring : parts)
                       polygons.push_back({ring, {}});
                   return polygons;
               }())
            .area();
    };
    // An L of area 2 + 1 = 3 whose reflex corner at (1, 1) rules out a single convex part.
    const cgaltest::Ring l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const std::vector<cgaltest::Ring> lParts = cgaltest::approxConvexPartition(l);
    EXPECT_GE(lParts.size(), 2u);
    EXPECT_DOUBLE_EQ(area(lParts), 3.0);
    const std::vector<cgaltest::Ring> holedParts =
        cgaltest::triangulationDecomposition({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}}});
    // The area is 16 - 4 = 12. A convex part cannot border two sides of the square hole without
    // crossing it, so at least four are needed.
    EXPECT_GE(holedParts.size(), 4u);
    EXPECT_DOUBLE_EQ(area(holedParts), 12.0);
}

} // namespace
