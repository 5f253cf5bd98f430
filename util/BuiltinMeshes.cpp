/*
 * Fills the vertex, UV and face lists of the built-in meshes in their constructors. Both cubes
 * share buildCube and differ only in the textured flag, while the point mesh writes its single
 * vertex and point itself.
 */
#include "util/BuiltinMeshes.h"

#include "util/UnitCube.h"

#include <utility>

namespace util {

namespace {

// Outward normals of the unit cube's faces, in face order.
constexpr float CUBE_FACE_NORMALS[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};

// Expects an empty mesh: the face corners index UNIT_CUBE_VERTICES directly, so vertices already
// present would shift them.
void buildCube(Mesh& mesh, bool textured) {
    for (const auto& v : UNIT_CUBE_VERTICES)
        mesh.vertices.push_back(Vector3f{v[0], v[1], v[2]});
    if (textured)
        mesh.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // f also picks the normal, so CUBE_FACE_NORMALS must follow the order of UNIT_CUBE_FACES.
    for (std::size_t f = 0; f < UNIT_CUBE_FACES.size(); ++f) {
        std::vector<std::uint32_t> corners;
        for (std::int32_t c : UNIT_CUBE_FACES[f])
            corners.push_back(static_cast<std::uint32_t>(c));
        Mesh::Polygon face(corners,
                           Vector3f{CUBE_FACE_NORMALS[f][0], CUBE_FACE_NORMALS[f][1], CUBE_FACE_NORMALS[f][2]});
        if (textured)
            face.uvIndices[0] = {0, 1, 2, 3};
        mesh.faces.push_back(std::move(face));
    }
}

} // namespace

CubeMesh::CubeMesh(std::string name) : Mesh(std::move(name)) {
    buildCube(*this, true);
}

CubeMeshNoTex::CubeMeshNoTex(std::string name) : Mesh(std::move(name)) {
    buildCube(*this, false);
}

PointMesh::PointMesh(std::string name) : Mesh(std::move(name)) {
    vertices.push_back(Vector3f{0, 0, 0});
    // The point refers to vertex 0, pushed just above.
    points.emplace_back(std::vector<std::uint32_t>{0}, Vector3f{0, 1, 0});
}

} // namespace util
