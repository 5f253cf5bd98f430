// Points and boxes under instance transformations: column-major matrices, the homogeneous divide,
// and boxes of turned or mirrored instances spanned by all eight corners.

#include "webscene/Transformations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Vec = std::vector<double>;

const Vec IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(WebSceneTransformations, PointsUnderColumnMajorMatrices) {
    struct Case {
        const char* name;
        Vec matrix, point, expected;
    };
    const std::vector<Case> cases = {
        {"identity", IDENTITY, {1, 2, 3}, {1, 2, 3}},
        {"translation in the last column",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1},
         {1, 2, 3},
         {11, 22, 33}},
        {"half turn about Y", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {1, 2, 3}, {-1, 2, -3}},
        {"homogeneous divide", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, {2, 4, 6}, {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transformPoint(c.matrix, c.point), c.expected) << c.name;
}

TEST(WebSceneTransformations, BoxesOfTurnedInstancesSpanAllCorners) {
    const gnrx::BoundingBox unit(Vec{0, 0, 0}, Vec{1, 1, 1});
    struct Case {
        const char* name;
        Vec matrix, min, max;
    };
    const std::vector<Case> cases = {
        // Two corners alone would give the inverted box [10, 0, 0] .. [9, 1, -1].
        {"half turn about Y, moved to x = 10",
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 10, 0, 0, 1},
         {9, 0, -1},
         {10, 1, 0}},
        {"mirrored in x", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {-1, 0, 0}, {0, 1, 1}},
        {"quarter turn about Z", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {-1, 0, 0}, {0, 1, 1}},
        // Translations and positive scales give the box of the two corners.
        {"scale and translation", {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}, {1, 2, 3}, {3, 5, 7}},
    };
    for (const Case& c : cases) {
        const gnrx::BoundingBox box = transformBox(unit, c.matrix);
        EXPECT_EQ(box.getMin(), c.min) << c.name;
        EXPECT_EQ(box.getMax(), c.max) << c.name;
    }
    EXPECT_FALSE(transformBox(gnrx::BoundingBox(), IDENTITY).isModified());
}

} // namespace
