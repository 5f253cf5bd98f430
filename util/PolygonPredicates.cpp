/*
 * Answers containment, crossing and corner questions about polygons that index into a shared
 * vertex list. Most tests drop one coordinate and work in a plane: dominantAxis picks the largest
 * component of a normal, since a polygon seen along that axis does not collapse to a line.
 * Containment runs through projectPolygonTo2D and isInsideEvenOdd, while coincidence, reflex and
 * angle tests stay in three dimensions. Nothing is kept between calls, and a vertex index out of
 * range throws from at().
 */
#include "util/PolygonPredicates.h"

#include "util/PolygonMath.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

struct UV {
    double u;
    double v;
};

int sign(double x) {
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// Sign of the orientation of p relative to the edge (a, b).
int orientation(const UV& p, const UV& a, const UV& b) {
    // For a = (0, 0), b = (1, 0) and p = (0, 1) this is (-1) * 0 - 1 * (-1) = 1; a point on the
    // line through a and b gives 0.
    return sign((p.u - b.u) * (a.v - b.v) - (p.v - b.v) * (a.u - b.u));
}

bool boxesOverlap(const UV& a, const UV& b, const UV& c, const UV& d) {
    // Two ranges overlap when the larger minimum does not exceed the smaller maximum: 0..2 and
    // 2..5 touch (2 <= 2), 0..1 and 2..5 do not.
    return std::max(std::min(a.u, b.u), std::min(c.u, d.u)) <= std::min(std::max(a.u, b.u), std::max(c.u, d.u)) &&
           std::max(std::min(a.v, b.v), std::min(c.v, d.v)) <= std::min(std::max(a.v, b.v), std::max(c.v, d.v));
}

} // namespace

bool isSelfIntersecting(std::span<const std::uint32_t> polygon, const Vector3f& normal,
                        const std::vector<Vector3f>& vertices) {
    const std::size_t n = polygon.size();
    if (n < 4)
        return false;
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const int k = az > std::max(ax, ay) ? 2 : (ay > ax ? 1 : 0);
    std::vector<UV> p;
    p.reserve(n);
    for (std::uint32_t i : polygon) {
        const Vector3f& v = vertices.at(i);
        const float c[3] = {v.x, v.y, v.z};
        p.push_back({c[(k + 1) % 3], c[(k + 2) % 3]});
    }
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const UV& a = p[i];
        const UV& b = p[i + 1];
        // Edge n - 1 closes the ring at corner 0, so it is a neighbour of edge 0 and must be left
        // out there, or every polygon would report a hit. With n = 4 the pairs tested are (0, 2)
        // and (1, 3).
        const std::size_t last = i == 0 ? n - 2 : n - 1;
        for (std::size_t j = i + 2; j <= last; ++j) {
            const UV& c = p[j];
            const UV& d = p[(j + 1) % n];
            const int o1 = orientation(c, a, b), o2 = orientation(d, a, b);
            const int o3 = orientation(a, c, d), o4 = orientation(b, c, d);
            // Each edge's ends must lie on different sides of the other edge, or on its line. When
            // all four points are collinear every sign is 0 and tells nothing about position along
            // the line, so the boxes decide.
            if ((o1 != o2 || o1 == 0) && (o3 != o4 || o3 == 0) && ((o1 != o2 && o3 != o4) || boxesOverlap(a, b, c, d)))
                return true;
        }
    }
    return false;
}

int dominantAxis(const Vector3f& normal) {
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Ties avoid z and prefer x over y: (1, 1, 1) gives 0 and (0, 1, 1) gives 1. A zero normal
    // gives 0.
    return az > std::max(ax, ay) ? 2 : (ay > ax ? 1 : 0);
}

Vector3f dominantAxisDirection(const Vector3f& normal) {
    const int axis = dominantAxis(normal);
    const float c = axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z);
    Vector3f d{0, 0, 0};
    (axis == 0 ? d.x : (axis == 1 ? d.y : d.z)) = c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f);
    return d;
}

