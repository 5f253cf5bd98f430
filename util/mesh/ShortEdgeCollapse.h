#pragma once

// Collapse of short edges by quadric error.
#include "util/Mesh.h"

#include <cstddef>

namespace util::mesh {

// Collapses edges not longer than the length, shortest first, onto the end vertex of lower
// quadric error. A negative length does nothing. Returns the count.
std::size_t collapseShortEdges(Mesh& mesh, float length);

} // namespace util::mesh
