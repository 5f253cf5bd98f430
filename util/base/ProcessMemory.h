#pragma once

#include <cstdint>

namespace util {

// The process's resident set in bytes (resident pages of /proc/self/statm times the page size);
// 0 when it cannot be read.
std::uint64_t residentSetBytes();

} // namespace util
