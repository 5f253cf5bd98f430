#pragma once

// Reading a byte range whose length comes from outside input (a URI): in chunks of at most
// 1 MiB, the buffer growing with the bytes that arrive, never sized by the claimed length.

#include <cstdint>
#include <istream>
#include <string>

namespace common {

enum class RangeRead {
    Complete, // all bytes read
    Failed,   // the stream failed before its end
    Short,    // the stream ended first; `out` holds what there was
};

// Reads `size` bytes from the stream's position into `out` (replacing its content). A seekable
// stream is measured first: `out` reserves what it holds of the range.
RangeRead readRange(std::istream& source, std::uint64_t size, std::string& out);

} // namespace common
