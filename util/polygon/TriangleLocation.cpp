/*
 * Finds which mesh triangle a point lands on when moved along a direction, and the weights of its
 * three vertices there. The triangles are first tried against the line in index order. If none is
 * met, the point is carried onto a plane and every edge is measured to find the nearest, from
 * which either the whole triangle or just that edge supplies the weights. The outputs are written
 * only once a triangle or edge has been found.
 */
#include "util/polygon/TriangleLocation.h"

#include "util/FaceFrames.h"
#include "util/TriangleMesh.h"

#include <cmath>
#include <limits>

namespace util {

namespace {

// The point of the edge from e to f nearest q.
Vector3f nearestOnEdge(const Vector3f& q, const Vector3f& e, const Vector3f& f) {
    const Vector3f ef = f - e;
    // s is the projection of q scaled by the edge's squared length, so the ends can be tested
    // before dividing. With e = (0, 0, 0), f = (4, 0, 0) and q = (1, 3, 0), s = 4 and squared =
    // 16, so r = 0.25 and the result is (1, 0, 0).
    const float s = Vector3f::dot(q - e, ef);
    const float squared = Vector3f::dot(ef, ef);
    if (s <= 0.0f || squared < 1e-25f)
        return e;
    if (s >= squared)
        return f;
    const float r = s / squared;
    return {e.x + r * ef.x, e.y + r * ef.y, e.z + r * ef.z};
}

} // namespace

bool intersectLineTriangle(const Vector3f& o, const Vector3f& d, const Vector3f& v0, const Vector3f& v1,
                           const Vector3f& v2, float& t, float& u, float& v) {
    const Vector3f e1 = v1 - v0;
    const Vector3f e2 = v2 - v0;
    const Vector3f p = cross(d, e2);
    const float det = Vector3f::dot(e1, p);
    // Both signs pass, so a triangle is met from either side. The determinant scales with the
    // length of d and the triangle's area, and so does what this limit cuts off.
    if (det > -1e-5f && det < 1e-5f)
        return false;
    const Vector3f tv = o - v0;
    const float uu = Vector3f::dot(tv, p) / det;
    if (uu < 0.0f || uu > 1.0f)
        return false;
    const Vector3f q = cross(tv, e1);
    const float vv = Vector3f::dot(d, q) / det;
    if (vv < 0.0f || uu + vv > 1.0f)
        return false;
    // t, u and v are written only on a hit; after false they keep the caller's values. For the
    // triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), the line from (0.25, 0.25, 1) along (0, 0, -1)
    // gives t = 1 and u = v = 0.25.
    t = Vector3f::dot(e2, q) / det;
    u = uu;
    v = vv;
    return true;
}

void locatePointOnTriangles(const Vector3f& p, const Vector3f& d, const TriangleMesh& mesh, const Vector3f& n,
                            std::array<std::uint64_t, 3>& indices, std::array<float, 3>& weights,
                            bool nearestTriangle) {
    const std::size_t triangles = mesh.getTriangleCount();
    if (triangles == 0)
        return;
    // The index is widened before it is multiplied by 3, so the product is not formed in 32 bits.
    // There is no range check here.
    const auto position = [&mesh](std::uint32_t i) {
        return Vector3f{mesh.vertices[3 * std::size_t(i)], mesh.vertices[3 * std::size_t(i) + 1],
                        mesh.vertices[3 * std::size_t(i) + 2]};
    };
    for (std::size_t tri = 0; tri < triangles; ++tri) {
        const std::uint32_t a = mesh.indices[3 * tri];
        const std::uint32_t b = mesh.indices[3 * tri + 1];
        const std::uint32_t c = mesh.indices[3 * tri + 2];
        float t = 0.0f, u = 0.0f, v = 0.0f;
        // The first hit in index order wins, not the closest: t is ignored, so a triangle behind p
        // counts as well.
        if (intersectLineTriangle(p, d, position(a), position(b), position(c), t, u, v)) {
            indices = {a, b, c};
            weights = {1.0f - u - v, u, v};
            return;
        }
    }

    const Vector3f first = position(mesh.indices[0]);
    Vector3f q = p;
    const Vector3f farPoint{p.x + d.x, p.y + d.y, p.z + d.z};
    // The plane is n . x - n . first = 0. On failure q is set again, so it does not matter what
    // the call left in it.
    if (!intersectLinePlane(q, n, -Vector3f::dot(n, first), p, farPoint))
        q = p;

    constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
    float bestDistance = FLOAT_MAX;
    if (nearestTriangle) {
        std::size_t nearest = triangles;
        for (std::size_t tri = 0; tri < triangles; ++tri) {
            for (std::size_t k = 0; k < 3; ++k) {
                const Vector3f e = position(mesh.indices[3 * tri + k]);
                const Vector3f f = position(mesh.indices[3 * tri + (k + 1) % 3]);
                const float distance = length(q - nearestOnEdge(q, e, f));
                // The strict comparison keeps the earlier triangle when two share the nearest
                // edge. A NaN distance never passes, and if none passes the outputs stay as they
                // were.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    nearest = tri;
                }
            }
        }
        if (nearest == triangles)
            return;
        const std::uint32_t ia = mesh.indices[3 * nearest];
        const std::uint32_t ib = mesh.indices[3 * nearest + 1];
        const std::uint32_t ic = mesh.indices[3 * nearest + 2];
        const Vector3f a = position(ia), b = position(ib), c = position(ic);
        indices = {ia, ib, ic};
        // Twice the triangle's area seen along n, with a sign. The part areas below carry the same
        // sign, so reversing n changes no weight. A triangle seen edge-on has no such area to
        // divide by, and its first vertex takes all the weight.
        const float total = Vector3f::dot(cross(b - a, c - a), n);
        if (std::fabs(total) < 1e-25f) {
            weights = {1.0f, 0.0f, 0.0f};
            return;
        }
        const Vector3f qa = (a - q), qb = (b - q), qc = (c - q);
        // Each weight is the part area opposite its vertex, and they add up to 1. For (0, 0), (1,
        // 0), (0, 1) with n along z, q = (0.75, 0.75) gets -0.5, 0.75, 0.75.
        weights = {Vector3f::dot(cross(qb, qc), n) / total, Vector3f::dot(cross(qc, qa), n) / total,
                   Vector3f::dot(cross(qa, qb), n) / total};
        return;
    }
    for (std::size_t tri = 0; tri < triangles; ++tri) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t ie = mesh.indices[3 * tri + k];
            const std::uint32_t iF = mesh.indices[3 * tri + (k + 1) % 3];
            const std::uint32_t ig = mesh.indices[3 * tri + (k + 2) % 3];
            const Vector3f e = position(ie);
            const Vector3f f = position(iF);
            const Vector3f w = nearestOnEdge(q, e, f);
            const float distance = length(q - w);
            if (distance < bestDistance) {
                bestDistance = distance;
                const float edgeLength = length(f - e);
                // A zero-length edge puts all weight on its start.
                const float fraction = edgeLength > 0.0f ? length(w - e) / edgeLength : 0.0f;
                // The indices start at the edge, not at the triangle's first vertex: for k = 2
                // they are third, first, second. A later, nearer edge overwrites them.
                indices = {ie, iF, ig};
                weights = {1.0f - fraction, fraction, 0.0f};
            }
        }
    }
}

} // namespace util
