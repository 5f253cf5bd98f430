#pragma once

// The units that own the buffers a material's geometry is drawn from, and the entries (one per
// render handle and placement) drawn from them. GL thread only, one call at a time.
//
// Every entry belongs to a handle (its record's address) and keeps a pointer to the handle's
// render bits, read at every draw.

#include "renderunits/GLMesh.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

namespace renderer {

class FrameState;

class GLRenderUnit {
public:
    GLRenderUnit() = default;
    GLRenderUnit(const GLRenderUnit&) = delete;
    GLRenderUnit& operator=(const GLRenderUnit&) = delete;
    virtual ~GLRenderUnit();

    // Triangles of the enabled handles; bit i of uvSets binds UV-set slot i.
    virtual void renderTriangles(FrameState& frame, std::uint32_t uvSets) = 0;
    // Lines of the handles that are enabled and neither selected; lineColour (3 floats) or null.
    virtual void renderLines(FrameState& frame, const float* lineColour) = 0;
    // Lines of the handles whose bits share a bit with the mask (with ENABLED in the mask: whose
    // bits masked with ENABLED, SELECTED and SELECTED2 are exactly ENABLED).
    virtual void renderLinesWithBits(FrameState& frame, std::uint32_t mask) = 0;
    // Takes the entry when it fits this unit.
    virtual bool addEntry(std::uint64_t handle, const float* transformation, const std::shared_ptr<GLMesh>& mesh,
                          const std::uint32_t* renderBits) = 0;
    virtual void relocateEntries(std::uint64_t handle, float dx, float dy, float dz) = 0;
    // True when the unit may now be empty (ask isEmpty).
    virtual bool disposeEntries(std::uint64_t handle) = 0;
    virtual bool isEmpty() const = 0;
    virtual void dump(std::ostream& out) const = 0;
    virtual void getBufferNames(std::vector<std::int32_t>& names) const = 0;
    // Bytes of graphics memory the unit's buffers hold.
    virtual std::uint64_t getBufferSize() = 0;
};

// What a unit keeps for one handle.
template <class Entry> struct UnitContext {
    const std::uint32_t* renderBits = nullptr;
    std::vector<Entry> entries;
};

// The placements of one shared mesh, each drawn with its own model matrix.
class GLUniqueVBORenderUnit final : public GLRenderUnit {
public:
    explicit GLUniqueVBORenderUnit(std::shared_ptr<GLMesh> mesh);

    void renderTriangles(FrameState& frame, std::uint32_t uvSets) override;
    void renderLines(FrameState& frame, const float* lineColour) override;
    void renderLinesWithBits(FrameState& frame, std::uint32_t mask) override;
    bool addEntry(std::uint64_t handle, const float* transformation, const std::shared_ptr<GLMesh>& mesh,
                  const std::uint32_t* renderBits) override;
    void relocateEntries(std::uint64_t handle, float dx, float dy, float dz) override;
    bool disposeEntries(std::uint64_t handle) override;
    bool isEmpty() const override { return mContexts.empty(); }
    void dump(std::ostream& out) const override;
    void getBufferNames(std::vector<std::int32_t>& names) const override;
    std::uint64_t getBufferSize() override;

    using Placement = std::array<float, 16>;
    const std::map<std::uint64_t, UnitContext<Placement>>& contexts() const { return mContexts; }
    const std::shared_ptr<GLMesh>& mesh() const { return mMesh; }

private:
    void renderLineLoop(FrameState& frame, std::uint32_t mask, const float* lineColour);

    std::map<std::uint64_t, UnitContext<Placement>> mContexts;
    std::shared_ptr<GLMesh> mMesh;
};

struct VertexBuffer {
    GLuint name = 0;
    std::uint64_t capacity = 0; // floats
    std::uint64_t writePos = 0; // floats written, holes included
    std::uint64_t used = 0;     // floats of live entries
    VertexLayout layout;
};

struct IndexBuffer {
    GLuint name = 0;
    GLenum mode = GL_TRIANGLES;
    std::uint64_t capacity = 0; // indices
    std::uint64_t writePos = 0;
    std::uint64_t used = 0;
};

// Placed meshes whose data lie back to back: vertex numbers count vertices, index positions
// indices; the indices stored are absolute vertex numbers.
struct CombinedEntry {
    std::uint64_t firstVertex = 0, vertexCount = 0;
    std::uint64_t firstTriangle = 0, triangleCount = 0;
    std::uint64_t firstLine = 0, lineCount = 0;
    bool operator==(const CombinedEntry&) const = default;
};

// Small meshes of one material and vertex layout, transformed on the CPU and packed into shared
// buffers allocated once at full capacity.
class GLCombinedVBORenderUnit final : public GLRenderUnit {
public:
    // Room for max(capacity, V) vertices of the first mesh's layout and its ratio of indices to
    // vertices, then the first entry. std::bad_alloc when GL runs out of memory (no name is left).
    GLCombinedVBORenderUnit(std::uint64_t handle, const float* transformation, const std::shared_ptr<GLMesh>& mesh,
                            const std::uint32_t* renderBits, std::uint64_t capacity);
    ~GLCombinedVBORenderUnit() override;

    void renderTriangles(FrameState& frame, std::uint32_t uvSets) override;
    void renderLines(FrameState& frame, const float* lineColour) override;
    void renderLinesWithBits(FrameState& frame, std::uint32_t mask) override;
    bool addEntry(std::uint64_t handle, const float* transformation, const std::shared_ptr<GLMesh>& mesh,
                  const std::uint32_t* renderBits) override;
    void relocateEntries(std::uint64_t handle, float dx, float dy, float dz) override;
    bool disposeEntries(std::uint64_t handle) override;
    bool isEmpty() const override { return mContexts.empty(); }
    void dump(std::ostream& out) const override;
    void getBufferNames(std::vector<std::int32_t>& names) const override;
    std::uint64_t getBufferSize() override;

    const VertexBuffer& vertices() const { return mVertices; }
    const IndexBuffer& triangles() const { return mTriangles; }
    const IndexBuffer& lines() const { return mLines; }
    const std::map<std::uint64_t, UnitContext<CombinedEntry>>& contexts() const { return mContexts; }

private:
    bool fits(const GLMesh& mesh) const;
    void append(std::uint64_t handle, const float* transformation, const util::TriangleMesh& mesh,
                const std::uint32_t* renderBits);
    void renderLineLoop(FrameState& frame, std::uint32_t mask, const float* lineColour);
    void compact();

    VertexBuffer mVertices;
    IndexBuffer mTriangles;
    IndexBuffer mLines{0, GL_LINES};
    std::map<std::uint64_t, UnitContext<CombinedEntry>> mContexts;
};

} // namespace renderer
