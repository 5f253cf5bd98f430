#pragma once

// Components: neighbour faces and a face with its holes in a frame of its own.
#include "util/Mesh.h"

#include <cstdint>
#include <memory>

namespace util::mesh {

// The other face on the edge (a, c) of face f, the first in the edge's face list, through the
// cache's edge table of this mesh; null when the edge has one face or is not in the table.
const Mesh::Polygon* findNeighbourFace(const Mesh& mesh, std::uint32_t face, std::uint32_t a, std::uint32_t c,
                                       MeshEdgesCache& cache);
// Face f and its holes as a new mesh in the frame pivot (a translation and rotation): every
// corner's vertex v becomes R(pivot)^T (sourceFrame v - origin), each corner its own vertex
// and UV coordinates; outer ring face 0, hole k face k + 1, the face's material.
std::unique_ptr<Mesh> extractFaceInFrame(const Mesh& mesh, std::uint32_t face, const Matrixf& pivot,
                                         const Matrixf& sourceFrame, const Vector3f& origin);

} // namespace util::mesh
