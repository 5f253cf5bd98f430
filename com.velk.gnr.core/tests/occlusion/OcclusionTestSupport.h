#pragma once

// Meshes and matrices for the occluder tests: boxes as six outward quads, open quads, their
// triangle meshes and translations.
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"
#include "util/UnitCube.h"

#include <array>
#include <memory>
#include <vector>

namespace occltest {

using Box3 = std::array<double, 6>; // min x, y, z, max x, y, z

inline std::unique_ptr<util::Mesh> boxMesh(const Box3& b) {
    std::vector<util::Vector3f> v;
    for (const auto& c : util::UNIT_CUBE_VERTICES)
        v.push_back({float(c[0] == 0 ? b[0] : b[3]), float(c[1] == 0 ? b[1] : b[4]), float(c[2] == 0 ? b[2] : b[5])});
    std::vector<util::Mesh::Polygon> faces;
    for (const auto& f : util::UNIT_CUBE_FACES)
        faces.emplace_back(std::vector<std::uint32_t>(f.begin(), f.end()));
    return std::make_unique<util::Mesh>("box", v, faces);
}

// The quad (x0, y, z0) to (x1, y, z1), facing +y.
inline std::unique_ptr<util::Mesh> quadMesh(float x0, float z0, float x1, float z1, float y = 0.0f) {
    const std::vector<util::Vector3f> v = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
    return std::make_unique<util::Mesh>("quad", v, std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 1, 2, 3})});
}

inline std::shared_ptr<util::TriangleMesh> triangles(const util::Mesh& mesh) {
    std::vector<float> v;
    for (const auto& p : mesh.vertices)
        v.insert(v.end(), {p.x, p.y, p.z});
    util::Triangulator t;
    return t.triangulateFace(mesh, std::move(v), 0);
}

inline std::shared_ptr<util::TriangleMesh> flatMesh(std::vector<float> vertices, std::vector<std::uint32_t> indices) {
    return std::make_shared<util::TriangleMesh>(std::move(vertices), std::nullopt, util::TriangleMesh::UVLists{},
                                                std::move(indices), std::nullopt);
}

inline util::Matrixf translation(float x, float y, float z) {
    util::Matrixf m = util::Matrixf::identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// The scope matrix of a box: the unit cube onto it.
inline util::Matrixf boxScope(const Box3& b) {
    util::Matrixf m = util::Matrixf::identity();
    for (int a = 0; a < 3; ++a) {
        m.m[5 * a] = float(b[3 + a] - b[a]);
        m.m[12 + a] = float(b[a]);
    }
    return m;
}

} // namespace occltest
