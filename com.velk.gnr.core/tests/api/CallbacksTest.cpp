#include "gnr/Callbacks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the reports are implemented; srlGetCoord and progress keep their defaults.
class ReportingCallbacks : public gnr::Callbacks {
public:
    gnr::Status generateError(size_t, gnr::Status, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status assetError(size_t, std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status srlError(size_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status srlPrint(size_t, std::int32_t, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status srlReportBool(size_t, std::int32_t, const wchar_t*, bool) override { return gnr::STATUS_OK; }
    gnr::Status srlReportFloat(size_t, std::int32_t, const wchar_t*, double) override { return gnr::STATUS_OK; }
    gnr::Status srlReportString(size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status evalBool(size_t, std::int32_t, const wchar_t*, bool) override { return gnr::STATUS_OK; }
    gnr::Status evalFloat(size_t, std::int32_t, const wchar_t*, double) override { return gnr::STATUS_OK; }
    gnr::Status evalString(size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status evalBoolArray(size_t, std::int32_t, const wchar_t*, const bool*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalFloatArray(size_t, std::int32_t, const wchar_t*, const double*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalStringArray(size_t, std::int32_t, const wchar_t*, const wchar_t* const*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
};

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
    const std::vector<Case> cases = {
        {0, 3, 4, 5, 3, gnr::STATUS_OK},
        {1, 3, 4, 5, -5, gnr::STATUS_OK},
        {4, 3, 4, 5, 4, gnr::STATUS_OK},
        {3, kEquator / 2, 0, 0, 0, gnr::STATUS_OK},  // 180 reduced
        {3, kEquator / 4, 0, 0, 90, gnr::STATUS_OK},
        {2, 0, 0, -kEquator / 4, 0, gnr::STATUS_OK}, // 90 reduced
        {2, 0, 0, kEquator / 8, -45, gnr::STATUS_OK},
        {5, 3, 4, 5, 0, gnr::STATUS_OK},
        {7, 3, 4, 5, 0, gnr::STATUS_OK},
        {8, 3, 4, 5, 0, gnr::STATUS_UNSPECIFIED_ERROR},
        {-1, 3, 4, 5, 0, gnr::STATUS_UNSPECIFIED_ERROR},
    };
    for (const auto& c : cases) {
        gnr::Status status = gnr::STATUS_CANCELED;
        EXPECT_DOUBLE_EQ(callbacks.srlGetCoord(0, static_cast<gnr::Callbacks::CoordSelector>(c.selector), c.x, c.y,
                                               c.z, &status),
                         c.expected)
            << c.selector;
        EXPECT_EQ(status, c.status) << c.selector;
    }
    EXPECT_EQ(callbacks.srlGetCoord(0, gnr::Callbacks::CS_X, 1, 2, 3), 1.0); // no status pointer
    EXPECT_EQ(callbacks.progress(0.5f), gnr::Callbacks::CONTINUE);
}