namespace {

// A ring and the points tested against it must use the same axis. Axes 0 and 1 mirror the winding
// relative to axis 2, which the even-odd rule does not notice.
Vector2f projectPoint(const Vector3f& v, int axis) {
    switch (axis) {
    case 0:
        return {v.z, v.y};
    case 1:
        return {v.x, v.z};
    default:
        return {v.x, v.y};
    }
}

// Whether some corner of `tested` lies inside (wantInside) or outside `container`.
bool hasVertexWhere(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces, std::size_t tested,
                    std::size_t container, bool wantInside) {
    const Mesh::Polygon& t = faces.at(tested);
    if (t.indices.empty())
        return false;
    int axis = 0;
    // The container's normal sets the plane for both faces, so distance along the dropped axis is
    // ignored. A container without corners gives an empty ring, and then every tested corner
    // counts as outside.
    const std::vector<Vector2f> ring = projectPolygonTo2D(vertices, faces.at(container), axis);
    for (std::uint32_t i : t.indices) {
        const Vector2f p = projectPoint(vertices.at(i), axis);
        if (isInsideEvenOdd(p.x, p.y, ring) == wantInside)
            return true;
    }
    return false;
}

} // namespace

std::vector<Vector2f> projectPolygonTo2D(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, int& axis) {
    axis = dominantAxis(face.normal);
    std::vector<Vector2f> ring;
    ring.reserve(face.indices.size());
    for (std::uint32_t i : face.indices)
        ring.push_back(projectPoint(vertices.at(i), axis));
    return ring;
}

