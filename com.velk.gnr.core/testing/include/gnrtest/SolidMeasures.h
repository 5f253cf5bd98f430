#pragma once

// Measures of a closed surface computed apart from the mesh library: corners welded by position,
// edge use, signed volume by the divergence theorem, face planes by Newell's method and slopes
// against the y axis. Roof and taper tests compare the workers' output with closed forms through
// them.

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace gnrtest {

using Point3d = std::array<double, 3>;

// Faces as cycles of welded points; hole faces stay separate cycles, flagged in isHole.
struct WeldedSurface {
    std::vector<Point3d> points;
    std::vector<std::vector<std::size_t>> faces;
    std::vector<bool> isHole;
};

// The faces of every mesh, corners carried by m, welded at the tolerance (a point joins the
// first earlier point within it). Repeated corners left by the weld are dropped.
inline WeldedSurface weldSurface(const util::Geometry& geometry, const util::Matrixd& m, double tolerance = 1e-5) {
    WeldedSurface out;
    auto weld = [&](const Point3d& p) {
        for (std::size_t i = 0; i < out.points.size(); ++i) {
            const Point3d& q = out.points[i];
            const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
            if (dx * dx + dy * dy + dz * dz <= tolerance * tolerance)
                return i;
        }
        out.points.push_back(p);
        return out.points.size() - 1;
    };
    for (std::size_t k = 0; k < geometry.getMeshCount(); ++k) {
        const util::Mesh& mesh = geometry.getMesh(k);
        const util::Mesh::HoleMap holes(mesh.holes);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            std::vector<std::size_t> cycle;
            for (std::uint32_t v : mesh.faces[f].indices) {
                const util::Vector3f& a = mesh.vertices[v];
                const double x = a.x, y = a.y, z = a.z;
                const Point3d p{m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12],
                                m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
                                m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]};
                const std::size_t i = weld(p);
                if (cycle.empty() || cycle.back() != i)
                    cycle.push_back(i);
            }
            while (cycle.size() > 1 && cycle.front() == cycle.back())
                cycle.pop_back();
            out.faces.push_back(std::move(cycle));
            out.isHole.push_back(holes.getOuter(static_cast<std::uint32_t>(f)) >= 0);
        }
    }
    return out;
}

// The surface placed by the shape's geometry trafo (object coordinates).
template <class ShapeT> WeldedSurface weldShapeSurface(const ShapeT& shape, double tolerance = 1e-5) {
    util::Matrixd m = util::Matrixd::identity();
    shape.getGeometryTrafo(m);
    return weldSurface(*shape.geometry, m, tolerance);
}

// Whether every undirected edge of the face cycles is used exactly twice, once each way.
inline bool everyEdgeUsedTwiceOppositely(const WeldedSurface& s) {
    std::map<std::pair<std::size_t, std::size_t>, int> directed;
    for (const auto& cycle : s.faces) {
        for (std::size_t i = 0; i < cycle.size(); ++i)
            ++directed[{cycle[i], cycle[(i + 1) % cycle.size()]}];
    }
    for (const auto& [edge, count] : directed) {
        if (count != 1)
            return false;
        const auto back = directed.find({edge.second, edge.first});
        if (back == directed.end() || back->second != 1)
            return false;
    }
    return !directed.empty();
}

// Newell's area vector of a cycle (twice the area along the normal, halved here).
inline Point3d areaVector(const WeldedSurface& s, const std::vector<std::size_t>& cycle) {
    Point3d n{0, 0, 0};
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        const Point3d& a = s.points[cycle[i]];
        const Point3d& b = s.points[cycle[(i + 1) % cycle.size()]];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return {n[0] / 2, n[1] / 2, n[2] / 2};
}

inline Point3d unitNormal(const WeldedSurface& s, const std::vector<std::size_t>& cycle) {
    const Point3d a = areaVector(s, cycle);
    const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return l > 0 ? Point3d{a[0] / l, a[1] / l, a[2] / l} : Point3d{0, 0, 0};
}

inline double cycleArea(const WeldedSurface& s, const std::vector<std::size_t>& cycle) {
    const Point3d a = areaVector(s, cycle);
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// The signed volume: (1/3) sum over faces of a corner dotted with the face's area vector; holes
// are wound against their face, so they subtract their area.
inline double signedVolume(const WeldedSurface& s) {
    double v = 0;
    for (const auto& cycle : s.faces) {
        if (cycle.size() < 3)
            continue;
        const Point3d a = areaVector(s, cycle);
        const Point3d& p = s.points[cycle[0]];
        v += p[0] * a[0] + p[1] * a[1] + p[2] * a[2];
    }
    return v / 3;
}

// Slope of the face's plane in degrees against the horizontal (0 flat, 90 vertical).
inline double slopeDegrees(const WeldedSurface& s, const std::vector<std::size_t>& cycle) {
    const Point3d n = unitNormal(s, cycle);
    return std::acos(std::min(1.0, std::fabs(n[1]))) * 57.29577951308232;
}

// The largest distance of a corner from the face's Newell plane.
inline double planeDeviation(const WeldedSurface& s, const std::vector<std::size_t>& cycle) {
    const Point3d n = unitNormal(s, cycle);
    Point3d c{0, 0, 0};
    for (std::size_t i : cycle) {
        for (int k = 0; k < 3; ++k)
            c[k] += s.points[i][k] / static_cast<double>(cycle.size());
    }
    double worst = 0;
    for (std::size_t i : cycle) {
        const Point3d& p = s.points[i];
        worst = std::max(worst, std::fabs((p[0] - c[0]) * n[0] + (p[1] - c[1]) * n[1] + (p[2] - c[2]) * n[2]));
    }
    return worst;
}

// The welded surface as CGAL's oracles take it (cgaltest::checkOutwardOrientation).
template <class Point, class Cycle>
void toOracle(const WeldedSurface& s, std::vector<Point>& points, std::vector<Cycle>& faces) {
    points.assign(s.points.begin(), s.points.end());
    faces.clear();
    for (const auto& cycle : s.faces)
        faces.emplace_back(cycle.begin(), cycle.end());
}

} // namespace gnrtest
