#pragma once

// What both kinds of unit do around a draw: binding a vertex layout to the current program, the
// colour-override uniform, and buffers mapped for an edit in place.

#include "renderunits/GLMesh.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace renderer {

class FrameState;
struct ShaderLocs;

// Binds the vertex buffer's position, normal and (for the slots set in uvSets that the layout
// holds) UV attributes to the current program, then the index buffer. Null when the frame has no
// current program (nothing can be drawn then).
const ShaderLocs* bindVertexBuffer(const FrameState& frame, GLuint vertexBuffer, const VertexLayout& layout,
                                   GLuint indexBuffer, std::uint32_t uvSets);

// Both bits: handles with ENABLED that are neither SELECTED nor SELECTED2.
bool drawsLinesOf(std::uint32_t bits, std::uint32_t mask);

// The "colorOverride" uniform over a walk of handles: (R, G, B, 1) from the bits of a handle with
// COLOROVERRIDE, set again only when the colour changes; the neutral value for a handle without
// it and after the walk when an override was active. Without a neutral value nothing is set.
class ColourOverride {
public:
    // neutral: four floats, or null to leave the uniform alone.
    ColourOverride(GLint location, const float* neutral);
    void handle(std::uint32_t bits);
    void finish();

private:
    void send(const float* rgba) const;

    GLint mLocation;
    bool mEnabled;
    float mNeutral[4] = {0, 0, 0, 0};
    bool mActive = false;
    std::uint32_t mColour = 0;
};

// The override colour of render bits, alpha 1.
void overrideColourOf(std::uint32_t bits, float (&rgba)[4]);

// A buffer mapped read-write for the scope: through glMapBuffer, or, when GL gives no pointer, a
// copy read with glGetBufferSubData and written back with glBufferSubData at the end.
class MappedBuffer {
public:
    MappedBuffer(GLenum target, GLuint name, std::uint64_t bytes);
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;
    ~MappedBuffer();

    template <class T> T* as() { return static_cast<T*>(mData); }

private:
    GLenum mTarget;
    GLuint mName;
    std::uint64_t mBytes;
    void* mData = nullptr;
    bool mMapped = false;
    std::vector<std::uint8_t> mCopy;
};

} // namespace renderer
