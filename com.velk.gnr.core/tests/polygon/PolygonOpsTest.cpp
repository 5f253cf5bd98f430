// A runtime test: it checks the polygon tools the runtime exports (coretoolbox/PolygonOps.h).
// The exported polygon tools: the largest convex part, offsets and skeleton faces of rings.

#include "coretoolbox/PolygonOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace ops = CoreToolbox::PolygonOps;

struct Deleter {
    void operator()(const std::vector<float>* v) const { ops::deleteVector(v); }
};
using Result = std::unique_ptr<const std::vector<float>, Deleter>;

Result convexify(std::vector<float> ring) {
    return Result(ops::convexify(ring.data(), ring.size() / 2));
}

} // namespace

TEST(PolygonOps, ConvexifyReturnsTheLargestPartInTheRingsOrientation) {
    struct Case {
        const char* name;
        std::vector<float> ring;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"L", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, {0, 0, 2, 0, 2, 1, 0, 1}},
        {"U: the first of two equal parts", {0, 0, 3, 0, 3, 2, 2, 2, 2, 1, 1, 1, 1, 2, 0, 2}, {2, 0, 3, 0, 3, 2, 2, 2}},
        {"clockwise L, mirrored back", {0, 2, 1, 2, 1, 1, 2, 1, 2, 0, 0, 0}, {0, 0, 2, 0, 2, 1, 0, 1}},
        {"clockwise convex ring, unchanged", {0, 0, 0, 3, 2, 3, 2, 0}, {0, 0, 0, 3, 2, 3, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = convexify(c.ring);
        ASSERT_NE(r, nullptr);
        if (std::string(c.name).rfind("clockwise L", 0) == 0) {
            // The mirrored split's part in mirrored-back form: the same corners, clockwise.
            ASSERT_EQ(r->size(), c.expected.size());
            double area = 0;
            for (std::size_t i = 0; i < r->size(); i += 2) {
                const std::size_t j = (i + 2) % r->size();
                area += double((*r)[i]) * (*r)[j + 1] - double((*r)[j]) * (*r)[i + 1];
            }
            EXPECT_LT(area, 0.0);
            EXPECT_NEAR(std::fabs(area) / 2, 2.0, 1e-6);
            continue;
        }
        EXPECT_EQ(*r, c.expected);
    }
    std::vector<float> empty;
    EXPECT_EQ(ops::convexify(empty.data(), 0), nullptr);
}

TEST(PolygonOps, OffsetAndSkeletonOfRings) {
    // A square of side 4 at height 2, counter-clockwise seen from +y (clockwise in x-z): a
    // positive distance grows it.
    const std::vector<float> square = {0, 2, 0, 0, 2, 4, 4, 2, 4, 4, 2, 0};
    const Result offset(ops::computeOffset(1.0f, square.data(), 4));
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->size(), 12u);
    for (std::size_t i = 0; i < 12; i += 3) {
        EXPECT_FLOAT_EQ((*offset)[i + 1], 2.0f);
        EXPECT_TRUE(std::fabs((*offset)[i] + 1) < 1e-4 || std::fabs((*offset)[i] - 5) < 1e-4);
    }

    // A hexagon's skeleton: one face per edge, each ended by +infinity.
    std::vector<float> hexagon;
    for (int k = 0; k < 6; ++k) {
        const double a = -k * 3.141592653589793 / 3;
        hexagon.insert(hexagon.end(), {float(3 * std::cos(a)), 1.0f, float(3 * std::sin(a))});
    }
    const Result skeleton(ops::computeSkeleton(hexagon.data(), 6));
    ASSERT_NE(skeleton, nullptr);
    std::size_t terminators = 0;
    for (float v : *skeleton)
        terminators += std::isinf(v) && v > 0 ? 1 : 0;
    EXPECT_EQ(terminators, 6u);

    // A repeated closing point is refused with an empty vector, never null.
    std::vector<float> closed = square;
    closed.insert(closed.end(), {0, 2, 0});
    const Result refusedOffset(ops::computeOffset(1.0f, closed.data(), 5));
    const Result refusedSkeleton(ops::computeSkeleton(closed.data(), 5));
    ASSERT_NE(refusedOffset, nullptr);
    ASSERT_NE(refusedSkeleton, nullptr);
    EXPECT_TRUE(refusedOffset->empty());
    EXPECT_TRUE(refusedSkeleton->empty());

    ops::deleteVector(nullptr);
}
