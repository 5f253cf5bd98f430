/*
 * Turns pixel data into a mipmapped GL texture, binds it to a texture slot of a shaded program and
 * builds the matrix for its coordinates. The constructor picks a layout from the bytes per pixel,
 * rescales the image if the target size differs and uploads it; bind then connects the texture
 * with the locations in a ShaderLocs record. The GL name is released by GLTextureDeleter, not by
 * the destructor. floatPixelsToBytes converts float data to one byte per value.
 */
#include "gltextures/GLTexture.h"

#include "gl/GLCalls.h"
#include "glstate/ShaderLocs.h"
#include "glstate/StateTracker.h"
#include "gltextures/TextureSize.h"
#include "renderer/Renderer.h"
#include "util/Matrix.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace renderer {

namespace {

struct PixelLayout {
    GLint compressedFormat;
    GLint plainFormat;
    GLenum format;
    GLenum type;
    GLenum scaleFormat; // what gluScaleImage reads and writes
};

PixelLayout layoutOf(unsigned pixelSize) {
    switch (pixelSize) {
    case 1:
        return {GL_COMPRESSED_RED, GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_LUMINANCE};
    case 2:
        return {GL_COMPRESSED_RED, GL_R16, GL_RED, GL_UNSIGNED_SHORT, GL_LUMINANCE};
    case 3:
        return {GL_COMPRESSED_RGB, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB};
    case 4:
        return {GL_COMPRESSED_RGBA, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA};
    default:
        throw std::runtime_error("GLTexture : can not handle pixelsize " + std::to_string(pixelSize));
    }
}

util::Matrixf translation(float u, float v) {
    util::Matrixf m = util::Matrixf::identity();
    m.m[12] = u;
    m.m[13] = v;
    return m;
}

} // namespace

GLTexture::GLTexture(StateTracker& tracker, const RenderOptions& options, const TextureKey& k,
                     const std::uint8_t* pixels, unsigned pixelSize)
    : key(k) {
    layoutOf(pixelSize); // refuses a size before any GL object exists
    // A constructor that throws does not run the destructor, and that one makes no GL call anyway,
    // so the name has to be deleted here.
    try {
        upload(tracker, options, pixels, pixelSize);
    } catch (...) {
        if (name != 0)
            gl().DeleteTextures(1, &name);
        throw;
    }
}

GLTexture::~GLTexture() = default;

void GLTexture::upload(StateTracker& tracker, const RenderOptions& options, const std::uint8_t* pixels,
                       unsigned pixelSize) {
    const PixelLayout layout = layoutOf(pixelSize);
    // Rows are tightly packed: five RGB pixels take 15 bytes, where an alignment of 4 would make
    // GL step 16. gluScaleImage follows these settings too, so they must be applied before it
    // writes the scaled buffer. The top record keeps the value 1 afterwards.
    StateRecord& top = tracker.edit();
    top.packAlignment = 1;
    top.unpackAlignment = 1;
    tracker.apply();

    gl().GenTextures(1, &name);
    // Replaces the binding of whichever texture unit is active and leaves the new texture bound.
    gl().BindTexture(GL_TEXTURE_2D, name);

    const bool compress = !options.disableTextureCompression && key.compressible != 0;
    const TextureSize size =
        targetTextureSize(key.width, key.height, options, key.compressible != 0, currentTextureCaps());
    const auto w = static_cast<GLsizei>(size.width);
    const auto h = static_cast<GLsizei>(size.height);
    // Declared outside the branch because data may point into it until glTexImage2D has copied the
    // pixels.
    std::unique_ptr<std::uint8_t[]> scaled;
    const std::uint8_t* data = pixels;
    if (size.width != key.width || size.height != key.height) {
        scaled = std::make_unique<std::uint8_t[]>(size.width * size.height * pixelSize);
        gluScaleImage(layout.scaleFormat, static_cast<GLint>(key.width), static_cast<GLint>(key.height), layout.type,
                      pixels, w, h, layout.type, scaled.get());
        data = scaled.get();
    }

    gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // With only level 0 present, a mipmap filter would leave the texture incomplete, so the filter
    // has to match the GenerateMipmap decision below.
    gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                       options.disableMipmaps ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    gl().TexImage2D(GL_TEXTURE_2D, 0, compress ? layout.compressedFormat : layout.plainFormat, w, h, 0, layout.format,
                    layout.type, data);
    // One-channel images would read as red; the swizzle makes a stored 128 come out as grey (128,
    // 128, 128) with full alpha.
    if (pixelSize <= 2) {
        static constexpr GLint SWIZZLE[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        gl().TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, SWIZZLE);
    }
    if (!options.disableMipmaps)
        gl().GenerateMipmap(GL_TEXTURE_2D);
}

