/*
 * Keeps the unit cube's corners and faces in two static tables shared by all cubes, and places a
 * cube by recomputing its vertices from them. Each placement starts from the unit corners, not
 * from the current vertices, so calls do not accumulate: the last setTransform or setBox wins.
 */
#include "util/BasicCubeMesh.h"

#include "util/UnitCube.h"

namespace util {

const std::vector<Vector3f>& BasicCubeMesh::unitCubeVertices() {
    static const std::vector<Vector3f> vertices = [] {
        std::vector<Vector3f> v;
        for (const auto& corner : UNIT_CUBE_VERTICES)
            v.push_back(Vector3f{corner[0], corner[1], corner[2]});
        return v;
    }();
    return vertices;
}

const std::vector<Mesh::Polygon>& BasicCubeMesh::unitCubeFaces() {
    static const std::vector<Polygon> faces = [] {
        std::vector<Polygon> f;
        for (const auto& quad : UNIT_CUBE_FACES)
            f.emplace_back(std::vector<std::uint32_t>(quad.begin(), quad.end()));
        return f;
    }();
    return faces;
}

namespace {
// Built at load, so that worker threads only ever read the tables.
[[maybe_unused]] const bool tablesBuilt = (BasicCubeMesh::unitCubeVertices(), BasicCubeMesh::unitCubeFaces(), true);
} // namespace

BasicCubeMesh::BasicCubeMesh() : Mesh(std::string(BASIC_CUBE_MESH_NAME), unitCubeVertices(), unitCubeFaces()) {}

void BasicCubeMesh::setTransform(const Matrixf& m) {
    const auto& unit = unitCubeVertices();
    // Stops at the shorter list, so vertices beyond the unit corners stay as they are.
    for (std::size_t i = 0; i < vertices.size() && i < unit.size(); ++i)
        Matrixf::transformPoint(m, unit[i], vertices[i]);
    resetCache();
}

void BasicCubeMesh::setBox(const Vector3f& minCorner, const Vector3f& size) {
    const auto& unit = unitCubeVertices();
    // Per axis, with size 4 and minimum 2, unit coordinate 0 lands on 2 and 1 on 6.
    for (std::size_t i = 0; i < vertices.size() && i < unit.size(); ++i)
        vertices[i] = Vector3f{unit[i].x * size.x + minCorner.x, unit[i].y * size.y + minCorner.y,
                               unit[i].z * size.z + minCorner.z};
    resetCache();
}

} // namespace util
