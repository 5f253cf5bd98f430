#pragma once

#include "org_tarnwick_util/Export.h"

#include <cstdint>
#include <string>

// A stopwatch over the monotonic clock.
class TARNWICK_UTIL_API Timer {
public:
    Timer();
    Timer(const Timer& other) = default;
    Timer& operator=(const Timer& other);
    Timer& operator=(Timer&& other);

    void start();
    // Seconds since the start; the start stays, so stop may be called again.
    float stop();

    // The local time in the asctime form with English names: "Thu Jan  1 00:00:00 1970\n".
    static std::string getDateTime();

private:
    std::int64_t mStart; // nanoseconds of CLOCK_MONOTONIC
};
