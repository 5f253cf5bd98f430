// One mesh per face material.
#include "util/mesh/SplitByMaterial.h"

#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceCleanup.h"

#include <algorithm>
#include <map>
#include <string>

namespace util {

// Collects the face ranges under their material first, so a material that returns in several
// ranges still yields one mesh. The map's ordering of materials decides the order of the output.
void mesh::splitByMaterial(const Mesh& mesh, std::vector<std::unique_ptr<Mesh>>& out) {
    struct Range {
        std::uint32_t start;
        std::uint32_t end;
    };
    const auto faceCount = static_cast<std::uint32_t>(mesh.faces.size());
    std::map<Material, std::vector<Range>> groups;
    for (std::size_t r = 0; r < mesh.faceMaterialStarts.size() && r < mesh.faceMaterials.size(); ++r) {
        const std::uint32_t start = std::min(mesh.faceMaterialStarts[r], faceCount);
        // A range ends where the next one starts, and the last ends with the faces: starts 0 and 4
        // with 10 faces give 0 to 4 and 4 to 10, the ends excluded.
        const std::uint32_t end =
            r + 1 < mesh.faceMaterialStarts.size() ? std::min(mesh.faceMaterialStarts[r + 1], faceCount) : faceCount;
        // If the next start is lower than this one, the range becomes empty instead of running
        // backwards.
        groups[mesh.faceMaterials[r]].push_back(Range{start, std::max(start, end)});
    }

    for (const auto& [groupMaterial, ranges] : groups) {
        // New index of every face of the group's ranges.
        std::map<std::uint32_t, std::uint32_t> newIndex;
        std::vector<Mesh::Polygon> groupFaces;
        for (const Range& range : ranges)
            for (std::uint32_t f = range.start; f < range.end; ++f) {
                newIndex.emplace(f, static_cast<std::uint32_t>(groupFaces.size()));
                groupFaces.push_back(mesh.faces[f]);
            }

        std::vector<std::uint32_t> groupHoles;
        if (!mesh.holes.empty()) {
            for (const Range& range : ranges)
                for (std::uint32_t f = range.start; f < range.end; ++f) {
                    const std::size_t count = mesh.getFaceHolesCount(f);
                    if (count == 0)
                        continue;
                    const std::size_t head = groupHoles.size();
                    // The outer face is entered before it is known whether any of its holes share
                    // the material. If only hole 6 of holes 5 and 6 does, the group keeps the
                    // outer face and 6; if neither does, the resize below takes the entry off
                    // again.
                    groupHoles.push_back(newIndex.at(f));
                    for (std::size_t k = 0; k < count; ++k) {
                        const auto found = newIndex.find(mesh.getFaceHoleIndex(f, k));
                        if (found != newIndex.end())
                            groupHoles.push_back(found->second);
                    }
                    if (groupHoles.size() > head + 1)
                        groupHoles.push_back(HOLE_GROUP_END);
                    else
                        groupHoles.resize(head);
                }
        }

        std::string meshName = mesh.name;
        // The number counts what the list already holds, so with three meshes in it the first part
        // ends in "_4".
        if (groups.size() > 1)
            meshName += "_" + std::to_string(out.size() + 1);
        auto part = std::make_unique<Mesh>(std::move(meshName), groupMaterial);
        // The arrays are copied whole because the copied faces still carry the source's indices.
        // Trimming can only follow once faces and holes are in place.
        part->vertices = mesh.vertices;
        part->normals = mesh.normals;
        part->uvSets = mesh.uvSets;
        part->faces = std::move(groupFaces);
        part->holes = std::move(groupHoles);
        out.push_back(std::move(part));
        Mesh& added = *out.back();
        removeUnusedVertices(added);
        removeUnusedNormals(added);
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
            removeUnusedUVs(added, s);
    }
}

} // namespace util
