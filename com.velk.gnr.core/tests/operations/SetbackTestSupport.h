#pragma once

// Faces and measures shared by the setback tests: flat faces in the x-y plane (normal +z, so the
// face frame is the mesh frame), result meshes read back as exact point sets.

#include "operations/PolygonSet.h"

#include "cgaltest/ExactPolygonSet.h"

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace setbacktest {

using Loop = std::vector<std::array<double, 2>>;

// One face (counter-clockwise loop at z = 0) with holes (given counter-clockwise, stored
// reversed), hole table filled.
inline std::unique_ptr<util::Mesh> flatFace(const Loop& outer, const std::vector<Loop>& holes = {}) {
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    const auto ring = [&](const Loop& loop, bool reversed) {
        std::vector<std::uint32_t> indices;
        for (const auto& p : loop) {
            indices.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), 0.0f});
        }
        if (reversed)
            std::reverse(indices.begin() + 1, indices.end());
        faces.emplace_back(indices);
    };
    ring(outer, false);
    std::vector<std::uint32_t> table;
    for (const Loop& h : holes) {
        if (table.empty())
            table.push_back(0);
        table.push_back(static_cast<std::uint32_t>(faces.size()));
        ring(h, true);
    }
    if (!table.empty())
        table.push_back(util::HOLE_GROUP_END);
    auto mesh = std::make_unique<util::Mesh>("lot", vertices, faces, table);
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

inline Loop rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// An L: the 10 x 6 rectangle less its upper right 6 x 3.
inline Loop lShape() {
    return {{0, 0}, {10, 0}, {10, 3}, {4, 3}, {4, 6}, {0, 6}};
}

inline double perimeter(const Loop& loop) {
    double sum = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const auto& a = loop[i];
        const auto& b = loop[(i + 1) % loop.size()];
        sum += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    return sum;
}

// The faces of a mesh in the x-y plane as an exact set: outer faces joined, hole faces cut out.
inline cgaltest::ExactPolygonSet exactOfMesh(const util::Mesh& mesh) {
    const util::Mesh::HoleMap holeMap(mesh.holes);
    std::vector<cgaltest::PolygonWithHoles> polygons;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        if (holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0 || mesh.faces[f].indices.size() < 3)
            continue;
        const auto ringOf = [&](std::size_t face) {
            cgaltest::Ring r;
            for (std::uint32_t v : mesh.faces[face].indices)
                r.push_back({mesh.vertices[v].x, mesh.vertices[v].y});
            return r;
        };
        cgaltest::PolygonWithHoles p{ringOf(f), {}};
        if (const auto* holes = holeMap.getHoles(static_cast<std::uint32_t>(f)))
            for (std::uint32_t h : *holes)
                p.holes.push_back(ringOf(h));
        polygons.push_back(std::move(p));
    }
    return cgaltest::ExactPolygonSet(polygons);
}

inline cgaltest::ExactPolygonSet exactOfLoop(const Loop& loop) {
    return cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{loop, {}}});
}

// A(a) + A(b) - 2 A(a n b): the area of the symmetric difference.
inline double differenceArea(const cgaltest::ExactPolygonSet& a, const cgaltest::ExactPolygonSet& b) {
    cgaltest::ExactPolygonSet both(a);
    both.intersection(b);
    return a.area() + b.area() - 2.0 * both.area();
}

inline double overlapArea(const cgaltest::ExactPolygonSet& a, const cgaltest::ExactPolygonSet& b) {
    cgaltest::ExactPolygonSet both(a);
    both.intersection(b);
    return both.area();
}

// Squared distance of a point to a segment.
inline double segmentDistanceSquared(const util::Vector3f& p, const std::array<double, 2>& a,
                                     const std::array<double, 2>& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a[0]) * dx + (p.y - a[1]) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = a[0] + t * dx - p.x, qy = a[1] + t * dy - p.y;
    return qx * qx + qy * qy;
}

// An axis-parallel lot face in the x-z plane (normal +y) from (x0, z0) to (x1, z1); in scope
// coordinates its edge 0 runs along +x at z1 (the front), then right, back, left.
inline void appendLot(std::vector<util::Vector3f>& v, std::vector<util::Mesh::Polygon>& faces, float x0, float z0,
                      float x1, float z1, bool hole = false) {
    const auto b = static_cast<std::uint32_t>(v.size());
    v.insert(v.end(), {{x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}});
    std::vector<std::uint32_t> ring{b, b + 1, b + 2, b + 3};
    if (hole)
        ring = {b, b + 3, b + 2, b + 1};
    faces.emplace_back(ring);
}

inline std::unique_ptr<util::Mesh> lotMesh(const std::vector<std::array<float, 4>>& lots,
                                           const std::vector<std::array<float, 4>>& holes = {}) {
    std::vector<util::Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    for (const auto& l : lots)
        appendLot(v, faces, l[0], l[1], l[2], l[3]);
    std::vector<std::uint32_t> table;
    if (!holes.empty()) {
        table.push_back(0);
        for (const auto& h : holes) {
            table.push_back(static_cast<std::uint32_t>(faces.size()));
            appendLot(v, faces, h[0], h[1], h[2], h[3], true);
        }
        table.push_back(util::HOLE_GROUP_END);
    }
    auto m = std::make_unique<util::Mesh>("lot", v, faces, table);
    util::mesh::updateFaceNormals(*m);
    return m;
}

} // namespace setbacktest
