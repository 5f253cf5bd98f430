#pragma once

#include "gltextures/GLVendor.h"

#include <cstdint>

class RenderOptions;

namespace renderer {

// What the context offers that decides an upload's size.
struct TextureCaps {
    bool nonPowerOfTwo = true;   // GL_ARB_texture_non_power_of_two
    bool compressionVtc = false; // GL_NV_texture_compression_vtc
    GLVendor vendor = GLVendor::Other;
};

struct TextureSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool operator==(const TextureSize&) const = default;
};

// The size an image of w0 x h0 is uploaded at: clamped to texMaxWidth x texMaxHeight (compared as
// unsigned numbers); without VTC, with compression on and a compressible key, rounded up to
// multiples of 4; without non-power-of-two support, each side the nearest power of two (a tie
// takes the larger); on Ati with compression, a compressible key and mipmaps, the nearest powers
// of two whatever came before.
TextureSize targetTextureSize(std::uint32_t w0, std::uint32_t h0, const RenderOptions& options, bool compressible,
                              const TextureCaps& caps);

// The nearest power of two of v by that rule (0 stays 0).
std::uint64_t nearestPowerOfTwo(std::uint64_t v);

// The capabilities of the current context (GLEW's flags after start-up, the vendor).
TextureCaps currentTextureCaps();

} // namespace renderer
