// Envelopes at 45 degrees against two other constructions: the straight-skeleton hip roof over the
// same face, and the integral of the face's area shrunk by each height.
#include "EnvelopeTestSupport.h"

#include "util/cgal/Roof.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace envelopetest;

using Point2 = std::pair<double, double>;

std::vector<Vector3f> toFace(const std::vector<Point2>& ring) {
    std::vector<Vector3f> out;
    for (const auto& [x, y] : ring)
        out.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
    return out;
}

// A convex polygon: points on an ellipse at sorted random angles.
std::vector<Point2> randomConvex(std::mt19937& rng) {
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI), axis(4.0, 12.0);
    std::uniform_int_distribution<int> count(3, 12);
    const int n = count(rng);
    const double a = axis(rng), b = axis(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(angle(rng));
    std::sort(angles.begin(), angles.end());
    std::vector<Point2> ring;
    for (double t : angles) {
        const Point2 p{a * std::cos(t), b * std::sin(t)};
        // Corners within 0.5 of the last kept one are dropped, so that shrunkArea can divide by an
        // edge's length. This can leave fewer than three corners, which is why the tests check the
        // ring's size before using it.
        if (!ring.empty() && std::hypot(p.first - ring.back().first, p.second - ring.back().second) < 0.5)
            continue;
        ring.push_back(p);
    }
    if (ring.size() >= 3 &&
        std::hypot(ring.front().first - ring.back().first, ring.front().second - ring.back().second) < 0.5)
        ring.pop_back();
    return ring;
}

// An orthogonal staircase: right side stepping inward while rising.
std::vector<Point2> randomStaircase(std::mt19937& rng) {
    std::uniform_real_distribution<double> step(1.5, 5.0);
    std::uniform_int_distribution<int> count(1, 4);
    const int steps = count(rng);
    std::vector<double> widths, heights;
    for (int i = 0; i <= steps; ++i) {
        widths.push_back(step(rng));
        heights.push_back(step(rng));
    }
    double width = 0.0;
    for (double w : widths)
        width += w;
    std::vector<Point2> ring{{0, 0}, {width, 0}};
    double x = width, y = 0.0;
    for (int i = 0; i <= steps; ++i) {
        y += heights[i];
        ring.push_back({x, y});
        // Widths are taken from the back. With one step and widths {2, 3} the right side rises at
        // x = 5, then at x = 2. The last pass brings x to zero up to rounding, so its point is
        // left out and the exact corner {0, y} follows the loop.
        x -= widths[steps - i];
        if (i < steps)
            ring.push_back({x, y});
    }
    ring.push_back({0.0, y});
    return ring;
}

double area(const std::vector<Point2>& ring) {
    double s = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[(i + 1) % ring.size()];
        s += a.first * b.second - b.first * a.second;
    }
    return s / 2.0;
}

// The convex ring clipped by every edge's half-plane moved inward by d.
double shrunkArea(const std::vector<Point2>& ring, double d) {
    // Each pass cuts poly along the shifted line of one edge of the untouched ring. The ring must
    // be convex and counter-clockwise; at a reflex corner the half-planes would cut off area that
    // belongs to the shrunk face. A 10 x 10 square with d = 3 ends as 4 x 4, area 16.
    std::vector<Point2> poly = ring;
    for (std::size_t i = 0; i < ring.size() && !poly.empty(); ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[(i + 1) % ring.size()];
        const double ex = b.first - a.first, ey = b.second - a.second, l = std::hypot(ex, ey);
        const double nx = -ey / l, ny = ex / l; // inward for a counter-clockwise ring
        const auto side = [&](const Point2& p) { return (p.first - a.first) * nx + (p.second - a.second) * ny - d; };
        std::vector<Point2> out;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const Point2& p = poly[k];
            const Point2& q = poly[(k + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // The signs differ, so the divisor is not zero. The result is the fraction of the
                // way from p to q at which the line is crossed: sp = 2 and sq = -6 give t = 0.25.
                const double t = sp / (sp - sq);
                out.push_back({p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)});
            }
        }
        poly = std::move(out);
    }
    return poly.size() < 3 ? 0.0 : area(poly);
}

