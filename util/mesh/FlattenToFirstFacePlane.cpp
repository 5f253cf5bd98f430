/*
 * Projects every vertex along the normal of face 0 onto one plane: the vertices are turned into a
 * frame where that normal is y, their y is replaced by the mean height, and the transposed
 * rotation turns them back.
 */
#include "util/mesh/FlattenToFirstFacePlane.h"

#include "util/FaceFrames.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <stdexcept>

namespace util {

namespace mesh {

std::unique_ptr<Mesh> flattenToFirstFacePlane(const Mesh& mesh) {
    const auto& name = mesh.name;
    const auto& vertices = mesh.vertices;
    const auto& normals = mesh.normals;
    const auto& uvSets = mesh.uvSets;
    const auto& faces = mesh.faces;
    const auto& material = mesh.material;
    const auto& holes = mesh.holes;
    if (faces.empty())
        throw std::invalid_argument("flattenToFirstFacePlane: the mesh has no faces.");
    Matrixf r;
    Matrixf::multiply(r, rotationMinus90AboutX(), getFaceTrafo(mesh, 0));

    std::vector<Vector3f> rotated(vertices.size());
    // Summed in double, so that many float heights add up with little rounding.
    double sum = 0.0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Matrixf::transformPoint(r, vertices[i], rotated[i]);
        sum += rotated[i].y;
    }
    // Heights 1, 2 and 6 give h = 3; without vertices h is 0 instead of 0 / 0.
    const float h = vertices.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(vertices.size()));

    // The transpose undoes the rotation, so every vertex moves along the face normal only.
    Matrixf back = Matrixf::identity();
    // Element 1 of r (row 0, col 1) lands in element 4 of back.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            back.m[4 * col + row] = r.m[4 * row + col];
    }
    auto out = std::make_unique<Mesh>(name, material);
    out->vertices.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        Matrixf::transformPoint(back, Vector3f{rotated[i].x, h, rotated[i].z}, out->vertices[i]);
    out->normals = normals;
    out->uvSets = uvSets;
    out->faces = faces;
    out->holes = holes;
    // The copied faces still carry the normals they had before the move, so this has to follow the
    // new vertices.
    mesh::updateFaceNormals(*out);
    return out;
}

} // namespace mesh

} // namespace util