// The program that locs describes must be in use, since the uniforms go to the current program.
// The unit is selected first, so that the final BindTexture lands on unit number slot.
void GLTexture::bind(const ShaderLocsShadedMinimal& locs, std::size_t slot,
                     const std::optional<TextureTransform>& transform) const {
    gl().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    // The test is needed here but not for the uniforms: GL ignores a uniform location of -1, while
    // an attribute index cast from -1 is an error.
    if (locs.texcoord[slot] >= 0)
        gl().EnableVertexAttribArray(static_cast<GLuint>(locs.texcoord[slot]));
    gl().Uniform1i(locs.mapUV[slot], static_cast<GLint>(slot));
    gl().Uniform1i(locs.sampler[slot], static_cast<GLint>(slot));
    const std::array<float, 16> m = textureMatrix(transform);
    gl().UniformMatrix4fv(locs.texMatrix[slot], 1, GL_FALSE, m.data());
    gl().BindTexture(GL_TEXTURE_2D, name);
}

// Needs the GL context current and a non-null texture, which is dereferenced before the delete.
void GLTextureDeleter::operator()(GLTexture* texture) const {
    if (texture->name != 0)
        gl().DeleteTextures(1, &texture->name);
    delete texture;
}

// Without a transform the result is the identity. Otherwise it scales, rotates by rw degrees about
// (0.5, 0.5) and then shifts by (tu, tv). With no rotation the halves cancel, leaving u * su + tu:
// su 2 and tu 0.25 take u 0.5 to 1.25.
std::array<float, 16> textureMatrix(const std::optional<TextureTransform>& transform) {
    util::Matrixf m = util::Matrixf::identity();
    if (transform) {
        const auto [su, sv, tu, tv, rw] = *transform;
        util::Matrixf scale = util::Matrixf::identity();
        scale.m[0] = su;
        scale.m[5] = sv;
        util::Matrixf t;
        // The right operand acts first, so the scale works from the origin and only its result is
        // moved to the rotation centre.
        util::Matrixf::multiply(t, translation(-0.5f, -0.5f), scale);
        if (rw != 0.0f) {
            const float a = rw * util::DEG_TO_RAD_F;
            util::Matrixf r = util::Matrixf::identity();
            // Column-major, so a positive angle turns u towards v: 90 degrees takes (1, 0.5) to
            // (0.5, 1).
            r.m[0] = std::cos(a);
            r.m[1] = std::sin(a);
            r.m[4] = -std::sin(a);
            r.m[5] = std::cos(a);
            util::Matrixf rt;
            util::Matrixf::multiply(rt, r, t);
            t = rt;
        }
        util::Matrixf::multiply(m, translation(tu + 0.5f, tv + 0.5f), t);
    }
    return m.m;
}

// count is the number of floats, so the input holds 4 * count bytes. All values share one range,
// whatever channel they belong to.
std::vector<std::uint8_t> floatPixelsToBytes(const std::uint8_t* floats, std::uint64_t count) {
    const auto at = [floats](std::uint64_t i) {
        float v;
        // Copied because a byte buffer need not be aligned for float.
        std::memcpy(&v, floats + 4 * i, sizeof v);
        return v;
    };
    float m = std::numeric_limits<float>::max();
    float M = -std::numeric_limits<float>::max();
    for (std::uint64_t i = 0; i < count; ++i) {
        const float v = at(i);
        if (std::isfinite(v)) {
            m = std::min(m, v);
            M = std::max(M, v);
        }
    }
    // In double: the range of two finite floats is finite there, and every product is in 0 to 255.
    const double k = M > m ? 255.0 / (static_cast<double>(M) - m) : 0.0;
    std::vector<std::uint8_t> bytes(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const float v = at(i);
        double b = 0.0;
        // Finite values map linearly and the cast truncates: in a range of -1 to 3, k is 63.75 and
        // 1 becomes 127.5, stored as 127. Positive infinity gives 255, negative infinity and NaN
        // give 0.
        if (std::isfinite(v))
            b = std::min(255.0, (static_cast<double>(v) - m) * k);
        else if (v > 0.0f)
            b = 255.0;
        bytes[i] = static_cast<std::uint8_t>(b);
    }
    return bytes;
}

} // namespace renderer
