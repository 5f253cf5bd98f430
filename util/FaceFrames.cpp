/*
 * Builds rotation matrices for planes, faces and edges from a normal and one direction, and
 * intersects a line with a plane. The plane and face frames project their direction into the plane
 * and replace it when it is too short to normalise; the edge frame takes the edge itself. Cross
 * products complete the axes and fromRows stores them. Normals are used as given, so they must
 * have unit length for the axes to be orthonormal.
 */
#include "util/FaceFrames.h"

#include <cmath>

namespace util {

namespace {

constexpr float SHORT_AXIS = 8e-4f;

// a projected into the plane across the unit normal n.
Vector3f project(const Vector3f& a, const Vector3f& n) {
    const float k = Vector3f::dot(n, a);
    return {a.x - n.x * k, a.y - n.y * k, a.z - n.z * k};
}

// Elements lie column by column, so row i fills elements i, 4 + i and 8 + i.
Matrixf fromRows(const Vector3f& r0, const Vector3f& r1, const Vector3f& r2) {
    Matrixf m;
    const Vector3f rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i) {
        m.m[i] = rows[i].x;
        m.m[4 + i] = rows[i].y;
        m.m[8 + i] = rows[i].z;
    }
    m.m[15] = 1;
    return m;
}

} // namespace

Matrixf& getPlaneTrafo(Matrixf& out, const Vector3f& n, int type) {
    const Vector3f wx{1, 0, 0}, wy{0, 1, 0}, wz{0, 0, 1};
    switch (type) {
    case 0: {
        // For n = (1, 0, 0) the projected x axis vanishes and world y steps in, giving the rows
        // (0, 1, 0), (0, 0, 1), (1, 0, 0).
        Vector3f x = project(wx, n);
        if (length(x) < SHORT_AXIS)
            x = project(wy, n);
        x = normalized(x);
        out = fromRows(x, cross(n, x), n);
        break;
    }
    case 1: {
        Vector3f v = project(wy, n);
        if (length(v) < SHORT_AXIS)
            v = project(wx, n);
        v = normalized(v);
        out = fromRows(n, v, cross(n, v));
        break;
    }
    case 2: {
        Vector3f w = project(wz, n);
        if (length(w) < SHORT_AXIS)
            w = project(wy, n);
        w = normalized(w);
        out = fromRows(n, cross(w, n), w);
        break;
    }
    default:
        out = Matrixf{};
        out.m[15] = 1;
        break;
    }
    return out;
}

Matrixf getFaceTrafo(const Mesh& mesh, std::size_t face) {
    const Mesh::Polygon& f = mesh.faces.at(face);
    const Vector3f& n = f.normal;
    const std::size_t count = f.indices.size();
    Vector3f e{0, 0, 0};
    // With a single corner 1 % count is 0, so the edge is a zero vector rather than an access past
    // the end.
    if (count > 0)
        e = mesh.vertices.at(f.indices[1 % count]) - mesh.vertices.at(f.indices[0]);
    e = normalized(e);
    Vector3f x = project(e, n);
    if (length(x) < SHORT_AXIS)
        x = Vector3f{-n.x * n.y, 1 - n.y * n.y, -n.z * n.y};
    x = normalized(x);
    return fromRows(x, cross(n, x), n);
}

Matrixf getEdgeTrafo(const Mesh& mesh, std::size_t face, std::int32_t edge) {
    const Mesh::Polygon& f = mesh.faces.at(face);
    const auto n = static_cast<std::int64_t>(f.indices.size());
    Vector3f d{0, 0, 0};
    if (n > 0) {
        // The remainder keeps the sign of edge: for four corners, edge -1 gives -1 and then 3, the
        // last edge.
        std::int64_t a = edge % n;
        if (a < 0)
            a += n;
        // Stays the direction when no edge has a usable length.
        d = Vector3f{0, 1, 0};
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t e = (a + k) % n;
            Vector3f dir = mesh.vertices.at(f.indices[(e + 1) % n]) - mesh.vertices.at(f.indices[e]);
            float len = 0;
            if (Vector3f::normalizeGetLength(dir, len)) {
                d = dir;
                break;
            }
        }
    }
    const Vector3f s = normalized(cross(f.normal, d));
    return fromRows(d, s, cross(d, s));
}

Vector3f getEdgeInwardNormal(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, std::size_t i) {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return Vector3f{0, 1, 0};
    const Vector3f d = normalized(vertices.at(face.indices[(i + 1) % n]) - vertices.at(face.indices[i % n]));
    return normalized(cross(face.normal, d));
}

// Solves n . (p0 + t dir) = -d for t, so n need not be normalised. With n = (0, 0, 1), d = -2 and
// z running from 0 to 4, t is 2 / 4 and the point has z = 2. On false, out is left untouched.
bool intersectLinePlane(Vector3f& out, const Vector3f& n, float d, const Vector3f& p0, const Vector3f& p1) {
    const Vector3f dir = p1 - p0;
    const float m = Vector3f::dot(n, dir);
    if (-1e-8f < m && m < 1e-8f)
        return false;
    const float t = (-d - Vector3f::dot(n, p0)) / m;
    out = Vector3f{p0.x + t * dir.x, p0.y + t * dir.y, p0.z + t * dir.z};
    return true;
}

} // namespace util
