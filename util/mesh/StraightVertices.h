#pragma once

// Mesh-wide removal of vertices on straight runs of edges.
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util::mesh {

// Removes, mesh-wide, the corners of vertices that have exactly two incident edges meeting
// within toleranceDegrees of a straight line, from every face on both sides (a triangle
// that would lose one is emptied and removed). With checkUVs a corner whose UVs are not the
// edge-length interpolation of its neighbours' (within 0.001) stays; with a selection only
// selected vertices are candidates; keepBoundary keeps vertices on edges used by fewer than
// two faces. Returns the number of corners removed; removedFaces, when given, receives the
// indices (before the call, ascending) of the faces removed.
std::size_t removeStraightVertices(Mesh& mesh, float toleranceDegrees, bool checkUVs, std::vector<bool>* selection,
                                   bool keepBoundary, std::vector<std::uint32_t>* removedFaces = nullptr);

} // namespace util::mesh
