/*
 * Builds a copy in which no two corners share a vertex and every corner is pushed into its face by
 * one fixed step; the copy's indices are rewritten face by face while positions are read from the
 * source.
 */
#include "util/mesh/InsetFaceCorners.h"

#include "util/FaceFrames.h"
#include "util/Mesh.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace mesh {

using Polygon = Mesh::Polygon;

std::unique_ptr<Mesh> insetFaceCorners(const Mesh& mesh, double amount) {
    const auto& name = mesh.name;
    const auto& vertices = mesh.vertices;
    const auto& normals = mesh.normals;
    const auto& uvSets = mesh.uvSets;
    const auto& faces = mesh.faces;
    const auto& material = mesh.material;
    const auto& holes = mesh.holes;
    const std::array<float, 6> box = mesh.getBoundingBox();
    float g = 0.0f;
    for (float c : box)
        g = std::max(g, std::fabs(c));
    // The step scales with the distance from the origin, not with the size of the mesh: a box from
    // 90 to 100 on each axis with amount 0.01 moves its corners by 1.
    const auto step = static_cast<float>(static_cast<double>(g) * amount);

    auto out = std::make_unique<Mesh>(name, material);
    out->normals = normals;
    out->uvSets = uvSets;
    out->holes = holes;
    out->faces = faces;
    std::size_t corners = 0;
    for (const Polygon& f : faces)
        corners += f.indices.size();
    out->vertices.reserve(corners);

    // Every corner gets a vertex of its own, moved along the bisector of its two edges' inward
    // normals (read from the source, whose vertices stay shared).
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const Polygon& f = faces[fi];
        const std::size_t n = f.indices.size();
        for (std::size_t j = 0; j < n; ++j) {
            const Vector3f m1 = getEdgeInwardNormal(vertices, f, (j + n - 1) % n);
            const Vector3f m2 = getEdgeInwardNormal(vertices, f, j);
            // Normalizing makes the move step long whatever the corner angle; at a square corner
            // with step 1 the point ends about 0.71 from both edges.
            Vector3f dir{m1.x + m2.x, m1.y + m2.y, m1.z + m2.z};
            float length = 0.0f;
            Vector3f::normalizeGetLength(dir, length);
            const Vector3f& p = vertices[f.indices[j]];
            out->faces[fi].indices[j] = static_cast<std::uint32_t>(out->vertices.size());
            out->vertices.push_back(Vector3f{p.x + step * dir.x, p.y + step * dir.y, p.z + step * dir.z});
        }
    }
    return out;
}

} // namespace mesh

} // namespace util