bool isInsideEvenOdd(double x, double y, const std::vector<Vector2f>& ring) {
    bool inside = false;
    // For an empty ring prev wraps around, but the loop ends before using it.
    for (std::size_t j = 0, prev = ring.size() - 1; j < ring.size(); prev = j++) {
        const double x0 = ring[j].x, y0 = ring[j].y;
        const double x1 = ring[prev].x, y1 = ring[prev].y;
        // The first condition also rules out y0 == y1, so the division never sees zero. For the
        // square (0, 0) to (2, 2) and the point (1, 1), only the edge at x = 0 toggles, giving
        // inside. Strict comparisons leave points on that square's left and bottom sides outside
        // and those on its right and top sides inside.
        if ((y > y0) != (y > y1) && x > x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            inside = !inside;
    }
    return inside;
}

bool isPointInPolygon(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, const Vector3f& point) {
    int axis = 0;
    const std::vector<Vector2f> ring = projectPolygonTo2D(vertices, face, axis);
    const Vector2f p = projectPoint(point, axis);
    return isInsideEvenOdd(p.x, p.y, ring);
}

bool polygonHasVertexInside(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                            std::size_t tested, std::size_t container) {
    return hasVertexWhere(vertices, faces, tested, container, true);
}

bool polygonHasVertexOutside(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                             std::size_t tested, std::size_t container) {
    return hasVertexWhere(vertices, faces, tested, container, false);
}

bool haveCoincidentVertices(const std::vector<Vector3f>& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b) {
    for (std::uint32_t i : a.indices) {
        const Vector3f& p = vertices.at(i);
        for (std::uint32_t j : b.indices) {
            const Vector3f d = vertices.at(j) - p;
            // Squared lengths are compared, which spares the root: 8e-4 squared is about 6.4e-7.
            if (d.x * d.x + d.y * d.y + d.z * d.z < 6.3999994e-7f)
                return true;
        }
    }
    return false;
}

bool edgesCross(const std::vector<Vector3f>& vertices, std::uint32_t a0, std::uint32_t a1, std::uint32_t b0,
                std::uint32_t b1, int axis) {
    const auto flat = [&](std::uint32_t i) {
        Vector3f v = vertices.at(i);
        (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = 0;
        return v;
    };
    const Vector3f p = flat(a0);
    const Vector3f p1 = flat(a1);
    const Vector3f ea = p1 - p;
    const float lenA = std::sqrt(Vector3f::dot(ea, ea));
    const Vector3f q = flat(b0);
    const Vector3f q1 = flat(b1);
    const Vector3f eb = q1 - q;
    Vector3f dirB = eb;
    float lenB = 0;
    Vector3f::normalizeGetLength(dirB, lenB);
    Vector3f x;
    float s = 0;
    // The range is half open, so s == lenA is rejected, and an edge a of zero flattened length
    // never crosses anything.
    if (!intersectLines(p, p1, q, dirB, 1, x, s) || !(s >= 0 && s < lenA))
        return false;
    const float lenB2 = Vector3f::dot(eb, eb);
    const Vector3f qx = q - x, q1x = q1 - x;
    // For x on b's line, both distances stay below b's length only strictly between its ends. With
    // b from 0 to 4, x = 1 gives 1 and 9, both under 16; x = 4 gives 16 and fails.
    return Vector3f::dot(qx, qx) < lenB2 && Vector3f::dot(q1x, q1x) < lenB2;
}

bool haveCrossingEdges(const std::vector<Vector3f>& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b) {
    const std::size_t na = a.indices.size(), nb = b.indices.size();
    if (na < 3 || nb < 3)
        return false;
    // Only a's normal picks the plane, so swapping a and b can change the result.
    const int k = dominantAxis(a.normal);
    for (std::size_t i = 0; i < na; ++i) {
        for (std::size_t j = 0; j < nb; ++j) {
            if (edgesCross(vertices, a.indices[i], a.indices[(i + 1) % na], b.indices[j], b.indices[(j + 1) % nb], k))
                return true;
        }
    }
    return false;
}

bool isReflexCorner(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, std::size_t corner) {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return false;
    // Adding n before subtracting 1 keeps the unsigned index from wrapping at corner 0.
    const Vector3f& prev = vertices.at(face.indices[(corner + n - 1) % n]);
    const Vector3f& at = vertices.at(face.indices[corner % n]);
    const Vector3f& next = vertices.at(face.indices[(corner + 1) % n]);
    Vector3f k;
    Vector3f::cross(k, at - prev, next - at);
    float len = 0;
    Vector3f::normalizeGetLength(k, len);
    const float ax = std::fabs(k.x), ay = std::fabs(k.y), az = std::fabs(k.z);
    const Vector3f& nn = face.normal;
    // The largest component of the cross product, not of the normal, selects the signs to compare;
    // ties go to z. Edges (1, 0, 0) then (0, -1, 0) give (0, 0, -1), which is reflex for the
    // normal (0, 0, 1).
    if (ax > ay && ax > az)
        return k.x * nn.x < 0;
    if (ay > ax && ay > az)
        return k.y * nn.y < 0;
    return k.z * nn.z < 0;
}

void getCornerAngles(const Mesh::Polygon& face, const std::vector<Vector3f>& vertices, std::vector<float>& angles) {
    angles.clear();
    const std::size_t n = face.indices.size();
    if (n == 0)
        return;
    constexpr double PI = 3.14159265358979323846;
    float len = 0;
    Vector3f p = vertices.at(face.indices[n - 1]) - vertices.at(face.indices[0]);
    Vector3f::normalizeGetLength(p, len);
    angles.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vector3f c = vertices.at(face.indices[(i + 1) % n]) - vertices.at(face.indices[i]);
        Vector3f::normalizeGetLength(c, len);
        double angle = 0;
        // Both vectors are unit length, so half the chord between them is the sine of half the
        // angle. Perpendicular edges have a chord of 1.414, and 2 * asin(0.707) is 90 degrees.
        // Obtuse angles are measured from the opposite direction, keeping asin away from 1, where
        // it loses precision; min stops rounding from pushing its argument past 1.
        if (Vector3f::dot(c, p) < 0) {
            const Vector3f s{c.x + p.x, c.y + p.y, c.z + p.z};
            angle = PI - 2.0 * std::asin(std::min(1.0, double(std::sqrt(Vector3f::dot(s, s))) / 2.0));
        } else {
            const Vector3f d = c - p;
            angle = 2.0 * std::asin(std::min(1.0, double(std::sqrt(Vector3f::dot(d, d))) / 2.0));
        }
        angles.push_back(static_cast<float>(angle * 57.29578));
        // Reversed, this edge points from the next corner back to the current one, so each step
        // normalizes just one new edge.
        p = Vector3f{-c.x, -c.y, -c.z};
    }
}

} // namespace util
