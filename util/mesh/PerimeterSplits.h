#pragma once

// Splitting a run of a face's perimeter at given arc lengths.
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util::mesh {

// Inserts a corner into the face at every split position (arc length along the run of
// consecutive corners starting at run[0]; runEnds[k] is the arc length at the end of the edge
// leaving run[k]) and lists, per segment between splits, the positions of its corners in the
// new face (util/mesh/PerimeterSplits.cpp). Splits within 8e-4 of a corner add none. The face
// keeps its first corner. std::out_of_range "perimeter run corner out of range" for a run
// entry not below the corner count, std::invalid_argument when runEnds is shorter than the
// run; the face is unchanged then.
void insertPerimeterSplits(Mesh& mesh, std::size_t face, const std::vector<std::uint32_t>& run,
                           const std::vector<float>& runEnds, const std::vector<float>& splits,
                           std::vector<std::vector<std::uint32_t>>& segments);

} // namespace util::mesh
