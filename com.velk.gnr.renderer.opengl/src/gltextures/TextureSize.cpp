/*
 * Works out the size an image is uploaded at from the options and the context's capabilities. The
 * steps build on each other: clamp first, then round to blocks of 4, then to powers of two, so
 * rounding up can pass the clamp limit again.
 */
#include "gltextures/TextureSize.h"

#include "gl/GLCalls.h"
#include "renderer/Renderer.h"

#include <algorithm>

namespace renderer {

std::uint64_t nearestPowerOfTwo(std::uint64_t v) {
    std::uint64_t p = 1;
    while (p < v)
        p <<= 1;
    // p is the smallest power of two not below v. For 5 it is 8, and 4 is nearer; for 6 both are 2
    // away, so 8 wins; for 0, p is 1 and p / 2 gives 0.
    return v - p / 2 < p - v ? p / 2 : p;
}

TextureSize targetTextureSize(std::uint32_t w0, std::uint32_t h0, const RenderOptions& options, bool compressible,
                              const TextureCaps& caps) {
    TextureSize s;
    s.width = std::min<std::uint64_t>(w0, static_cast<std::uint32_t>(options.texMaxWidth));
    s.height = std::min<std::uint64_t>(h0, static_cast<std::uint32_t>(options.texMaxHeight));
    const bool compress = !options.disableTextureCompression && compressible;
    if (!caps.compressionVtc && compress) {
        s.width = (s.width + 3) / 4 * 4;
        s.height = (s.height + 3) / 4 * 4;
    }
    if (!caps.nonPowerOfTwo) {
        s.width = nearestPowerOfTwo(s.width);
        s.height = nearestPowerOfTwo(s.height);
    }
    if (caps.vendor == GLVendor::Ati && compress && !options.disableMipmaps) {
        s.width = nearestPowerOfTwo(s.width);
        s.height = nearestPowerOfTwo(s.height);
    }
    return s;
}

TextureCaps currentTextureCaps() {
    TextureCaps caps;
    caps.nonPowerOfTwo = GLEW_ARB_texture_non_power_of_two != 0;
    caps.compressionVtc = GLEW_NV_texture_compression_vtc != 0;
    caps.vendor = detectGLVendor();
    return caps;
}

} // namespace renderer
