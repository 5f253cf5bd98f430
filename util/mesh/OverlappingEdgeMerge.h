#pragma once

// Merging faces along overlapping edges (T-junctions).
#include "util/Mesh.h"

#include <cstdint>
#include <vector>

namespace util::mesh {

// Within each group of faces, splices a face into another whose edge it runs along in the
// opposite direction (a T-junction: the overlap longer than the tolerance at both ends, edges
// not longer than it ignored, an edge off the line by more than it only when the two run
// within angleLimit radians of opposite). A hole and a face that is none never merge; a merge
// that makes a face visit a vertex twice is undone. The scan of a group restarts after every
// merge. Holes of merged-away faces move to the faces that absorbed them; the mesh is tidied
// as after a merge. Returns the number of merges (util/mesh/OverlappingEdgeMerge.cpp).
std::uint64_t mergeFacesAlongOverlappingEdges(Mesh& mesh, const std::vector<std::vector<std::uint32_t>>& groups,
                                              float tolerance, float angleLimit);

} // namespace util::mesh
