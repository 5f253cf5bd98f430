/*
 * Holds the GL steps shared by the render units' draws and edits. A walk over handles first binds
 * a layout to the current program, then asks drawsLinesOf which handles' lines to draw, and passes
 * each drawn handle's bits to a ColourOverride that sends the uniform only on a change.
 * MappedBuffer serves edits in place and gives the same pointer access whether or not GL can map
 * the buffer.
 */
#include "renderunits/UnitDrawing.h"

#include "gl/GLCalls.h"
#include "glstate/FrameState.h"
#include "renderer/Renderer.h"

namespace renderer {

const ShaderLocs* bindVertexBuffer(const FrameState& frame, GLuint vertexBuffer, const VertexLayout& layout,
                                   GLuint indexBuffer, std::uint32_t uvSets) {
    const ShaderLocs* locs = frame.locs();
    if (!locs)
        return nullptr;
    const auto stride = static_cast<GLsizei>(layout.stride * 4);
    // Each attribute pointer set below records the buffer bound at that moment, so this bind has
    // to come first. Whether the attribute arrays are enabled is left as found.
    gl().BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // A location of -1 means the program has no such attribute; cast to unsigned it would be an
    // invalid index.
    if (locs->position >= 0)
        gl().VertexAttribPointer(static_cast<GLuint>(locs->position), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    if (locs->normal >= 0)
        gl().VertexAttribPointer(static_cast<GLuint>(locs->normal), 3, GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void*>(layout.normalOffset));
    if (uvSets != 0) {
        if (const ShaderLocsShadedMinimal* shaded = frame.shadedLocs()) {
            for (std::size_t slot = 0; slot < UV_SLOT_COUNT; ++slot) {
                const std::uint32_t bit = 1u << slot;
                // A slot needs all three: asked for, present in the mesh, and read by the program.
                // With uvSets 0b101 and a layout holding 0b001, only slot 0 can be bound.
                if (!(uvSets & bit) || !(layout.uvSets & bit) || shaded->texcoord[slot] < 0)
                    continue;
                gl().VertexAttribPointer(static_cast<GLuint>(shaded->texcoord[slot]), 2, GL_FLOAT, GL_FALSE, stride,
                                         reinterpret_cast<const void*>(layout.uvOffsets[slot]));
            }
        }
    }
    gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    return locs;
}

bool drawsLinesOf(std::uint32_t bits, std::uint32_t mask) {
    // Once ENABLED is in the mask its other bits no longer matter: ENABLED | SELECTED still leaves
    // out a selected handle.
    if (mask & Renderer::ENABLED)
        return (bits & (Renderer::ENABLED | Renderer::SELECTED | Renderer::SELECTED2)) == Renderer::ENABLED;
    // ENABLED is not tested here, so a mask of SELECTED also draws a selected handle that is
    // disabled.
    return (bits & mask) != 0;
}

void overrideColourOf(std::uint32_t bits, float (&rgba)[4]) {
    rgba[0] = Renderer::renderBitsToRed(bits);
    rgba[1] = Renderer::renderBitsToGreen(bits);
    rgba[2] = Renderer::renderBitsToBlue(bits);
    rgba[3] = 1.0f;
}

// The four floats are copied, so the caller's array need not outlive the constructor.
ColourOverride::ColourOverride(GLint location, const float* neutral) : mLocation(location), mEnabled(neutral) {
    if (neutral) {
        for (int i = 0; i < 4; ++i)
            mNeutral[i] = neutral[i];
    }
}

void ColourOverride::send(const float* rgba) const {
    gl().Uniform4f(mLocation, rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ColourOverride::handle(std::uint32_t bits) {
    if (!mEnabled)
        return;
    if (bits & Renderer::COLOROVERRIDE) {
        const std::uint32_t colour = bits & Renderer::COLORMASK;
        // mActive is tested as well because mColour starts at 0: a first override whose colour
        // bits are 0 would otherwise look already sent. Nothing is sent before the first override,
        // so the uniform must hold the neutral value when the walk starts.
        if (!mActive || colour != mColour) {
            float rgba[4];
            overrideColourOf(bits, rgba);
            send(rgba);
            mActive = true;
            mColour = colour;
        }
    } else if (mActive) {
        send(mNeutral);
        mActive = false;
    }
}

// No destructor does this, so a walk has to call it at its end, or the last override colour stays
// in the uniform.
void ColourOverride::finish() {
    if (mEnabled && mActive) {
        send(mNeutral);
        mActive = false;
    }
}

MappedBuffer::MappedBuffer(GLenum target, GLuint name, std::uint64_t bytes)
    : mTarget(target), mName(name), mBytes(bytes) {
    gl().BindBuffer(target, name);
    mData = gl().MapBuffer(target, GL_READ_WRITE);
    mMapped = mData != nullptr;
    if (!mMapped) {
        mCopy.resize(bytes);
        if (bytes > 0)
            gl().GetBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), mCopy.data());
        mData = mCopy.data();
    }
}

MappedBuffer::~MappedBuffer() {
    // Another buffer may have been bound to the target during the scope, and both unmapping and
    // writing back act on the bound one. Pointers from as() are invalid afterwards.
    gl().BindBuffer(mTarget, mName);
    if (mMapped)
        gl().UnmapBuffer(mTarget);
    else if (mBytes > 0)
        gl().BufferSubData(mTarget, 0, static_cast<GLsizeiptr>(mBytes), mCopy.data());
}

} // namespace renderer
