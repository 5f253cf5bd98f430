/*
 * Merges near-coincident vertices in place: the search fills two index maps, the faces are
 * renumbered through one and the vertices compacted through the other.
 */
#include "util/polygon/WeldVertices.h"

#include "util/VertexMerge.h"

#include <cstdint>

namespace util {

namespace {

constexpr float WELD_TOLERANCE = 8e-4f;

} // namespace

std::size_t weldVertices(std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces) {
    std::vector<std::uint32_t> oldToNew;
    std::vector<std::uint32_t> newToOld;
    const std::size_t removed = findDuplicatePoints(vertices, oldToNew, newToOld, WELD_TOLERANCE, 0);
    if (removed == 0)
        return 0;
    for (Mesh::Polygon& face : faces) {
        if (face.indices.empty())
            continue;
        for (std::uint32_t& index : face.indices) {
            if (index < oldToNew.size())
                index = oldToNew[index];
        }
        face.removeRepeatedIndices();
    }
    // Copying forward in place works because survivors keep their order: when vertex 1 of three
    // merges into 0, slot 1 takes vertex 2.
    for (std::size_t j = 0; j < newToOld.size(); ++j) {
        if (newToOld[j] != j)
            vertices[j] = vertices[newToOld[j]];
    }
    vertices.resize(vertices.size() - removed);
    return removed;
}

} // namespace util
