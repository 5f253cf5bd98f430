/*
 * Counts faces, hole faces and face corners over a geometry's meshes and finds the range of one UV
 * component. A hole face is listed in its mesh's hole table behind its outer face, and the face
 * count subtracts it. Null entries in the mesh list add nothing to a result.
 */
#include "util/Geometry.h"

#include <algorithm>
#include <limits>

namespace util {

namespace {

// The first entry of a group is the outer face and is not counted: {4, 7, 9, HOLE_GROUP_END, 2, 5,
// HOLE_GROUP_END} gives 3.
std::uint64_t countHoleFaces(const Mesh& mesh) {
    std::uint64_t holeFaces = 0;
    bool head = true;
    for (std::uint32_t entry : mesh.holes) {
        if (entry == HOLE_GROUP_END)
            head = true;
        else if (head)
            head = false;
        else
            ++holeFaces;
    }
    return holeFaces;
}

} // namespace

std::uint64_t Geometry::getFaceCount() const {
    std::uint64_t count = 0;
    for (const auto& mesh : mMeshes) {
        if (!mesh)
            continue;
        const std::uint64_t holeFaces = countHoleFaces(*mesh);
        // The test keeps the unsigned difference from wrapping when a table names more holes than
        // the mesh has faces.
        count += mesh->faces.size() > holeFaces ? mesh->faces.size() - holeFaces : 0;
    }
    return count;
}

std::uint64_t Geometry::getFaceVertexCount() const {
    std::uint64_t count = 0;
    for (const auto& mesh : mMeshes) {
        if (!mesh)
            continue;
        for (const Mesh::Polygon& face : mesh->faces)
            count += face.indices.size();
    }
    return count;
}

std::uint64_t Geometry::getHoleFaceCount() const {
    std::uint64_t count = 0;
    for (const auto& mesh : mMeshes)
        if (mesh)
            count += countHoleFaces(*mesh);
    return count;
}

void Geometry::getUVRange(std::size_t uvSet, int component, float& min, float& max) const {
    // Starts inverted, so without a mesh min stays above max.
    min = std::numeric_limits<float>::max();
    max = -std::numeric_limits<float>::max();
    for (const auto& mesh : mMeshes) {
        if (!mesh)
            continue;
        float meshMin = min;
        float meshMax = max;
        mesh->getUVBounds(uvSet, component, meshMin, meshMax);
        min = std::min(min, meshMin);
        max = std::max(max, meshMax);
    }
}

} // namespace util
