/*
 * Calls the callback defaults directly and checks the coordinate, the optional status and the
 * progress answer they give.
 */
#include "gnr/Callbacks.h"
#include "gnrtest/NullCallbacks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the reports are implemented; srlGetCoord and progress keep their defaults.
using ReportingCallbacks = gnrtest::NullCallbacks<>;

// The angle cases divide this length: half of it stands for 180 degrees, a quarter for 90 and an
// eighth for 45.
constexpr double kEquator = 40075016.68557849;

} // namespace

TEST(Callbacks, DefaultCoordinates) {
    ReportingCallbacks callbacks;
    struct Case {
        int selector;
        double x, y, z;
        double expected;
        gnr::Status status;
    };
    // Selector 1 negates z, so z = 5 gives -5. Selectors 5 and 7 give 0 with an OK status, while 8
    // and -1 also give 0 but report an error, so only the status tells them apart.
    const std::vector<Case> cases = {
        {0, 3, 4, 5, 3, gnr::STATUS_OK},
        {1, 3, 4, 5, -5, gnr::STATUS_OK},
        {4, 3, 4, 5, 4, gnr::STATUS_OK},
        {3, kEquator / 2, 0, 0, 0, gnr::STATUS_OK}, // 180 reduced
        {3, kEquator / 4, 0, 0, 90, gnr::STATUS_OK},
        {2, 0, 0, -kEquator / 4, 0, gnr::STATUS_OK}, // 90 reduced
        {2, 0, 0, kEquator / 8, -45, gnr::STATUS_OK},
        {5, 3, 4, 5, 0, gnr::STATUS_OK},
        {7, 3, 4, 5, 0, gnr::STATUS_OK},
        {8, 3, 4, 5, 0, gnr::STATUS_UNSPECIFIED_ERROR},
        {-1, 3, 4, 5, 0, gnr::STATUS_UNSPECIFIED_ERROR},
    };
    for (const auto& c : cases) {
        // No case expects this start value, so a call that leaves the status unwritten fails.
        gnr::Status status = gnr::STATUS_CANCELED;
        EXPECT_DOUBLE_EQ(
            callbacks.srlGetCoord(0, static_cast<gnr::Callbacks::CoordSelector>(c.selector), c.x, c.y, c.z, &status),
            c.expected)
            << c.selector;
        EXPECT_EQ(status, c.status) << c.selector;
    }
    EXPECT_EQ(callbacks.srlGetCoord(0, gnr::Callbacks::CS_X, 1, 2, 3), 1.0); // no status pointer
    EXPECT_EQ(callbacks.progress(0.5f), gnr::Callbacks::CONTINUE);
}
