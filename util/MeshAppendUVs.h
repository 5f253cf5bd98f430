#pragma once

// The UV steps that every way of appending one mesh onto another shares.
#include "util/Mesh.h"

#include <array>
#include <cstdint>

namespace util {

// A UV set only the appended data has: the mesh's faces all point at one (0, 0). Gives which sets
// the mesh has then (an appended face without indices into one of them gets its own (0, 0)).
inline std::array<bool, UV_SET_COUNT> padUVSetsForAppend(Mesh& mesh, const UVSets& appended) {
    std::array<bool, UV_SET_COUNT> hasSet{};
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        if (mesh.uvSets[k].empty() && !appended[k].empty()) {
            const auto index = static_cast<std::uint32_t>(mesh.uvSets[k].size());
            mesh.uvSets[k].push_back(Vector2f{0, 0});
            for (Mesh::Polygon& f : mesh.faces)
                f.uvIndices[k].assign(f.indices.size(), index);
        }
        hasSet[k] = !mesh.uvSets[k].empty();
    }
    return hasSet;
}

// The appended UV coordinates behind the mesh's; gives where each set's appended ones start.
inline std::array<std::uint32_t, UV_SET_COUNT> appendUVCoordinates(Mesh& mesh, const UVSets& appended) {
    std::array<std::uint32_t, UV_SET_COUNT> offsets{};
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        offsets[k] = static_cast<std::uint32_t>(mesh.uvSets[k].size());
        mesh.uvSets[k].insert(mesh.uvSets[k].end(), appended[k].begin(), appended[k].end());
    }
    return offsets;
}

// An appended face's UV indices of set k: its own ones behind offset or, when it has none and the
// mesh has the set, one new (0, 0) for each corner.
inline void appendFaceUVIndices(Mesh& mesh, std::size_t k, bool hasSet, std::uint32_t offset,
                                const CornerIndexList& source, CornerIndexList& out, std::size_t corners) {
    if (source.empty() && hasSet) {
        const auto index = static_cast<std::uint32_t>(mesh.uvSets[k].size());
        mesh.uvSets[k].push_back(Vector2f{0, 0});
        out.assign(corners, index);
        return;
    }
    if (&out != &source)
        out.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        out[i] = source[i] + offset;
}

} // namespace util
