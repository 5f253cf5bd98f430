/*
 * Checks the flat-array interface of the toolbox, where a ring is a run of (x, y, z) floats with y
 * as height and the shape lies in the x-z plane. The helpers lift a 2D ring into that layout, call
 * the offset or skeleton function and measure the returned triples again as a 2D ring. Expected
 * results come from hand-computed areas, from CGAL called directly, or from a single-threaded run.
 * Refused input shows up as an empty output vector.
 */
#include "util/cgal/Toolbox.h"
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <CGAL/create_offset_polygons_2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace cgaltest;

// (x, z) ring lifted into float triples at the given heights.
std::vector<float> xz(const Ring& r, const std::vector<float>& ys = {}) {
    // If heights are given there must be one for each ring point, as they are read by the same
    // index.
    std::vector<float> out;
    for (std::size_t k = 0; k < r.size(); ++k)
        out.insert(out.end(), {r[k][0], ys.empty() ? 0.0f : ys[k], r[k][1]});
    return out;
}

// Drops the heights and measures in (x, z), so the sign gives the orientation: positive is
// counter-clockwise. An incomplete triple at the end is ignored.
double tripleArea(const std::vector<float>& t) {
    Ring r;
    for (std::size_t k = 0; k + 2 < t.size(); k += 3)
        r.push_back({t[k], t[k + 2]});
    return ringArea(r);
}

std::vector<float> offset(float d, const std::vector<float>& pts) {
    // The vector starts with a stray value so that the tests notice if old contents survive; a
    // refused call must leave it empty, not untouched.
    std::vector<float> out{42.0f};
    cgal::computeOffsetPolygon(d, pts.data(), pts.size() / 3, out);
    return out;
}

std::vector<float> skeleton(const std::vector<float>& pts) {
    std::vector<float> out{42.0f};
    cgal::computeSkeletonFaces(pts.data(), pts.size() / 3, out);
    return out;
}

TEST(ToolboxOffset, SquareByTwoAndMeanHeight) {
    // Each side shrinks by 2 at both ends, 10 - 4 = 6, giving area 36 with corners at 2 and 8. The
    // output height is the mean of the input heights, (0 + 1 + 2 + 3) / 4 = 1.5.
    const auto out = offset(2, xz(square(0, 0, 10), {0, 1, 2, 3}));
    ASSERT_EQ(out.size(), 12u);
    EXPECT_NEAR(tripleArea(out), 36.0, 1e-4);
    for (std::size_t k = 0; k < 12; k += 3) {
        EXPECT_EQ(out[k + 1], 1.5f);
        EXPECT_TRUE(std::fabs(out[k] - 2) < 1e-5 || std::fabs(out[k] - 8) < 1e-5);
        EXPECT_TRUE(std::fabs(out[k + 2] - 2) < 1e-5 || std::fabs(out[k + 2] - 8) < 1e-5);
    }
}

TEST(ToolboxOffset, MatchesCgalOffsetVertexForVertex) {
    const Ring l{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}};
    // The arms of the L are 2 wide and vanish at distance 1, so both distances leave a single
    // polygon.
    for (float d : {0.3f, 0.9f}) {
        const auto out = offset(d, xz(l));
        const auto p = points(l);
        const auto expected = CGAL::create_interior_skeleton_and_offset_polygons_2(
            static_cast<double>(d), cgal::Polygon(p.begin(), p.end()), cgal::Kernel());
        ASSERT_EQ(expected.size(), 1u);
        ASSERT_EQ(out.size(), 3 * expected[0]->size());
        for (std::size_t k = 0; k < expected[0]->size(); ++k) {
            // Exact comparison after narrowing to float; it also fixes the starting vertex and the
            // order, not just the shape.
            EXPECT_EQ(out[3 * k], static_cast<float>((*expected[0])[k].x()));
            EXPECT_EQ(out[3 * k + 2], static_cast<float>((*expected[0])[k].y()));
        }
    }
}

// A positive distance moves every edge to the left of its direction in (x, z): inward for a
// counter-clockwise ring, outward for a clockwise one. The 10-square therefore becomes 14 x 14 =
// 196 or 6 x 6 = 36, and the area keeps the sign of the input.
TEST(ToolboxOffset, SignAndOrientation) {
    const Ring cw = reversed(square(0, 0, 10));
    // A clockwise ring (as the application sends them) grows and stays clockwise.
    const auto grown = offset(2, xz(cw));
    EXPECT_NEAR(tripleArea(grown), -196.0, 1e-3);
    // A negative distance offsets the other way.
    EXPECT_NEAR(tripleArea(offset(-2, xz(cw))), -36.0, 1e-3);
    EXPECT_NEAR(tripleArea(offset(-2, xz(square(0, 0, 10)))), 196.0, 1e-3);
    // 0 gives the ring.
    EXPECT_EQ(offset(0, xz(cw, {1, 1, 1, 1})), xz(cw, {1, 1, 1, 1}));
}

