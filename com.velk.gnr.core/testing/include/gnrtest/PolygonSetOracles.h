#pragma once

// What the polygon-boolean tests and benchmark share: footprints placed in the plane, and the
// adapter's polygon sets handed to the two independent engines (exact set operations and
// libpolyclipping) on the same integer coordinates.

#include "operations/PolygonSet.h"

#include "cgaltest/ExactPolygonSet.h"

#include <polyclipping/clipper.hpp>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace gnrtest {

// A local outline turned by `angle` (radians) about the origin and moved to (cx, cy).
inline core::PolygonLoop place(const std::vector<std::array<double, 2>>& local, double cx, double cy, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    core::PolygonLoop out;
    for (const auto& p : local)
        out.push_back({cx + c * p[0] - s * p[1], cy + s * p[0] + c * p[1]});
    return out;
}

// An axis-parallel rectangle, counter-clockwise.
inline std::vector<std::array<double, 2>> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

template <typename Ring> cgaltest::Ring exactRingOf(const Ring& ring) {
    cgaltest::Ring out;
    for (auto it = ring.begin(); it != ring.end(); ++it)
        out.push_back({double(it->x()), double(it->y())});
    return out;
}

inline cgaltest::ExactPolygonSet exactOf(const core::PolygonSet& set) {
    std::vector<cgaltest::PolygonWithHoles> polygons;
    for (const auto& p : set) {
        cgaltest::PolygonWithHoles q{exactRingOf(p), {}};
        for (auto h = p.begin_holes(); h != p.end_holes(); ++h)
            q.holes.push_back(exactRingOf(*h));
        polygons.push_back(std::move(q));
    }
    return cgaltest::ExactPolygonSet(polygons);
}

// One ring as a clipper path without the closing repeat, wound as outer (true) or hole.
template <typename Ring> ClipperLib::Path clipperPathOf(const Ring& ring, bool outer) {
    ClipperLib::Path path;
    for (auto it = ring.begin(); it != ring.end(); ++it) {
        if (it + 1 == ring.end() && *it == *ring.begin())
            break;
        path.emplace_back(it->x(), it->y());
    }
    if (ClipperLib::Orientation(path) != outer)
        ClipperLib::ReversePath(path);
    return path;
}

inline ClipperLib::Paths clipperPathsOf(const core::PolygonSet& set) {
    ClipperLib::Paths paths;
    for (const auto& p : set) {
        paths.push_back(clipperPathOf(p, true));
        for (auto h = p.begin_holes(); h != p.end_holes(); ++h)
            paths.push_back(clipperPathOf(*h, false));
    }
    return paths;
}

} // namespace gnrtest
