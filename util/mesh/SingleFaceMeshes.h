#pragma once

// Single-face meshes, owned by the caller.
#include "util/Mesh.h"

#include <cstddef>
#include <memory>

namespace util::mesh {

// The face alone with its own copy of every corner's vertex, normal and UVs, the face's
// material, no holes.
std::unique_ptr<Mesh> extractFaceWithoutHoles(const Mesh& mesh, std::size_t face);
// The same, its vertices then transformed by the matrix.
std::unique_ptr<Mesh> extractFaceOutline(const Mesh& mesh, std::size_t face, const Matrixf& m);
// The face and its holes (hole table 0, 1, ..., k, -1) the same way; null for a hole face.
std::unique_ptr<Mesh> extractFace(const Mesh& mesh, const Mesh::HoleMap& holeMap, std::size_t face);
// The closed prism between the face moved by first * direction and by second * direction:
// both caps wound like the face, then one quad per edge. No normals, UVs or material.
std::unique_ptr<Mesh> extrudeFaceToPrism(const Mesh& mesh, std::size_t face, const Vector3f& direction, float first,
                                         float second);

} // namespace util::mesh
