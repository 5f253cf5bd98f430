/*
 * Checks that stopping a Timer leaves its start alone, that a copy keeps that start, and that
 * getDateTime gives local time in the asctime form.
 */
#include "org_tarnwick_util/Timer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

TEST(Timer, StopTwiceMeasuresFromTheSameStart) {
    Timer timer;
    const float first = timer.stop();
    const float second = timer.stop();
    EXPECT_GE(first, 0.0f);
    EXPECT_GE(second, first);
    Timer copy;
    copy = timer;
    EXPECT_GE(copy.stop(), second);
    // The restart moves only this timer's start; the copy still measures from the old one and so
    // reads longer.
    timer.start();
    EXPECT_LE(timer.stop(), copy.stop());
}

std::string asctimeOf(std::time_t t) {
    std::tm local{};
    // asctime_r needs 26 bytes: the 25 characters and the closing NUL.
    char text[32];
    ::localtime_r(&t, &local);
    return ::asctime_r(&local, text);
}

TEST(Timer, DateTimeHasTheAsctimeForm) {
    const std::time_t before = std::time(nullptr);
    const std::string text = Timer::getDateTime();
    const std::time_t after = std::time(nullptr);
    // "Www Mmm dd hh:mm:ss yyyy\n", the day space-padded to two places.
    ASSERT_EQ(text.size(), 25u) << text;
    const std::string weekdays = "SunMonTueWedThuFriSat";
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const auto isName = [](const std::string& names, const std::string& name) {
        const std::size_t at = names.find(name);
        // A match counts only at a multiple of 3: "Mon" is found at 3, while "unM", found at 1, is
        // refused.
        return at != std::string::npos && at % 3 == 0;
    };
    EXPECT_TRUE(isName(weekdays, text.substr(0, 3))) << text;
    EXPECT_TRUE(isName(months, text.substr(4, 3))) << text;
    EXPECT_TRUE(text[8] == ' ' || (text[8] >= '1' && text[8] <= '3')) << text;
    for (const std::size_t i : {3u, 7u, 10u, 19u}) {
        EXPECT_EQ(text[i], ' ') << text;
    }
    EXPECT_EQ(text[13], ':');
    EXPECT_EQ(text[16], ':');
    EXPECT_EQ(text[24], '\n');
    bool matched = false;
    // The clock may pass to a new second during the call, so a match with one second in the range
    // is enough.
    for (std::time_t t = before; t <= after; ++t) {
        matched = matched || text == asctimeOf(t);
    }
    EXPECT_TRUE(matched) << text << " vs " << asctimeOf(before);
}

} // namespace
