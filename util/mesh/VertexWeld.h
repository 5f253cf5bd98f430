#pragma once

// Vertex welding.
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {

namespace mesh {

// Vertex welding: welds vertices within the tolerance. Vertices from first
// on may be merged away, those from candidateStart on may absorb them; below candidateStart
// nothing is touched. Guards (util/mesh/MergeGuards.h) keep faces from pinching, holes from
// welding to their outer face and (above 0.15) faces from flipping; the face clean-up
// follows. Returns the vertices removed.
std::size_t mergeVertices(Mesh& mesh, float tolerance, std::uint32_t first = 0, std::uint32_t candidateStart = 0,
                          bool keepFaces = false, std::vector<std::uint32_t>* removedFaces = nullptr,
                          bool holeMode = false, std::vector<bool>* marks = nullptr);

} // namespace mesh

} // namespace util
