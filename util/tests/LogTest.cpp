// util's log lines without the runtime: warnings to stderr, debug lines nowhere, both to a sink
// once one is installed.
#include "util/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Global because the sink is a plain function pointer and has no state of its own to record into.
std::vector<std::pair<util::LogLevel, std::wstring>> gReceived;

// Being noexcept, a failed allocation in here would end the process instead of reaching the
// logging call.
void recordingSink(util::LogLevel level, const std::wstring& message) noexcept {
    gReceived.emplace_back(level, message);
}

} // namespace

TEST(UtilLogTest, WithoutASinkWarningsGoToStderrAndDebugLinesNowhere) {
    testing::internal::CaptureStderr();
    util::logWarning(L"face 3 skipped: \u00e9t\u00e9");
    util::logDebug(L"slab 2 of 5");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: face 3 skipped: \xc3\xa9t\xc3\xa9\n");
}

TEST(UtilLogTest, AnInstalledSinkReceivesEveryLineUntilItIsRemoved) {
    // Lines from an earlier run of this test in the same process would otherwise still be here.
    gReceived.clear();
    util::setLogSink(&recordingSink);
    testing::internal::CaptureStderr();
    util::logWarning(L"w");
    util::logDebug(L"d");
    // The sink outlives the test unless it is removed, and would then swallow the warnings of
    // later tests.
    util::setLogSink(nullptr);
    util::logWarning(L"after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: after\n");
    const std::vector<std::pair<util::LogLevel, std::wstring>> expected = {{util::LogLevel::WARNING, L"w"},
                                                                           {util::LogLevel::DEBUG, L"d"}};
    EXPECT_EQ(gReceived, expected);
}
