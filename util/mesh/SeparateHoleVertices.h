#pragma once

// Hole loops given vertices of their own where they touch other faces.
#include "util/Mesh.h"

#include <vector>

namespace util::mesh {

// Gives hole loops their own vertices, nudged 0.0016 into the face, where they touch faces
// they do not belong to.
void separateHoleVertices(Mesh& mesh, std::vector<bool>* selection);

} // namespace util::mesh
