#pragma once

#include "util/Mesh.h"
#include "util/TrimPlane.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Trimming by groups of trim planes: each face is cut by the planes of a group in turn and keeps
// the pieces on the inner side of the nearest trim polygon.
namespace util::mesh {

enum class TrimResult {
    Unchanged = 0,
    Removed = 1,
    Rebuilt = 2, // cut, and the faces, holes and vertices rebuilt
};

// Trims every face by each group in turn.
TrimResult trimByPlanes(Mesh& mesh, const std::vector<std::vector<TrimPlane>>& groups);
// One face by one group; the caches hold one distance list per plane of the group. Given lists
// receive the faces that replaced the face (none when it was emptied, itself when it stayed) and
// groups (outer face, its holes, HOLE_GROUP_END) of the holes its pieces enclose.
TrimResult trimFace(Mesh& mesh, std::size_t face, const std::vector<TrimPlane>& group,
                    std::vector<std::vector<float>>& caches, std::vector<std::uint32_t>* replacements = nullptr,
                    std::vector<std::uint32_t>* newHoles = nullptr);
// Whether the free-standing piece lies on the kept side of the nearest trim polygon its in-plane
// ray meets (true when it meets none).
bool isPieceKept(const Mesh& mesh, const Mesh::Polygon& piece, const std::vector<TrimPlane>& group);

} // namespace util::mesh
