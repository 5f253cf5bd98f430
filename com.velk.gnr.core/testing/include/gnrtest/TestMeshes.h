#pragma once

#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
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
    util::mesh::updateFaceNormals(*m);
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
    util::mesh::updateFaceNormals(m);
    return m;
}

// A face over the indices with its normal computed.
inline util::Mesh::Polygon faceWithNormal(const std::vector<util::Vector3f>& v, std::vector<std::uint32_t> indices) {
    util::Mesh::Polygon p(std::move(indices));
    util::computePolygonNormal(v, &p.indices, p.normal);
    return p;
}

// A slab of n x n unit cells, each with a square hole through it; the top and bottom face of
// every cell hold the cell's hole faces.
inline util::Mesh holedSlab(int n) {
    std::vector<util::Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    std::vector<std::uint32_t> holes;
    const float h = 0.3f;
    const auto grid = [&](int i, int j, int level) {
        return static_cast<std::uint32_t>(level * (n + 1) * (n + 1) + j * (n + 1) + i);
    };
    for (int level = 0; level < 2; ++level)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                v.push_back({float(i), float(j), level * h});
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const auto b = static_cast<std::uint32_t>(v.size());
            for (int level = 0; level < 2; ++level) {
                v.push_back({i + 0.3f, j + 0.3f, level * h});
                v.push_back({i + 0.7f, j + 0.3f, level * h});
                v.push_back({i + 0.7f, j + 0.7f, level * h});
                v.push_back({i + 0.3f, j + 0.7f, level * h});
            }
            const auto top = static_cast<std::uint32_t>(faces.size());
            faces.push_back(
                faceWithNormal(v, {grid(i, j, 1), grid(i + 1, j, 1), grid(i + 1, j + 1, 1), grid(i, j + 1, 1)}));
            faces.push_back(faceWithNormal(v, {b + 7, b + 6, b + 5, b + 4}));
            faces.push_back(
                faceWithNormal(v, {grid(i, j + 1, 0), grid(i + 1, j + 1, 0), grid(i + 1, j, 0), grid(i, j, 0)}));
            faces.push_back(faceWithNormal(v, {b + 0, b + 1, b + 2, b + 3}));
            holes.insert(holes.end(), {top, top + 1, util::HOLE_GROUP_END, top + 2, top + 3, util::HOLE_GROUP_END});
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint32_t l = (k + 1) % 4;
                faces.push_back(faceWithNormal(v, {b + l, b + k, b + 4 + k, b + 4 + l}));
            }
        }
    }
    for (int k = 0; k < n; ++k) {
        faces.push_back(faceWithNormal(v, {grid(k, 0, 0), grid(k + 1, 0, 0), grid(k + 1, 0, 1), grid(k, 0, 1)}));
        faces.push_back(faceWithNormal(v, {grid(k + 1, n, 0), grid(k, n, 0), grid(k, n, 1), grid(k + 1, n, 1)}));
        faces.push_back(faceWithNormal(v, {grid(0, k + 1, 0), grid(0, k, 0), grid(0, k, 1), grid(0, k + 1, 1)}));
        faces.push_back(faceWithNormal(v, {grid(n, k, 0), grid(n, k + 1, 0), grid(n, k + 1, 1), grid(n, k, 1)}));
    }
    return util::Mesh("slab", v, faces, holes);
}

} // namespace gnrtest