TEST(ToolboxOffset, DumbbellKeepsLargerLoop) {
    // The corridor between the lobes is 0.5 wide and closes at distance 0.25, so an offset of 0.5
    // splits the shape into loops of 3 x 3 = 9 and 5 x 5 = 25.
    const Ring dumbbell{{0, 0},  {4, 0}, {4, 1.75f}, {8, 1.75f}, {8, 0}, {14, 0},
                        {14, 6}, {8, 6}, {8, 2.25f}, {4, 2.25f}, {4, 4}, {0, 4}};
    const auto out = offset(0.5f, xz(dumbbell));
    EXPECT_NEAR(tripleArea(out), 25.0, 1e-3);
}

TEST(Toolbox, RefusedInputGivesEmptyVector) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> bowTie = xz({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    const std::vector<float> ten = xz(square(0, 0, 10));
    EXPECT_TRUE(offset(2, bowTie).empty());
    EXPECT_TRUE(skeleton(bowTie).empty());
    // The square has vanished at distance 5, so nothing is left at 6.
    EXPECT_TRUE(offset(6, ten).empty());
    EXPECT_TRUE(offset(nan, ten).empty());
    EXPECT_TRUE(offset(inf, ten).empty());
    std::vector<float> withNan = ten;
    // Index 4 is the height of the second point, so a bad height is enough for refusal even though
    // it plays no part in the 2D shape.
    withNan[4] = nan;
    EXPECT_TRUE(offset(2, withNan).empty());
    EXPECT_TRUE(skeleton(withNan).empty());
    const std::vector<float> two = xz({{0, 0}, {1, 0}});
    EXPECT_TRUE(offset(1, two).empty());
    EXPECT_TRUE(skeleton(two).empty());
    EXPECT_TRUE(skeleton({}).empty());
    // Counter-clockwise in (x, z) is clockwise from above: no skeleton.
    EXPECT_TRUE(skeleton(ten).empty());
    // An edge far below CGAL's resolution of the ring's extent.
    const Ring unresolvable{{0, 0}, {1e-38f, 0}, {1e30f, 1e30f}, {0, 1e30f}};
    EXPECT_TRUE(offset(1, xz(unresolvable)).empty());
    EXPECT_TRUE(offset(-1, xz(unresolvable)).empty());
    // Reversed to clockwise, because otherwise the orientation alone would refuse it and the tiny
    // edge would not be tested.
    EXPECT_TRUE(skeleton(xz(reversed(unresolvable))).empty());
}

TEST(ToolboxSkeleton, SquareGivesFourFacesThroughCentre) {
    const Ring ring{{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const auto out = skeleton(xz(ring, {2, 2, 2, 2}));
    // Each face is a triangle of 3 x 3 floats plus one closing +infinity, 10 floats in all.
    ASSERT_EQ(out.size(), 4u * 10);
    for (std::size_t f = 0; f < 4; ++f) {
        const float* face = out.data() + 10 * f;
        EXPECT_TRUE(std::isinf(face[9]) && face[9] > 0);
        int centre = 0, corners = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(face[3 * k + 1], 2.0f);
            if (face[3 * k] == 5 && face[3 * k + 2] == 5)
                ++centre;
            else if ((face[3 * k] == 0 || face[3 * k] == 10) && (face[3 * k + 2] == 0 || face[3 * k + 2] == 10))
                ++corners;
        }
        EXPECT_EQ(centre, 1);
        EXPECT_EQ(corners, 2);
    }
}

TEST(ToolboxSkeleton, RegularPolygonFacesTileIt) {
    for (int n : {5, 7, 12}) {
        Ring r;
        // Counting k down makes the ring clockwise in (x, z), the orientation the skeleton
        // function accepts.
        for (int k = n - 1; k >= 0; --k) {
            const double a = 2 * M_PI * k / n;
            r.push_back({static_cast<float>(4 * std::cos(a)), static_cast<float>(4 * std::sin(a))});
        }
        const auto out = skeleton(xz(r));
        int faces = 0;
        double sum = 0;
        std::vector<float> face;
        for (float v : out) {
            if (std::isinf(v)) {
                ++faces;
                // Signed areas are summed, so a missing face or an overlap would move the total
                // away from the ring's area.
                sum += tripleArea(face);
                face.clear();
            } else {
                face.push_back(v);
            }
        }
        EXPECT_EQ(faces, n);
        // Walked backwards: each face is clockwise in (x, z).
        EXPECT_NEAR(sum, ringArea(r), 1e-4) << n;
    }
}

TEST(ToolboxConcurrency, EightThreadsMatchOneThread) {
    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < 100; ++i) {
        // The side runs through 5 to 11, while the arms stay 2 wide, so the 0.7 offset never
        // collapses the shape.
        const float s = 5.0f + static_cast<float>(i % 7);
        inputs.push_back(xz({{0, 0}, {s, 0}, {s, 2}, {2, 2}, {2, s}, {0, s}}));
    }
    auto run = [&](std::vector<std::vector<float>>& out) {
        for (const auto& in : inputs) {
            out.push_back(offset(0.7f, in));
            out.push_back(skeleton(in));
        }
    };
    std::vector<std::vector<float>> reference;
    run(reference);
    // Sized before any thread starts, because the threads hold references to the elements. Each
    // writes only its own vector, and the inputs are only read.
    std::vector<std::vector<std::vector<float>>> results(8);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&run, &r] { run(r); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, reference);
}

} // namespace
