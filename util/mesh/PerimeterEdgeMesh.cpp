/*
 * Turns chosen boundary edges of one face into a mesh of separate edge primitives, each with a
 * normal that points into the face.
 */
#include "util/mesh/PerimeterEdgeMesh.h"

#include "util/Material.h"
#include "util/Vector3.h"
#include "util/mesh/FaceCleanup.h"

#include <stdexcept>

namespace util {

std::unique_ptr<Mesh> makePerimeterEdgeMesh(const Mesh& mesh, std::size_t face,
                                            const std::vector<std::uint32_t>& edges) {
    const Mesh::Polygon& polygon = mesh.faces.at(face);
    const std::size_t n = polygon.indices.size();
    std::vector<Mesh::Polygon> primitives;
    primitives.reserve(edges.size());
    for (std::uint32_t e : edges) {
        if (e >= n)
            throw std::out_of_range("perimeter edge out of range");
        const std::uint32_t a = polygon.indices[e];
        const std::uint32_t b = polygon.indices[(e + 1) % n];
        // For a face normal of (0, 0, 1) and an edge from (0, 0, 0) to (1, 0, 0), this crosses
        // (-1, 0, 0) with the normal and gives (0, 1, 0), the inner side of a counterclockwise
        // face.
        const Vector3f inward = normalized(cross(mesh.vertices.at(a) - mesh.vertices.at(b), polygon.normal));
        primitives.emplace_back(a, b, inward);
    }
    auto out = std::make_unique<Mesh>(mesh.name, mesh.vertices, std::move(primitives), std::vector<Mesh::Polygon>{},
                                      Material());
    // The primitives index the source's full vertex list, so pruning has to wait until they are in
    // the mesh.
    mesh::removeUnusedVertices(*out);
    return out;
}

} // namespace util
