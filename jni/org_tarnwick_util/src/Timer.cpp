/*
 * Measures elapsed seconds on the monotonic clock and formats the current local time as text. The
 * constructor already starts the measurement, start restarts it, and stop only reads it, so
 * repeated calls to stop give growing totals from the same start.
 */
#include "org_tarnwick_util/Timer.h"

#include <cstdio>
#include <ctime>

namespace {

std::int64_t nowNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // Widening tv_sec first keeps the multiplication in 64 bits.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Fixed English names: the text never depends on the process locale.
constexpr const char* WEEKDAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

Timer::Timer() : mStart(nowNanoseconds()) {}

Timer& Timer::operator=(const Timer& other) {
    mStart = other.mStart;
    return *this;
}

Timer& Timer::operator=(Timer&& other) {
    mStart = other.mStart;
    return *this;
}

void Timer::start() {
    mStart = nowNanoseconds();
}

float Timer::stop() {
    // The subtraction stays in integers; converting the large clock readings to float first would
    // lose short intervals.
    return static_cast<float>(static_cast<double>(nowNanoseconds() - mStart) / 1e9);
}

std::string Timer::getDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return "??? ??? ?? ??:??:?? ????\n";
    }
    // An out-of-range field falls back to index 0 rather than reading past the name tables.
    const int weekday = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
    const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    char text[64];
    // tm_year counts from 1900, so 124 prints as 2024.
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d\n", WEEKDAYS[weekday], MONTHS[month], local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return text;
}
