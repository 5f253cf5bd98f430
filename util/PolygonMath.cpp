/*
 * Computes normals, planes and areas of polygons and the closest points of two lines. The normal
 * overloads all end in one summation, where a null index pointer selects the vertices in their own
 * order, and the plane is built on that normal. Vertices are single precision; normals and areas
 * are summed in double to limit cancellation. Indices are used unchecked and must lie within the
 * vertex array.
 */
#include "util/PolygonMath.h"

#include <array>
#include <cmath>

namespace util {

namespace {

// indices null: every vertex in order.
bool polygonNormal(const std::vector<Vector3f>& vertices, const std::uint32_t* indices, std::size_t count,
                   Vector3f& normal) {
    const std::size_t n = indices ? count : vertices.size();
    if (n < 3) {
        normal = Vector3f{0, 1, 0};
        return false;
    }
    const auto corner = [&](std::size_t i) -> const Vector3f& { return vertices[indices ? indices[i] : i]; };
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f& a = corner(i == 0 ? n - 1 : i - 1);
        const Vector3f& c = corner(i);
        const Vector3f& b = corner(i + 1 == n ? 0 : i + 1);
        // Newell's sum over each corner c with its neighbours a before and b after; it also suits
        // concave and slightly bent polygons. The vector's length is twice the area: the unit
        // square (0, 0), (1, 0), (1, 1), (0, 1) in the xy plane sums to (0, 0, 2).
        nx += double(c.y) * (double(b.z) - double(a.z));
        ny += double(c.z) * (double(b.x) - double(a.x));
        nz += double(c.x) * (double(b.y) - double(a.y));
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 1e-25) {
        normal = Vector3f{float(nx / length), float(ny / length), float(nz / length)};
        return true;
    }
    normal = Vector3f{0, 1, 0};
    return false;
}

} // namespace

bool computePolygonNormal(const std::vector<Vector3f>& vertices, const std::vector<std::uint32_t>* indices,
                          Vector3f& normal) {
    return indices ? polygonNormal(vertices, indices->data(), indices->size(), normal)
                   : polygonNormal(vertices, nullptr, 0, normal);
}

bool computePolygonNormal(const std::vector<Vector3f>& vertices, const CornerIndexList* indices, Vector3f& normal) {
    return indices ? polygonNormal(vertices, indices->data(), indices->size(), normal)
                   : polygonNormal(vertices, nullptr, 0, normal);
}

// A bare nullptr would fit both pointer overloads equally well and be ambiguous; this one settles
// the call.
bool computePolygonNormal(const std::vector<Vector3f>& vertices, std::nullptr_t, Vector3f& normal) {
    return polygonNormal(vertices, nullptr, 0, normal);
}

bool computePolygonNormal(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> indices,
                          Vector3f& normal) {
    // An empty span may have a null data pointer, which would select all vertices. The dummy
    // address keeps it a list of zero corners.
    static const std::uint32_t none = 0;
    return polygonNormal(vertices, indices.empty() ? &none : indices.data(), indices.size(), normal);
}

// A degenerate polygon gets the fallback normal and so a horizontal plane through its first
// vertex: for (3, 2, 5) that is (0, 1, 0, -2).
void computePolygonPlane(const std::vector<Vector3f>& vertices, float plane[4]) {
    Vector3f n;
    computePolygonNormal(vertices, nullptr, n);
    plane[0] = n.x;
    plane[1] = n.y;
    plane[2] = n.z;
    plane[3] = vertices.empty() ? 0.0f : -Vector3f::dot(n, vertices.front());
}

double computePolygonArea(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> indices,
                          const Vector3f& normal) {
    const std::size_t n = indices.size();
    if (n < 3)
        return 0.0;
    // Coordinates with the first two repeated at the end; small polygons stay on the stack.
    constexpr std::size_t STACK_SLOTS = 32;
    std::array<double, 3 * STACK_SLOTS> stackBuffer;
    std::vector<double> heapBuffer;
    double* coords = stackBuffer.data();
    // Polygons of up to 30 corners fit the stack buffer, as two slots go to the repeated corners.
    if (n + 2 > STACK_SLOTS) {
        heapBuffer.resize(3 * (n + 2));
        coords = heapBuffer.data();
    }
    double* xs = coords;
    double* ys = coords + (n + 2);
    double* zs = coords + 2 * (n + 2);
    for (std::size_t i = 0; i < n + 2; ++i) {
        const Vector3f& v = vertices[indices[i % n]];
        xs[i] = v.x;
        ys[i] = v.y;
        zs[i] = v.z;
    }
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const double* u;
    const double* w;
    double dropped;
    // Dropping the largest component keeps the divisor away from zero and the projection as wide
    // as possible.
    if (ax > ay && ax > az) {
        u = ys, w = zs, dropped = normal.x;
    } else if (ay > az) {
        u = zs, w = xs, dropped = normal.y;
    } else {
        u = xs, w = ys, dropped = normal.z;
    }
    double sum = 0;
    // Slots n and n + 1 repeat the first two corners, so 1 to n visits each corner once with both
    // neighbours and needs no wrap-around.
    for (std::size_t i = 1; i <= n; ++i)
        sum += u[i] * (w[i + 1] - w[i - 1]);
    // Projection shrinks the area by the dropped component: with the normal (0, 0.6, 0.8), a
    // projected area of 4 stands for 5. A normal of length 2 would halve the result.
    return std::fabs(sum * 0.5 / dropped);
}

bool intersectLines(const Vector3f& p0, const Vector3f& p1, const Vector3f& q0, const Vector3f& d, int mode,
                    Vector3f& point, float& parameter) {
    Vector3f u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    float length = 0;
    Vector3f::normalizeGetLength(u, length);
    Vector3f c;
    Vector3f::cross(c, u, d);
    // Only u has unit length, so this value grows with the square of d's length, and the parallel
    // limit shifts with it. On false, point and parameter stay untouched.
    const float c2 = Vector3f::dot(c, c);
    if (c2 < 1e-8f)
        return false;
    const Vector3f w{q0.x - p0.x, q0.y - p0.y, q0.z - p0.z};
    // det(a, b, c) = a . (b x c)
    auto det = [](const Vector3f& a, const Vector3f& b, const Vector3f& cc) {
        Vector3f bc;
        Vector3f::cross(bc, b, cc);
        return Vector3f::dot(a, bc);
    };
    // For p0 = (0, 0, 0), u = (1, 0, 0), q0 = (3, -4, 0) and d = (0, 2, 0), c is (0, 0, 2) and c2
    // is 4. Then s = 12 / 4 = 3 and t = 8 / 4 = 2, and both lines give the point (3, 0, 0).
    const float s = det(w, d, c) / c2;
    const Vector3f onFirst{p0.x + s * u.x, p0.y + s * u.y, p0.z + s * u.z};
    if (mode == 1) {
        point = onFirst;
        parameter = s;
        return true;
    }
    const float t = det(w, u, c) / c2;
    const Vector3f onSecond{q0.x + t * d.x, q0.y + t * d.y, q0.z + t * d.z};
    if (mode == 2) {
        point = onSecond;
        parameter = t;
        return true;
    }
    const float dx = onFirst.x - onSecond.x, dy = onFirst.y - onSecond.y, dz = onFirst.z - onSecond.z;
    if (dx * dx + dy * dy + dz * dz > 1e-6f)
        return false;
    point = onFirst;
    parameter = s;
    return true;
}

} // namespace util
