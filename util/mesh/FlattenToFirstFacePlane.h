#pragma once

// A whole-mesh derivation: the mesh flattened onto the plane of its first face, owned by the caller.
#include "util/Mesh.h"

#include <memory>

namespace util::mesh {

// A copy moved onto the plane of face 0 (normal of face 0, at the mean height of all
// vertices along it); name, normals, UVs, faces, material and holes copied, face normals
// recomputed. std::invalid_argument for a mesh without faces.
std::unique_ptr<Mesh> flattenToFirstFacePlane(const Mesh& mesh);

} // namespace util::mesh
