/*
 * Finds where a ray first hits a triangle mesh by testing every triangle. The mesh overload either
 * passes the vertices straight on or first moves them with transformPositions, then uses the same
 * search.
 */
#include "RayMeshHit.h"

#include "util/TriangleMesh.h"
#include "util/polygon/TriangleLocation.h"

namespace toolbox {

bool rayMeshNearestHit(const std::vector<float>& positions, const std::vector<std::uint32_t>& triangles,
                       const Vector3f& o, const Vector3f& d, float& distance, Vector3f* normal) {
    float best = LARGEST_FLOAT;
    const std::size_t n = triangles.size() - triangles.size() % 3;
    for (std::size_t i = 0; i < n; i += 3) {
        const Vector3f a = vertexAt(positions, triangles[i]);
        const Vector3f b = vertexAt(positions, triangles[i + 1]);
        const Vector3f c = vertexAt(positions, triangles[i + 2]);
        float t, u, v;
        // Written as negations so that a NaN t is skipped too. The strict comparison keeps the
        // earlier triangle on a tie: for t = 5, 3, 3 the second triangle wins and the third
        // changes nothing.
        if (!util::intersectLineTriangle(o, d, a, b, c, t, u, v) || !(t >= 0.0f) || !(t < best))
            continue;
        best = t;
        if (normal != nullptr)
            *normal = util::normalized(util::cross(b - a, c - a));
    }
    if (!(best < LARGEST_FLOAT))
        return false;
    distance = best;
    return true;
}

void transformPositions(const std::vector<float>& positions, const Matrixf& m, std::vector<float>& out) {
    out.resize(positions.size());
    const std::size_t n = positions.size() - positions.size() % 3;
    for (std::size_t i = 0; i < n; i += 3) {
        const float x = positions[i], y = positions[i + 1], z = positions[i + 2];
        // The matrix is stored by columns, with the translation in elements 12 to 14: a pure shift
        // by (10, 0, 0) takes (1, 2, 3) to (11, 2, 3).
        out[i] = m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12];
        out[i + 1] = m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13];
        out[i + 2] = m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14];
    }
}

bool rayMeshNearestHit(const util::TriangleMesh& mesh, const Matrixf* transform, const Vector3f& o, const Vector3f& d,
                       float& distance, Vector3f* normal, std::vector<float>& scratch) {
    if (transform == nullptr)
        return rayMeshNearestHit(mesh.vertices, mesh.indices, o, d, distance, normal);
    // The vertices are moved rather than the ray, so t stays in multiples of the caller's d and
    // the normal comes out in the transformed space.
    transformPositions(mesh.vertices, *transform, scratch);
    return rayMeshNearestHit(scratch, mesh.indices, o, d, distance, normal);
}

} // namespace toolbox
