#pragma once
// MurmurHash3 x64 128-bit, seed 0: the sample digest of the archive layout (h1 then h2, each
// little-endian).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace abcw::detail {

using Digest = std::array<std::byte, 16>;

// Hashes the concatenated parts as one input.
Digest murmur3(std::span<const std::span<const std::byte>> parts);

} // namespace abcw::detail
