#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace util {

// A mesh of edge primitives along the listed edges of a face (edge e runs from the face's corner
// e to corner e + 1): the source's name, the empty shader's material, no faces or points, only
// the vertices the edges use. Each edge's normal lies in the face plane and points into the face
// ((0, 1, 0) for a degenerate edge). std::out_of_range for an edge beyond the face's corners.
std::unique_ptr<Mesh> makePerimeterEdgeMesh(const Mesh& mesh, std::size_t face,
                                            const std::vector<std::uint32_t>& edges);

} // namespace util
