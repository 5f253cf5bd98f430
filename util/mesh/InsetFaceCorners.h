#pragma once

// A whole-mesh derivation: every face's corners moved inward, owned by the caller.
#include "util/Mesh.h"

#include <memory>

namespace util::mesh {

// A copy with one vertex per corner, each moved inward along its corner's bisector by amount
// times the largest absolute coordinate of the bounding box; face normals not recomputed.
std::unique_ptr<Mesh> insetFaceCorners(const Mesh& mesh, double amount);

} // namespace util::mesh
