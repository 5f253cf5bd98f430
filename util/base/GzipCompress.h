#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace util {

// Replaces `out` by one gzip member of the bytes (deflate level 6, 32 KiB window, memory level 8).
// Without `osByte` the header is zlib's own (time 0, no name, OS byte of the build platform);
// with it the header carries that OS byte, time 0 and no name or comment. The same input always
// gives the same bytes. Throws std::runtime_error "gzip compression failed: " + zlib's message
// when zlib refuses the stream; `out` is then left unchanged.
void gzipCompress(const std::uint8_t* data, std::uint32_t size, std::vector<std::uint8_t>& out,
                  std::optional<std::uint8_t> osByte = std::nullopt);

} // namespace util
