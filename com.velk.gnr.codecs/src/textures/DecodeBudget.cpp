/*
 * Measures the pixel buffers of a planned decode and throws at the first one that is too large.
 */
#include "textures/DecodeBudget.h"

#include <limits>
#include <string>

namespace textures {

std::uint64_t bufferBytes(const PixelBuffer& buffer) {
    std::uint64_t bytes = 1;
    // A wrapped product could look small and pass: 2^32 x 2^32 would come out as 0. Here the
    // overflow gives the largest value instead, which is above any smaller budget.
    for (const std::uint64_t factor : {buffer.width, buffer.height, buffer.bands, buffer.bytesPerSample})
        if (__builtin_mul_overflow(bytes, factor, &bytes))
            return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

void checkDecodeBudget(const char* decoder, std::initializer_list<PixelBuffer> buffers, std::uint64_t budget) {
    // Buffers are measured one at a time and not added up; one of exactly the budget passes.
    for (const PixelBuffer& buffer : buffers) {
        const std::uint64_t bytes = bufferBytes(buffer);
        if (bytes <= budget)
            continue;
        throw DecodeBudgetError(std::string(decoder) + ": a raster of " + std::to_string(buffer.width) + " x " +
                                std::to_string(buffer.height) + " x " + std::to_string(buffer.bands) + " bands x " +
                                std::to_string(buffer.bytesPerSample) + " bytes per sample (" + std::to_string(bytes) +
                                " bytes) exceeds the decode budget of " + std::to_string(budget) + " bytes");
    }
}

} // namespace textures
