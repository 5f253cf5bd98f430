#include "util/PolygonPredicates.h"

#include <gtest/gtest.h>

using util::Vector3f;

TEST(PolygonPredicatesTest, SelfIntersection) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                     {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}};
    const Vector3f up{0, 0, 1};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> polygon;
        Vector3f normal;
        bool expected;
    };
    const Case cases[] = {
        {"square", {0, 1, 2, 3}, up, false},
        {"bow tie", {0, 1, 3, 2}, up, true},
        {"triangle", {0, 1, 2}, up, false},
        // The fourth corner lies exactly on the second edge: touching counts.
        {"corner on an edge", {0, 1, 2, 7}, up, true},
        {"corner on a far edge", {0, 1, 2, 5, 3}, up, false},
        {"spike touching the base", {0, 1, 2, 6, 4, 6, 3}, up, true},
        // Seen along x the square is a line: every projected edge overlaps.
        {"projection by the normal", {0, 1, 2, 3}, Vector3f{1, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::isSelfIntersecting(c.polygon, c.normal, v), c.expected) << c.name;
}
