#pragma once

// Degenerate corner clean-up, each pass returning what it removed.
#include "util/Mesh.h"

#include <cstddef>

namespace util::mesh {

// Merges consecutive corners of each face closer than the length (edges shorter than it are
// removed from an edge mesh); a mesh with points is left alone.
std::size_t collapseShortEdgesPerFace(Mesh& mesh, float length);
// Removes corners whose angle between the edges is below the angle in degrees; a triangle
// with such a corner goes whole and counts 3.
std::size_t removeSharpCorners(Mesh& mesh, float angleDegrees);
// Removes spike tips (corners whose edges fold back within the angle, clamped to 59 degrees;
// a negative angle does nothing), inserting the shorter edge's end into each neighbour along
// the longer edge so no T-junction opens.
std::size_t removeSpikes(Mesh& mesh, float angleDegrees);

} // namespace util::mesh
