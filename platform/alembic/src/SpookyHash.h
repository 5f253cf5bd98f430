#pragma once
// SpookyHash V2, 128 bits, seeds (0, 0): the object and property hashes of the archive layout's
// child headers (h1 then h2, each little-endian).
#include "MurmurHash3.h"

#include <span>

namespace abcw::detail {

Digest spooky(std::span<const std::byte> message);

} // namespace abcw::detail
