#pragma once

// Textures on the graphics card: one GL 2D texture per distinct TextureKey, uploaded once and
// shared through the process-wide cache (gltextures/TextureCache.h).

#include "gltextures/TextureKey.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class RenderOptions;

namespace renderer {

class StateTracker;
struct ShaderLocsShadedMinimal;

class GLTexture {
public:
    // Uploads w0 x h0 pixels of pixelSize bytes each (1 to 4, rows tightly packed) at the size of
    // targetTextureSize: both alignments of the tracker's top record become 1 and are applied, the
    // image is scaled with gluScaleImage when that size differs, and mipmaps are made unless the
    // options disable them. Grey images read as grey with alpha 1. The texture stays bound to the
    // active unit. std::runtime_error "GLTexture : can not handle pixelsize <n>" for another pixel
    // size, before any GL object is made; no GL texture is left behind by any failure.
    GLTexture(StateTracker& tracker, const RenderOptions& options, const TextureKey& key, const std::uint8_t* pixels,
              unsigned pixelSize);
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;
    ~GLTexture();

    // Makes this texture the slot's map in the current program: texture unit `slot`, the slot's
    // coordinate array enabled, its UV-set and sampler uniforms set to the slot, and the texture
    // matrix of the transform (the identity for none) uploaded.
    void bind(const ShaderLocsShadedMinimal& locs, std::size_t slot,
              const std::optional<TextureTransform>& transform) const;

    const TextureKey key;
    GLuint name = 0;

private:
    void upload(StateTracker& tracker, const RenderOptions& options, const std::uint8_t* pixels, unsigned pixelSize);
};

// Frees a GLTexture held by the cache's shared pointers, deleting its GL name; GL thread.
struct GLTextureDeleter {
    void operator()(GLTexture* texture) const;
};

// The texture matrix of a transform (su, sv, tu, tv, rw): T(tu + 0.5, tv + 0.5) x R(rw) x
// T(-0.5, -0.5) x S(su, sv), R left out when rw is exactly 0; the identity for none.
std::array<float, 16> textureMatrix(const std::optional<TextureTransform>& transform);

// A FLOAT32 image as one byte per pixel: over the finite values, with m the smallest and M the
// largest, v becomes the integer part of (v - m) x 255 / (M - m) (0 when M equals m); NaN and -Inf
// become 0, +Inf 255. count floats are read from the (unaligned) bytes.
std::vector<std::uint8_t> floatPixelsToBytes(const std::uint8_t* floats, std::uint64_t count);

} // namespace renderer
