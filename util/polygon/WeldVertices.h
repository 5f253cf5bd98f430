#pragma once

#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstddef>
#include <vector>

namespace util {

// Welds the vertices that lie within 8e-4 of an earlier vertex (util::findDuplicatePoints from
// index 0) and renumbers the faces: repeated consecutive corners are dropped and a face left
// with fewer than three distinct corners is emptied. The vertex list is compacted in order.
// Returns the number of vertices removed. A NaN vertex in a list of 1000 or more raises the
// octree search's util::RuntimeErrorST before anything changes.
std::size_t weldVertices(std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces);

} // namespace util
