/*
 * Compares versions on both sides of 1.2 and checks that the major number decides first: 0.99 is
 * below the bound although its minor number is larger.
 */
#include "util/Version.h"

#include <gtest/gtest.h>

TEST(Version, OrdersByMajorThenMinor) {
    constexpr util::Version bound{1, 2};
    struct Case {
        util::Version version;
        bool below;
    };
    const Case cases[] = {
        {{0, 9}, true},  {{1, 0}, true},  {{1, 1}, true},  {{1, 2}, false},
        {{1, 3}, false}, {{2, 0}, false}, {{0, 99}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.version < bound, c.below) << c.version.major << "." << c.version.minor;
    }
    EXPECT_EQ((util::Version{1, 2}), bound);
}
