/*
 * Converts triangle meshes into interleaved vertex data and holds the GL buffers of a mesh that is
 * drawn on its own. vertexLayoutOf decides where each UV set goes and interleaveVertices fills
 * that layout, optionally applying a transformation. GLMesh::upload uses both once, creates three
 * buffers and then lets go of the mesh data; the destructor deletes the buffers.
 */
#include "renderunits/GLMesh.h"

#include "gl/GLCalls.h"
#include "util/Matrix.h"

#include <atomic>
#include <cmath>
#include <new>

namespace renderer {

namespace {

// Relaxed increments are enough, because the ids need only be distinct and order no other memory.
std::atomic<std::uint64_t> nextMeshId{0};

} // namespace

VertexLayout vertexLayoutOf(const util::TriangleMesh& mesh) {
    VertexLayout layout;
    for (std::size_t slot = 0; slot < UV_SLOT_COUNT && slot < mesh.uvSets.size(); ++slot) {
        if (!mesh.uvSets[slot])
            continue;
        // Offsets are in bytes, the stride in floats. Absent sets take no room: from a stride of
        // 6, sets 0 and 2 get offsets 24 and 32, the stride ends at 10 and uvSets at binary 101.
        layout.uvOffsets[slot] = layout.stride * 4;
        layout.stride += 2;
        layout.uvSets |= 1u << slot;
    }
    return layout;
}

std::vector<float> interleaveVertices(const util::TriangleMesh& mesh, const VertexLayout& layout,
                                      const float* transformation) {
    const std::size_t count = mesh.getVertexCount();
    // Zero filling matters: UV lists that are too short leave their remaining vertices at 0, 0.
    std::vector<float> out(count * layout.stride, 0.0f);
    util::Matrixf normalMatrix;
    if (transformation) {
        util::Matrixf m;
        std::copy(transformation, transformation + 16, m.m.begin());
        // The cofactor matrix is the inverse transpose times the determinant, so normals stay
        // perpendicular under uneven scaling without a division. Normalising below removes the
        // size of that factor.
        util::Matrixf::cofactors(m, normalMatrix);
    }
    const float* t = transformation;
    const float* n3 = normalMatrix.m.data();
    const std::vector<float>* normals = mesh.normals ? &*mesh.normals : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        float* v = out.data() + i * layout.stride;
        const float x = mesh.vertices[3 * i], y = mesh.vertices[3 * i + 1], z = mesh.vertices[3 * i + 2];
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        if (normals && normals->size() >= 3 * i + 3) {
            nx = (*normals)[3 * i];
            ny = (*normals)[3 * i + 1];
            nz = (*normals)[3 * i + 2];
        }
        if (t) {
            v[0] = t[0] * x + t[4] * y + t[8] * z + t[12];
            v[1] = t[1] * x + t[5] * y + t[9] * z + t[13];
            v[2] = t[2] * x + t[6] * y + t[10] * z + t[14];
            float a = n3[0] * nx + n3[4] * ny + n3[8] * nz;
            float b = n3[1] * nx + n3[5] * ny + n3[9] * nz;
            float c = n3[2] * nx + n3[6] * ny + n3[10] * nz;
            const float length = std::sqrt(a * a + b * b + c * c);
            // A missing or collapsed normal cannot be normalised and becomes 0, 1, 0. Without a
            // transformation, missing normals stay zero.
            if (length > 1e-25f) {
                a /= length;
                b /= length;
                c /= length;
            } else {
                a = 0.0f;
                b = 1.0f;
                c = 0.0f;
            }
            v[3] = a;
            v[4] = b;
            v[5] = c;
        } else {
            v[0] = x;
            v[1] = y;
            v[2] = z;
            v[3] = nx;
            v[4] = ny;
            v[5] = nz;
        }
        for (std::size_t slot = 0; slot < UV_SLOT_COUNT; ++slot) {
            if (!(layout.uvSets & (1u << slot)))
                continue;
            const std::vector<float>& uv = *mesh.uvSets[slot];
            float* at = v + layout.uvOffsets[slot] / 4;
            if (uv.size() >= 2 * i + 2) {
                at[0] = uv[2 * i];
                at[1] = uv[2 * i + 1];
            }
        }
    }
    return out;
}

void throwIfOutOfMemory() {
    bool outOfMemory = false;
    // GetError hands out one flag per call, so the loop runs until none is left; codes other than
    // out of memory are discarded.
    for (GLenum code = gl().GetError(); code != GL_NO_ERROR; code = gl().GetError())
        outOfMemory = outOfMemory || code == GL_OUT_OF_MEMORY;
    if (outOfMemory)
        throw std::bad_alloc();
}

GLMesh::GLMesh(std::shared_ptr<util::TriangleMesh> d, bool s)
    : id(nextMeshId.fetch_add(1, std::memory_order_relaxed)), shared(s), data(std::move(d)) {}

GLMesh::~GLMesh() {
    if (buffers)
        gl().DeleteBuffers(3, buffers->names.data());
}

// Later calls return the same buffers. The names are vertices, triangle indices and line indices,
// in that order, and the vertices keep the mesh's own coordinates.
const GLMeshBuffers& GLMesh::upload() {
    if (buffers)
        return *buffers;
    auto made = std::make_unique<GLMeshBuffers>();
    static const util::TriangleMesh* const empty = new util::TriangleMesh({}, std::nullopt, {}, {}, std::nullopt);
    const util::TriangleMesh& mesh = data ? *data : *empty;
    made->layout = vertexLayoutOf(mesh);
    const std::vector<std::uint32_t> noLines;
    const std::vector<std::uint32_t>& lines = mesh.edges ? *mesh.edges : noLines;
    made->triangleIndexCount = mesh.indices.size();
    made->lineIndexCount = lines.size();
    const std::vector<float> vertices = interleaveVertices(mesh, made->layout, nullptr);
    made->vertexFloatCount = vertices.size();
    gl().GenBuffers(3, made->names.data());
    try {
        gl().BindBuffer(GL_ARRAY_BUFFER, made->names[0]);
        gl().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
        throwIfOutOfMemory();
        gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->names[1]);
        gl().BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 4), mesh.indices.data(),
                        GL_STATIC_DRAW);
        throwIfOutOfMemory();
        gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->names[2]);
        gl().BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * 4), lines.data(),
                        GL_STATIC_DRAW);
        throwIfOutOfMemory();
    } catch (...) {
        // buffers is still unset and data untouched here, so a later call can try again.
        gl().DeleteBuffers(3, made->names.data());
        throw;
    }
    buffers = std::move(made);
    // The counts were saved above, so drawing no longer needs the mesh. From here on
    // GLCombinedVBORenderUnit::fits refuses it.
    data.reset();
    return *buffers;
}

} // namespace renderer
