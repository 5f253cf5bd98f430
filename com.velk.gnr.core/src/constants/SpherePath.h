#pragma once

#include <cstdint>
#include <string>

namespace constants {

// Reads a built-in sphere path "sphere_" n "_" m. False when the path is no sphere (another
// prefix, or no second "_") or is invalid (n below 3, m below 2); true with the counts stored
// through the pointers that are not null. The counts are read with util::stoull: a count that
// does not start with a number throws std::invalid_argument, one beyond 64 bits
// std::out_of_range, and one followed by other characters reads as 0.
bool parseSpherePath(const std::wstring& path, std::uint64_t* n = nullptr, std::uint64_t* m = nullptr);

} // namespace constants
