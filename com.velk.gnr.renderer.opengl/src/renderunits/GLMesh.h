#pragma once

// A triangulated mesh on its way to the graphics card, shared between the mesh cache, the queued
// commands and the unit that draws it. Only the reference count is shared across threads; the
// upload and the buffers belong to the GL thread.

#include "util/TriangleMesh.h"

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace renderer {

inline constexpr std::size_t UV_SLOT_COUNT = 10;

// The interleaved vertex layout of a mesh: position (byte 0), normal (byte 12), then u and v of
// each UV set present, in slot order. Offsets in bytes, 0 for an absent set.
struct VertexLayout {
    std::uint64_t stride = 6; // floats per vertex
    std::uint64_t normalOffset = 12;
    std::array<std::uint64_t, UV_SLOT_COUNT> uvOffsets{};
    std::uint32_t uvSets = 0; // bit i: slot i holds a UV set
};
VertexLayout vertexLayoutOf(const util::TriangleMesh& mesh);

// The mesh's vertices interleaved by the layout. With a transformation (column-major 4x4),
// positions are transformed (no division by w) and normals multiplied by the cofactor matrix's
// upper 3x3 and normalised ((0, 1, 0) when not longer than 1e-25); without one both are copied as
// they are. Missing normals read as zero, and a UV set shorter than two floats per vertex gives
// (0, 0) for the vertices it lacks: nothing is read past any array.
std::vector<float> interleaveVertices(const util::TriangleMesh& mesh, const VertexLayout& layout,
                                      const float* transformation);

// Reads glGetError until it answers no error: std::bad_alloc when GL_OUT_OF_MEMORY was among the
// errors read, the others are dropped. Called after every buffer allocation.
void throwIfOutOfMemory();

struct GLMeshBuffers {
    std::array<GLuint, 3> names{}; // vertices, triangle indices, line indices
    VertexLayout layout;
    std::uint64_t triangleIndexCount = 0;
    std::uint64_t lineIndexCount = 0;
    std::uint64_t vertexFloatCount = 0;
};

class GLMesh {
public:
    // shared: the mesh has more vertices than the pre-transform threshold (a unique unit draws it).
    GLMesh(std::shared_ptr<util::TriangleMesh> data, bool shared);
    GLMesh(const GLMesh&) = delete;
    GLMesh& operator=(const GLMesh&) = delete;
    // Deletes the buffers when uploaded; GL thread.
    ~GLMesh();

    // Uploads the mesh on first need (static buffers, untransformed) and frees the CPU copy.
    // std::bad_alloc when GL runs out of memory; the names made so far are deleted then.
    const GLMeshBuffers& upload();

    // Unique in the process, in the order made, from 0.
    const std::uint64_t id;
    const bool shared;
    std::shared_ptr<util::TriangleMesh> data;
    std::unique_ptr<GLMeshBuffers> buffers;
};

} // namespace renderer
