/*
 * Counts the distinct distances at which an upward ray from the point meets the triangles, and
 * reports whether that number is odd. Each triangle is tested on its own, so the mesh needs no
 * adjacency or consistent winding.
 */
#include "util/PointInsideTriangleMesh.h"

#include "util/Vector3.h"

#include <cmath>
#include <set>

namespace util {

namespace {

Vector3d corner(const std::vector<float>& vertices, std::uint32_t i) {
    return Vector3d{vertices[3 * std::size_t{i}], vertices[3 * std::size_t{i} + 1], vertices[3 * std::size_t{i} + 2]};
}

} // namespace

bool isPointInsideTriangleMesh(const float point[3], const std::vector<float>& vertices,
                               const std::vector<std::uint32_t>& indices) {
    const Vector3d p{point[0], point[1], point[2]};
    const Vector3d d{0, 1, 0};
    const std::size_t vertexCount = vertices.size() / 3;
    std::set<std::int64_t> hits;
    // An incomplete triple at the end is ignored: with 7 indices the loop stops after two
    // triangles.
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        if (indices[k] >= vertexCount || indices[k + 1] >= vertexCount || indices[k + 2] >= vertexCount)
            continue;
        const Vector3d a = corner(vertices, indices[k]);
        const Vector3d e = corner(vertices, indices[k + 1]) - a;
        const Vector3d f = corner(vertices, indices[k + 2]) - a;
        const Vector3d g = cross(d, f);
        const double det = Vector3d::dot(e, g);
        if (det > -1e-5 && det < 1e-5)
            continue;
        const Vector3d s = p - a;
        // Möller-Trumbore test: u and v are the barycentric weights of the second and third
        // corner, and t is the distance along the unit ray. Dividing by the signed det accepts
        // both facings.
        const double u = Vector3d::dot(s, g) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const Vector3d h = cross(s, e);
        const double v = Vector3d::dot(d, h) / det;
        if (v < 0.0 || u + v > 1.0)
            continue;
        const double t = Vector3d::dot(f, h) / det;
        if (!(t > 0.0))
            continue;
        // Neighbouring triangles hit on their shared edge give the same rounded distance and so
        // one entry, which keeps the parity right.
        hits.insert(static_cast<std::int64_t>(std::nearbyint(t / 1e-10)));
    }
    return hits.size() % 2 == 1;
}

} // namespace util
