#include "util/mesh/TriangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace util::mesh {

namespace {

// Whether the projections [min, max] of the triangle and [-rad, rad] of the box are strictly apart.
bool apart(float p, float q, float rad) {
    return std::min(p, q) > rad || std::max(p, q) < -rad;
}

bool planeBoxOverlap(const Vector3f& normal, const Vector3f& vertex, const Vector3f& h) {
    const auto ends = [](float n, float v, float e, float& lo, float& hi) {
        lo = n > 0.0f ? -e - v : e - v;
        hi = n > 0.0f ? e - v : -e - v;
    };
    Vector3f vmin;
    Vector3f vmax;
    ends(normal.x, vertex.x, h.x, vmin.x, vmax.x);
    ends(normal.y, vertex.y, h.y, vmin.y, vmax.y);
    ends(normal.z, vertex.z, h.z, vmin.z, vmax.z);
    if (Vector3f::dot(normal, vmin) > 0.0f)
        return false;
    return Vector3f::dot(normal, vmax) >= 0.0f;
}

} // namespace

bool triangleBoxOverlap(const Vector3f& v0in, const Vector3f& v1in, const Vector3f& v2in, const Vector3f& centre,
                        const Vector3f& h) {
    const Vector3f v0 = v0in - centre;
    const Vector3f v1 = v1in - centre;
    const Vector3f v2 = v2in - centre;
    const Vector3f e0 = v1 - v0;
    const Vector3f e1 = v2 - v1;
    const Vector3f e2 = v0 - v2;

    // The nine edge-axis cross products. For the axis of an edge with a coordinate axis two of the
    // three corners project alike, so two projections suffice.
    // Edge e0: axes x, y, z (corners 0 and 2, 0 and 2, 1 and 2).
    {
        const float fex = std::fabs(e0.x), fey = std::fabs(e0.y), fez = std::fabs(e0.z);
        if (apart(e0.z * v0.y - e0.y * v0.z, e0.z * v2.y - e0.y * v2.z, fez * h.y + fey * h.z))
            return false;
        if (apart(-e0.z * v0.x + e0.x * v0.z, -e0.z * v2.x + e0.x * v2.z, fez * h.x + fex * h.z))
            return false;
        if (apart(e0.y * v1.x - e0.x * v1.y, e0.y * v2.x - e0.x * v2.y, fey * h.x + fex * h.y))
            return false;
    }
    // Edge e1: corners 0 and 2, 0 and 2, 0 and 1.
    {
        const float fex = std::fabs(e1.x), fey = std::fabs(e1.y), fez = std::fabs(e1.z);
        if (apart(e1.z * v0.y - e1.y * v0.z, e1.z * v2.y - e1.y * v2.z, fez * h.y + fey * h.z))
            return false;
        if (apart(-e1.z * v0.x + e1.x * v0.z, -e1.z * v2.x + e1.x * v2.z, fez * h.x + fex * h.z))
            return false;
        if (apart(e1.y * v0.x - e1.x * v0.y, e1.y * v1.x - e1.x * v1.y, fey * h.x + fex * h.y))
            return false;
    }
    // Edge e2: corners 0 and 1, 0 and 1, 1 and 2.
    {
        const float fex = std::fabs(e2.x), fey = std::fabs(e2.y), fez = std::fabs(e2.z);
        if (apart(e2.z * v0.y - e2.y * v0.z, e2.z * v1.y - e2.y * v1.z, fez * h.y + fey * h.z))
            return false;
        if (apart(-e2.z * v0.x + e2.x * v0.z, -e2.z * v1.x + e2.x * v1.z, fez * h.x + fex * h.z))
            return false;
        if (apart(e2.y * v1.x - e2.x * v1.y, e2.y * v2.x - e2.x * v2.y, fey * h.x + fex * h.y))
            return false;
    }

    // The box's own axes: the triangle's extent against the half extents.
    const auto outside = [](float a, float b, float c, float e) {
        return std::min({a, b, c}) > e || std::max({a, b, c}) < -e;
    };
    if (outside(v0.x, v1.x, v2.x, h.x) || outside(v0.y, v1.y, v2.y, h.y) || outside(v0.z, v1.z, v2.z, h.z))
        return false;

    // The triangle's plane.
    return planeBoxOverlap(cross(e0, e1), v0, h);
}

} // namespace util::mesh
