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

int sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// Sign of the orientation of p relative to the edge (a, b).
int orientation(const UV& p, const UV& a, const UV& b) {
    return sign((p.u - b.u) * (a.v - b.v) - (p.v - b.v) * (a.u - b.u));
}

bool boxesOverlap(const UV& a, const UV& b, const UV& c, const UV& d) {
    return std::max(std::min(a.u, b.u), std::min(c.u, d.u)) <= std::min(std::max(a.u, b.u), std::max(c.u, d.u)) &&
           std::max(std::min(a.v, b.v), std::min(c.v, d.v)) <= std::min(std::max(a.v, b.v), std::max(c.v, d.v));
}

} // namespace

bool isSelfIntersecting(const std::vector<std::uint32_t>& polygon, const Vector3f& normal,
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
        const std::size_t last = i == 0 ? n - 2 : n - 1;
        for (std::size_t j = i + 2; j <= last; ++j) {
            const UV& c = p[j];
            const UV& d = p[(j + 1) % n];
            const int o1 = orientation(c, a, b), o2 = orientation(d, a, b);
            const int o3 = orientation(a, c, d), o4 = orientation(b, c, d);
            if ((o1 != o2 || o1 == 0) && (o3 != o4 || o3 == 0) &&
                ((o1 != o2 && o3 != o4) || boxesOverlap(a, b, c, d)))
                return true;
        }
    }
    return false;
}

bool polygonHasVertexInside(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                            std::size_t tested, std::size_t container) {
    const std::vector<std::uint32_t>& a = faces.at(tested).indices;
    const std::vector<std::uint32_t>& b = faces.at(container).indices;
    if (a.empty() || b.empty())
        return false;
    Vector3f normal{0, 0, 0};
    computePolygonNormal(vertices, &b, normal);
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const int k = az > std::max(ax, ay) ? 2 : (ay > ax ? 1 : 0);
    auto project = [&](std::uint32_t i) {
        const Vector3f& v = vertices.at(i);
        const float c[3] = {v.x, v.y, v.z};
        return UV{c[(k + 1) % 3], c[(k + 2) % 3]};
    };
    std::vector<UV> ring;
    ring.reserve(b.size());
    for (std::uint32_t i : b)
        ring.push_back(project(i));
    for (std::uint32_t i : a) {
        const UV p = project(i);
        bool inside = false;
        for (std::size_t j = 0, prev = ring.size() - 1; j < ring.size(); prev = j++) {
            const UV& e0 = ring[j];
            const UV& e1 = ring[prev];
            const bool straddles = (p.v > e0.v) != (p.v > e1.v);
            if (straddles && p.u > e0.u + (p.v - e0.v) * (e1.u - e0.u) / (e1.v - e0.v))
                inside = !inside;
        }
        if (inside)
            return true;
    }
    return false;
}

} // namespace util
