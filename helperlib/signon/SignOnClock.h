#pragma once

#include <cstdint>
#include <functional>

// The clock of the sign-on code: token expiries and validity windows read it.
namespace helperlib {

// Seconds since 1970-01-01 UTC.
std::int64_t signOnNow();
// Replaces the clock (an empty function restores the system's). Not guarded: set it before use.
void setSignOnClock(std::function<std::int64_t()> clock);

} // namespace helperlib
