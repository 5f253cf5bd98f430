#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace util {

// Writes "(n) [ a, b, ... ]", or "(0) [ ]" for an empty list.
std::ostream& writeIndexList(std::ostream& out, const std::vector<std::uint32_t>& list);

} // namespace util
