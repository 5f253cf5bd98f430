#pragma once

// The decode budget of the texture decoders: before a decode allocates any pixel buffer, each
// buffer it will need (width x height x bands x bytes per sample) is checked against the budget
// of the cache it decodes through (gnr::CacheObject::decodeBudgetOf: 1 GiB unless the host set
// another).

#include "gnr/CacheObject.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace textures {

// A raster refused by the budget. what(): "<decoder>: a raster of <W> x <H> x <B> bands x <S>
// bytes per sample (<N> bytes) exceeds the decode budget of <M> bytes".
class DecodeBudgetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One pixel buffer of a decode.
struct PixelBuffer {
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t bands;
    std::uint64_t bytesPerSample;
};

// Its bytes, saturated at the largest 64-bit value.
std::uint64_t bufferBytes(const PixelBuffer& buffer);

// Throws DecodeBudgetError, named after `decoder`, for the first buffer above `budget`.
void checkDecodeBudget(const char* decoder, std::initializer_list<PixelBuffer> buffers, std::uint64_t budget);

} // namespace textures
