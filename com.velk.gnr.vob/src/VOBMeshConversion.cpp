/*
 * Builds a kit mesh from a triangle mesh in one of two ways, chosen by state.ownIndexSharing:
 * either the mesh's arrays are copied as they are, or shareVOBIndices first makes one vertex list
 * out of separately indexed vertices, normals and UVs. Both ways run their checks before the
 * handle is created, since the kit's arrays are then filled through plain pointers. Both turn the
 * axes, narrow doubles to floats and add a single submesh that spans the whole mesh. A mesh that
 * fails a check is refused with an exception that names it.
 */
#include "VOBSceneWriter.h"

#include "VOBIndexSharing.h"

#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace {

constexpr std::int32_t TEXCOORDS_NONE = 0;

[[noreturn]] void refuse(const gnrx::Mesh& mesh, const std::wstring& what) {
    throw util::RuntimeErrorST(L"mesh '" + mesh.getName() + L"' cannot be written: " + what);
}

// Vue's axes: x, -z, y.
inline void putAxes(float* out, const double* in, std::size_t n) {
    // The point (1, 2, 3) becomes (1, -3, 2). This is a pure rotation, so triangles keep their
    // winding and the same function serves positions and normals.
    for (std::size_t v = 0; v < n; ++v, out += 3, in += 3) {
        out[0] = static_cast<float>(in[0]);
        out[1] = static_cast<float>(-in[2]);
        out[2] = static_cast<float>(in[1]);
    }
}

// Refuses the mesh unless every face is a triangle of vertices below vertexCount.
void refuseUnlessTriangles(const gnrx::Mesh& mesh, std::size_t vertexCount) {
    const std::size_t faces = mesh.getFaceCount();
    for (std::size_t f = 0; f < faces; ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        // The count is tested first because the three indices read below exist only for a
        // triangle.
        if (mesh.getFaceVertexCount(face) != 3)
            refuse(mesh, L"face " + std::to_wstring(f) + L" is no triangle");
        const std::uint32_t* vi = mesh.getFaceVertexIndices(face);
        // With 8 vertices the indices 0 to 7 pass; a mesh without faces passes as a whole.
        if (vi[0] >= vertexCount || vi[1] >= vertexCount || vi[2] >= vertexCount)
            refuse(mesh, L"face " + std::to_wstring(f) + L" indexes beyond the vertices");
    }
}

// The kit mesh of the shared vertices of a mesh indexed apart.
VXPMeshHandle convertSharedVOBMesh(const VOBEncoderState& state, const gnrx::Mesh& mesh, std::int32_t materialNumber,
                                   const VOBSharedIndices& shared) {
    const std::size_t faces = mesh.getFaceCount();
    const std::vector<double>& coords = mesh.getVertexCoords();
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    const std::size_t n = shared.vertices.size();
    const bool withUVs =
        state.textureCoordinates != TEXCOORDS_NONE && mesh.getUVSetsCount() != 0 && !mesh.getUVCoords(0).empty();

    const auto sharedCount = static_cast<std::uint32_t>(n);
    const auto faceCount = static_cast<std::uint32_t>(faces);
    VXPMeshHandle handle = VXPMeshCreate(sharedCount, faceCount, withUVs, 0);
    if (handle == nullptr)
        throw std::bad_alloc();
    float* positions = VXPMeshGetPositions(handle);
    float* normalsOut = VXPMeshGetNormals(handle);
    static const double ZERO[3] = {0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < n; ++k) {
        // The index is widened before it is multiplied: 3 times 1,500,000,000 would no longer fit
        // 32 bits.
        putAxes(positions + 3 * k, coords.data() + 3 * std::size_t{shared.vertices[k]}, 1);
        // NONE is no index and has to be caught before the normals are addressed; such a vertex
        // gets a zero normal.
        const std::uint32_t ni = shared.normals[k];
        putAxes(normalsOut + 3 * k, ni == VOBSharedIndices::NONE ? ZERO : normals.data() + 3 * std::size_t{ni}, 1);
    }
    if (withUVs) {
        float* uv = VXPMeshGetUVCoords(handle);
        const double* in = mesh.getUVCoords(0).data();
        // UV pairs keep their order and sign, unlike positions and normals, and a vertex without
        // one gets (0, 0).
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t ui = shared.uvs[k];
            uv[2 * k] = ui == VOBSharedIndices::NONE ? 0.0f : static_cast<float>(in[2 * std::size_t{ui}]);
            uv[2 * k + 1] = ui == VOBSharedIndices::NONE ? 0.0f : static_cast<float>(in[2 * std::size_t{ui} + 1]);
        }
    }
    // There is one entry per face corner, in face order, which is the layout of the kit's index
    // array; its 3 x faces entries must match the face count given at creation.
    std::copy(shared.corners.begin(), shared.corners.end(), VXPMeshGetIndices(handle));
    VXPMeshAddSubMesh(handle, 0, 3 * faceCount, 0, sharedCount, materialNumber);
    return handle;
}

// The statistics entries of a written mesh.
void noteMesh(VOBEncoderState& state, const gnrx::Mesh& mesh, std::int32_t materialNumber, std::uint32_t faceCount) {
    state.meshNames.push_back(mesh.getName());
    // A material number that is negative or beyond the recorded names gives an empty name rather
    // than no entry, so the three lists stay equally long.
    const bool known = materialNumber >= 0 && static_cast<std::size_t>(materialNumber) < state.materialNames.size();
    state.meshMaterialNames.push_back(known ? state.materialNames[static_cast<std::size_t>(materialNumber)]
                                            : std::wstring());
    state.meshPolygonCounts.push_back(faceCount);
}

