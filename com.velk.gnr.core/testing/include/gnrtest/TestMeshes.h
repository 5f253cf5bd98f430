#pragma once

#include "util/Mesh.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace gnrtest {

// A mesh named "m" of the positions and faces (vertex index lists) with the hole list, its face
// normals computed.
inline std::unique_ptr<util::Mesh> meshOf(const std::vector<util::Vector3f>& v,
                                          const std::vector<std::vector<std::uint32_t>>& faces,
                                          const std::vector<std::uint32_t>& holes = {}) {
    std::vector<util::Mesh::Polygon> polygons;
    for (const std::vector<std::uint32_t>& f : faces)
        polygons.emplace_back(f);
    auto m = std::make_unique<util::Mesh>("m", v, polygons, holes);
    m->updateFaceNormals();
    return m;
}

// A smooth height field of n x n unit cells, each split into two triangles, with shared vertices
// and face normals: the decimation benchmark's mesh.
inline util::Mesh heightField(std::uint32_t n) {
    std::vector<util::Vector3f> v;
    v.reserve(std::size_t(n + 1) * (n + 1));
    for (std::uint32_t y = 0; y <= n; ++y)
        for (std::uint32_t x = 0; x <= n; ++x)
            v.push_back({float(x), float(y), 3.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f)});
    std::vector<util::Mesh::Polygon> faces;
    faces.reserve(std::size_t(n) * n * 2);
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t a = y * (n + 1) + x;
            faces.push_back(util::Mesh::Polygon({a, a + 1, a + n + 2}));
            faces.push_back(util::Mesh::Polygon({a, a + n + 2, a + n + 1}));
        }
    util::Mesh m("field", v, faces);
    m.updateFaceNormals();
    return m;
}

} // namespace gnrtest
