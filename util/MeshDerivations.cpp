/*
 * Tells whether a mesh has a concave part and whether its faces are flat within a tolerance. The
 * whole-mesh tests walk the faces and stop at the first that decides the result. Flatness is
 * judged corner by corner, from the turn between consecutive edges and the stored face normal,
 * which must therefore match the current vertices.
 */
#include "util/Mesh.h"

#include <cmath>
#include <map>
#include <string>

namespace util {

namespace {

constexpr double DEGREES = 57.29578;

Vector3f unitOrUp(const Vector3f& v) {
    Vector3f u = v;
    float length;
    Vector3f::normalizeGetLength(u, length);
    return u;
}

Vector3f difference(const Vector3f& a, const Vector3f& b) {
    return Vector3f{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Turning angle in radians between two unit directions, accurate near 0 and 180 degrees.
double turningAngle(const Vector3f& in, const Vector3f& out) {
    if (Vector3f::dot(in, out) < 0.0f) {
        const Vector3f d{-out.x - in.x, -out.y - in.y, -out.z - in.z};
        const double half = std::min(1.0, std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z) / 2.0);
        return 3.14159265358979323846 - 2.0 * std::asin(half);
    }
    const Vector3f d = difference(out, in);
    // Half the chord between unit directions is the sine of half their angle: a right-angle turn
    // gives 0.707, so twice 45 degrees. The cap keeps rounding from taking asin out of its domain.
    const double half = std::min(1.0, std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z) / 2.0);
    return 2.0 * std::asin(half);
}

} // namespace

bool Mesh::isConcave() const {
    if (!holes.empty())
        return true;
    for (const Polygon& face : faces)
        if (hasConcaveCorner(face))
            return true;
    return false;
}

bool Mesh::isPlanar(float toleranceDegrees) const {
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (!isFacePlanar(f, toleranceDegrees))
            return false;
    }
    return true;
}

bool Mesh::isFacePlanar(std::size_t faceIndex, double toleranceDegrees) const {
    const Polygon& face = faces[faceIndex];
    const std::size_t n = face.indices.size();
    if (n < 3)
        return false;
    if (n == 3)
        return true;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f& p = vertices[face.indices[(i + n - 1) % n]];
        const Vector3f& q = vertices[face.indices[i]];
        const Vector3f& r = vertices[face.indices[(i + 1) % n]];
        const Vector3f in = unitOrUp(difference(q, p));
        const Vector3f out = unitOrUp(difference(r, q));
        // Nearly straight corners are skipped, as the cross product of almost parallel directions
        // is too short to give a reliable axis.
        if (turningAngle(in, out) * DEGREES < 2.0)
            continue;
        Vector3f axis;
        Vector3f::cross(axis, in, out);
        const double f = double(angleBetween(unitOrUp(axis), face.normal)) * DEGREES;
        // A concave corner turns the axis against the normal, so 178 degrees counts as 2.
        if (std::min(f, 180.0 - f) > toleranceDegrees)
            return false;
    }
    return true;
}

} // namespace util
