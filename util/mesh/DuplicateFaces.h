#pragma once

// Faces that run through the same vertex cycle as an earlier face.
#include "util/Mesh.h"

#include <cstddef>
#include <vector>

namespace util::mesh {

// Removes faces running through the same vertex cycle as an earlier face, holes never
// compared and removed with their outer face. Mode 0: pairs of opposite winding, both go;
// mode 2: either winding, the later one goes; any other mode finds nothing. With
// compareAttributes the corners must also match in material and UVs. Returns the count.
std::size_t removeDuplicateFaces(Mesh& mesh, int mode, bool compareAttributes, std::vector<bool>* selection);

} // namespace util::mesh
