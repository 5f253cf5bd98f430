/*
 * Turns short hand-written rings into the inputs the skeleton tests need, either CGAL points or a
 * util::Mesh with a hole table. A ring does not repeat its first point at the end, and its order
 * carries the orientation: square() runs counter-clockwise for a positive side, reversed() flips a
 * ring for use as a hole, and the area helpers give positive values for counter-clockwise rings.
 */
#pragma once

#include "util/Mesh.h"
#include "util/cgal/CgalSkeleton.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace cgaltest {

using Ring = std::vector<std::array<float, 2>>;

// A mesh whose face 0 is the outer ring and faces 1.. are the holes, at height z.
inline util::Mesh ringsMesh(const Ring& outer, const std::vector<Ring>& holes = {}, float z = 0) {
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    std::vector<std::uint32_t> table;
    auto add = [&](const Ring& r) {
        util::Mesh::Polygon f;
        for (const auto& p : r) {
            f.indices.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back({p[0], p[1], z});
        }
        faces.push_back(f);
    };
    add(outer);
    // The table stays empty without holes. With two holes it reads 0, 1, 2, HOLE_GROUP_END: the
    // outer face, its holes, then the terminator.
    if (!holes.empty()) {
        table.push_back(0);
        for (const Ring& h : holes) {
            table.push_back(static_cast<std::uint32_t>(faces.size()));
            add(h);
        }
        table.push_back(util::HOLE_GROUP_END);
    }
    util::Mesh mesh("m", vertices, faces, table);
    return mesh;
}

inline Ring square(float x0, float y0, float side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

inline Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

// Signed area of a face in the x-y plane.
inline double faceArea(const util::Mesh& m, std::size_t f) {
    const auto& idx = m.faces[f].indices;
    double s = 0;
    // Starting prev at the last index brings in the closing edge. For an empty face that index
    // wraps around, but the loop body never runs.
    for (std::size_t k = 0, prev = idx.size() - 1; k < idx.size(); prev = k++) {
        const auto& a = m.vertices[idx[prev]];
        const auto& b = m.vertices[idx[k]];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return s / 2;
}

inline double ringArea(const Ring& r) {
    double s = 0;
    for (std::size_t k = 0, prev = r.size() - 1; k < r.size(); prev = k++)
        s += static_cast<double>(r[prev][0]) * r[k][1] - static_cast<double>(r[k][0]) * r[prev][1];
    return s / 2;
}

// Widening float to double is exact, so tests may compare coordinates with EXPECT_EQ.
inline std::vector<cgal::Point> points(const Ring& r) {
    std::vector<cgal::Point> p;
    for (const auto& q : r)
        p.emplace_back(static_cast<double>(q[0]), static_cast<double>(q[1]));
    return p;
}

} // namespace cgaltest
