#include "VOBSceneWriter.h"

#include "util/base/RuntimeErrorST.h"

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
    for (std::size_t v = 0; v < n; ++v, out += 3, in += 3) {
        out[0] = static_cast<float>(in[0]);
        out[1] = static_cast<float>(-in[2]);
        out[2] = static_cast<float>(in[1]);
    }
}

} // namespace

VXPMeshHandle convertVOBMesh(VOBEncoderState& state, const std::shared_ptr<gnrx::Mesh>& meshPtr,
                             std::int32_t materialNumber) {
    const gnrx::Mesh& mesh = *meshPtr;
    const std::size_t faces = mesh.getFaceCount();
    const std::vector<double>& coords = mesh.getVertexCoords();
    const std::size_t n = coords.size() / 3;
    const bool withUVs =
        state.textureCoordinates != TEXCOORDS_NONE && mesh.getUVSetsCount() != 0 && !mesh.getUVCoords(0).empty();

    // The kit's arrays hold exactly 3n, 2n and 3 x faces values: check before filling them.
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    if (normals.size() < 3 * n)
        refuse(mesh, L"fewer vertex normals than vertices");
    if (withUVs && mesh.getUVCoords(0).size() < 2 * n)
        refuse(mesh, L"fewer texture coordinates than vertices");
    if (n > UINT32_MAX || faces > UINT32_MAX / 3)
        refuse(mesh, L"too many vertices or faces");
    for (std::size_t f = 0; f < faces; ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        if (mesh.getFaceVertexCount(face) != 3)
            refuse(mesh, L"face " + std::to_wstring(f) + L" is no triangle");
        const std::uint32_t* vi = mesh.getFaceVertexIndices(face);
        if (vi[0] >= n || vi[1] >= n || vi[2] >= n)
            refuse(mesh, L"face " + std::to_wstring(f) + L" indexes beyond the vertices");
    }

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
    for (std::uint32_t f = 0; f < faceCount; ++f, indices += 3) {
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        indices[0] = vi[0];
        indices[1] = vi[1];
        indices[2] = vi[2];
    }
    VXPMeshAddSubMesh(handle, 0, 3 * faceCount, 0, vertexCount, materialNumber);

    if (state.writeLog) {
        state.meshNames.push_back(mesh.getName());
        const bool known = materialNumber >= 0 && static_cast<std::size_t>(materialNumber) < state.materialNames.size();
        state.meshMaterialNames.push_back(known ? state.materialNames[static_cast<std::size_t>(materialNumber)]
                                                : std::wstring());
        state.meshPolygonCounts.push_back(faceCount);
    }
    return handle;
}