// The shared vertices of a mesh indexed apart with the state's merges and texture coordinates,
// refused where the shared-index mesh would have been.
VOBSharedIndices shareVOBMeshIndices(const VOBEncoderState& state, const gnrx::Mesh& mesh) {
    // Refused as the shared-index mesh of the same faces was (a face without normals would have
    // dropped them all).
    const std::size_t faces = mesh.getFaceCount();
    const std::size_t vertexCount = mesh.getVertexCoords().size() / 3;
    // Normals count as present from one full triple on; the loop then stops at the first face
    // whose number of normals differs from its number of vertices.
    bool normalPerCorner = mesh.getVertexNormalsCoords().size() >= 3;
    for (std::size_t f = 0; f < faces && normalPerCorner; ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        normalPerCorner = mesh.getFaceVertexNormalCount(face) == mesh.getFaceVertexCount(face);
    }
    // A mesh without faces is let through, as it has no corner that could lack a normal.
    if (!normalPerCorner && faces != 0)
        refuse(mesh, L"fewer vertex normals than vertices");
    // Index counts are 32-bit and each face has three, so the limit is 1,431,655,765 faces.
    if (faces > UINT32_MAX / 3)
        refuse(mesh, L"too many vertices or faces");
    // The faces are checked before the sharing below walks their corners.
    refuseUnlessTriangles(mesh, vertexCount);
    VOBIndexSharing how;
    how.mergeNormals = state.mergeNormals;
    how.normalTolerance = static_cast<float>(state.normalPrecision);
    how.withUVs = state.textureCoordinates != TEXCOORDS_NONE;
    how.mergeUVs = state.mergeTexcoords;
    how.uvTolerance = static_cast<float>(state.texcoordPrecision);
    // At most 16 threads are used, however many workers the state allows.
    VOBSharedIndices shared = shareVOBIndices(mesh, how, std::min(state.workerThreads, 16u));
    // Sharing can yield more vertices than the mesh has: a cube with 8 vertices and one normal per
    // side ends with 24, since each vertex meets three normals. The count is therefore checked
    // again on the result.
    if (shared.vertices.size() > UINT32_MAX)
        refuse(mesh, L"too many vertices or faces");
    return shared;
}

} // namespace

// The statistics are noted only once the kit mesh is complete, so a refused mesh leaves no entry
// in them.
VXPMeshHandle convertVOBMesh(VOBEncoderState& state, const std::shared_ptr<gnrx::Mesh>& meshPtr,
                             std::int32_t materialNumber) {
    const gnrx::Mesh& mesh = *meshPtr;
    if (state.ownIndexSharing) {
        VXPMeshHandle handle = convertSharedVOBMesh(state, mesh, materialNumber, shareVOBMeshIndices(state, mesh));
        if (state.writeLog)
            noteMesh(state, mesh, materialNumber, static_cast<std::uint32_t>(mesh.getFaceCount()));
        return handle;
    }
    const std::size_t faces = mesh.getFaceCount();
    const std::vector<double>& coords = mesh.getVertexCoords();
    const std::size_t n = coords.size() / 3;
    const bool withUVs =
        state.textureCoordinates != TEXCOORDS_NONE && mesh.getUVSetsCount() != 0 && !mesh.getUVCoords(0).empty();

    // The kit's arrays hold exactly 3n, 2n and 3 x faces values: check before filling them.
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    // On this path the face's vertex index also selects the normal and the UV pair, so each vertex
    // needs its own: 4 vertices ask for at least 12 normal values and 8 UV values. Surplus values
    // are ignored.
    if (normals.size() < 3 * n)
        refuse(mesh, L"fewer vertex normals than vertices");
    if (withUVs && mesh.getUVCoords(0).size() < 2 * n)
        refuse(mesh, L"fewer texture coordinates than vertices");
    // After this check the narrowing casts below lose nothing and 3 * faceCount cannot overflow.
    if (n > UINT32_MAX || faces > UINT32_MAX / 3)
        refuse(mesh, L"too many vertices or faces");
    refuseUnlessTriangles(mesh, n);

    const auto vertexCount = static_cast<std::uint32_t>(n);
    const auto faceCount = static_cast<std::uint32_t>(faces);
    VXPMeshHandle handle = VXPMeshCreate(vertexCount, faceCount, withUVs, 0);
    if (handle == nullptr)
        throw std::bad_alloc();
    putAxes(VXPMeshGetPositions(handle), coords.data(), n);
    putAxes(VXPMeshGetNormals(handle), normals.data(), n);
    if (withUVs) {
        float* uv = VXPMeshGetUVCoords(handle);
        const double* in = mesh.getUVCoords(0).data();
        for (std::size_t i = 0; i < 2 * n; ++i)
            uv[i] = static_cast<float>(in[i]);
    }
    std::uint32_t* indices = VXPMeshGetIndices(handle);
    // The output pointer moves on by three per face, in step with f.
    for (std::uint32_t f = 0; f < faceCount; ++f, indices += 3) {
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        indices[0] = vi[0];
        indices[1] = vi[1];
        indices[2] = vi[2];
    }
    VXPMeshAddSubMesh(handle, 0, 3 * faceCount, 0, vertexCount, materialNumber);

    if (state.writeLog)
        noteMesh(state, mesh, materialNumber, faceCount);
    return handle;
}