// Returns -1 when no roof is built, which the caller's check for a positive volume turns into a
// failure. The face is added with its normals reversed, so that the bottom points outward like the
// roof, as volumeOf's signed sum needs.
double volumeUnderRoof(const Mesh& face) {
    std::vector<std::uint64_t> gables;
    const std::unique_ptr<Mesh> roof =
        cgal::createRoofMesh(face, Mesh::HoleMap(face.holes), 0, 0, 45.0, false, 0.0, 0.0, gables);
    if (!roof)
        return -1.0;
    Mesh closed(*roof);
    Mesh bottom(face);
    util::mesh::reverseNormals(bottom);
    closed.append(bottom, false);
    return volumeOf(closed);
}

void expectSlopesAt45(const Mesh& volume) {
    for (const Mesh::Polygon& f : volume.faces) {
        // The arc cosine of this value is the face's angle to the horizontal, the same whether the
        // face points up or down. Horizontal faces, such as the bottom and a flat cap, and
        // vertical ones are passed over.
        const double z = std::fabs(f.normal.z);
        if (z > 0.999 || z < 1e-3)
            continue;
        EXPECT_NEAR(std::acos(z) * 180.0 / M_PI, 45.0, 0.01);
    }
}

TEST(EnvelopeCrossCheckTest, FullHeightAtFortyFiveDegreesMatchesTheHipRoof) {
    std::mt19937 rng(20261219);
    for (int round = 0; round < 24; ++round) {
        const std::vector<Point2> ring = round % 2 == 0 ? randomConvex(rng) : randomStaircase(rng);
        if (ring.size() < 3)
            continue;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << ring.size() << " corners");
        const Mesh face = makeFace(toFace(ring));
        const std::vector<double> angles(ring.size(), 45.0), heights(ring.size(), 0.0);
        // The limit of 100 lies far above any ridge: at 45 degrees a ridge is as high as its
        // distance from the edges, the ellipse's half axes stay below 12, and a staircase is at
        // most 25 wide. No cap is cut, so the whole roof volume is comparable.
        const std::unique_ptr<Mesh> volume = envelopeOf(face, 100.0f, heights, angles, {0, 0, 1});
        ASSERT_NE(volume, nullptr);
        const double expected = volumeUnderRoof(face);
        ASSERT_GT(expected, 0.0);
        EXPECT_NEAR(volumeOf(*volume), expected, 1e-4 * expected);
        expectSlopesAt45(*volume);
    }
}

TEST(EnvelopeCrossCheckTest, CappedConvexVolumeIsTheIntegralOfTheShrunkFace) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> fraction(0.1, 0.9);
    for (int round = 0; round < 16; ++round) {
        const std::vector<Point2> ring = randomConvex(rng);
        if (ring.size() < 3)
            continue;
        // The cap height: a fraction of the inscribed radius, found by bisection on the shrunk area.
        double lo = 0.0, hi = 20.0;
        for (int i = 0; i < 60; ++i) {
            // An offset that still leaves area moves lo up, any other moves hi down. Starting hi
            // at 20 is enough because the half axes stay below 12. lo ends at the inscribed
            // radius, which is also the ridge height at 45 degrees.
            const double mid = (lo + hi) / 2.0;
            (shrunkArea(ring, mid) > 0.0 ? lo : hi) = mid;
        }
        // Rounding to float first gives the envelope and the integral the same cap height. At no
        // more than about 0.9 of the ridge height, the cap leaves a flat top.
        const float cap = static_cast<float>(fraction(rng) * lo);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", cap " << cap);
        const Mesh face = makeFace(toFace(ring));
        const std::vector<double> angles(ring.size(), 45.0), heights(ring.size(), 0.0);
        const std::unique_ptr<Mesh> volume = envelopeOf(face, cap, heights, angles, {0, 0, 1});
        ASSERT_NE(volume, nullptr);
        // Simpson's rule over many short spans: exact on each quadratic piece, the kinks between
        // pieces contribute far below the tolerance.
        const int spans = 2000;
        const double h = double(cap) / spans;
        double expected = 0.0;
        // At 45 degrees a side moves inward by as much as it rises, so the slice at height y is
        // the face shrunk by y. For a 10 x 10 square capped at 3 this is the integral of (10 -
        // 2y)^2 from 0 to 3, which is 156.
        for (int s = 0; s < spans; ++s) {
            const double y0 = s * h;
            expected +=
                h / 6.0 * (shrunkArea(ring, y0) + 4.0 * shrunkArea(ring, y0 + h / 2.0) + shrunkArea(ring, y0 + h));
        }
        EXPECT_NEAR(volumeOf(*volume), expected, 1e-4 * expected);
        EXPECT_TRUE(isClosed(*volume));
        expectSlopesAt45(*volume);
    }
}

} // namespace
