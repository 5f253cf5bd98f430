#pragma once

// Small meshes for the tests of child shapes (this area's and the interpreter's).

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace childtest {

// Axis-parallel squares in the plane y = 0, each given by its corner (x, z) and side, wound
// upwards; holes is the flat hole table.
inline std::unique_ptr<util::Mesh> squares(const std::vector<std::array<float, 3>>& xzSide,
                                           const std::vector<std::uint32_t>& holes = {}) {
    std::vector<util::Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    for (const auto& [x, z, s] : xzSide) {
        const auto b = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{x, 0, z}, {x, 0, z + s}, {x + s, 0, z + s}, {x + s, 0, z}});
        faces.emplace_back(std::vector<std::uint32_t>{b, b + 1, b + 2, b + 3});
    }
    auto m = std::make_unique<util::Mesh>("squares", v, faces);
    m->holes = holes;
    util::mesh::updateFaceNormals(*m);
    return m;
}

// The box between lo and hi as one closed mesh with outward faces.
inline std::unique_ptr<util::Mesh> box(const util::Vector3f& lo, const util::Vector3f& hi) {
    const std::vector<util::Vector3f> v{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    std::vector<util::Mesh::Polygon> faces;
    for (const std::vector<std::uint32_t>& f : std::vector<std::vector<std::uint32_t>>{
             {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {5, 1, 2, 6}, {0, 4, 7, 3}})
        faces.emplace_back(f);
    auto m = std::make_unique<util::Mesh>("box", v, faces);
    util::mesh::updateFaceNormals(*m);
    return m;
}

} // namespace childtest
