#pragma once

#include <compare>

namespace util {

// A major.minor version, ordered by major first, then minor.
struct Version {
    int major = 0;
    int minor = 0;

    friend constexpr bool operator==(const Version&, const Version&) = default;
    friend constexpr std::strong_ordering operator<=>(const Version&, const Version&) = default;
};

} // namespace util
