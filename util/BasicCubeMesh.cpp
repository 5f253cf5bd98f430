#include "util/BasicCubeMesh.h"

namespace util {

const std::vector<Vector3f>& BasicCubeMesh::unitCubeVertices() {
    static const std::vector<Vector3f> vertices = {
        {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
    };
    return vertices;
}

const std::vector<Mesh::Polygon>& BasicCubeMesh::unitCubeFaces() {
    static const std::vector<Polygon> faces = {
        Polygon({0, 1, 2, 3}), Polygon({7, 6, 5, 4}), Polygon({3, 2, 6, 7}),
        Polygon({2, 1, 5, 6}), Polygon({1, 0, 4, 5}), Polygon({0, 3, 7, 4}),
    };
    return faces;
}

namespace {
// Built at load, so that worker threads only ever read the tables.
[[maybe_unused]] const bool tablesBuilt = (BasicCubeMesh::unitCubeVertices(), BasicCubeMesh::unitCubeFaces(), true);
} // namespace

BasicCubeMesh::BasicCubeMesh() : Mesh("basicCubeMesh", unitCubeVertices(), unitCubeFaces()) {}

void BasicCubeMesh::setTransform(const Matrixf& m) {
    const auto& unit = unitCubeVertices();
    for (std::size_t i = 0; i < vertices.size() && i < unit.size(); ++i)
        Matrixf::transformPoint(m, unit[i], vertices[i]);
    resetCache();
}

} // namespace util
