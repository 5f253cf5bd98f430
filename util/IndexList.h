#pragma once

#include <cstdint>
#include <ostream>
#include <span>

namespace util {

// R[(k + j) mod n] = L[(n - j) mod n] for j = 1 ... n: the cyclic order reversed with the old first
// entry at position k (0 or 1). An empty list stays empty.
void reverseIndexList(std::span<std::uint32_t> list, std::size_t k);
// Rotates right by k places (k taken modulo the length): entry i moves to (i + k) mod n.
void rotateIndexList(std::span<std::uint32_t> list, std::size_t k);

// Writes "(n) [ a, b, ... ]", or "(0) [ ]" for an empty list.
std::ostream& writeIndexList(std::ostream& out, std::span<const std::uint32_t> list);

} // namespace util
