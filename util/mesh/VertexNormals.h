#pragma once

// Vertex normals from face normals.
#include "util/Mesh.h"

#include <cstdint>
#include <vector>

namespace util {

class BatchThreads;

namespace mesh {

// Vertex normals from face normals; hole faces count with their normal
// negated. clearNormals empties the normals and the faces' normal indices; softenNormals
// gives each corner the sum of the normals of the faces around its vertex within the crease
// angle (degrees; 180 and above: one average per vertex, 0 and below: clearNormals);
// fillMissingNormals gives flat normals to the faces, points and edges without any.
void clearNormals(Mesh& mesh);
void softenNormals(Mesh& mesh, double creaseAngle);
void fillMissingNormals(Mesh& mesh);
// The same, the faces' part on up to `threads` of the batch threads (all on the calling
// thread without a batch): the same normals in the same order.
void fillMissingNormals(Mesh& mesh, BatchThreads* batch, unsigned threads);
// Per vertex, the primitives (points, else edges, else faces) using it, in order; holes of
// the map and vertices outside the selection are skipped.
void getVertexPrimitives(const Mesh& mesh, std::vector<std::vector<std::int32_t>>& out, const Mesh::HoleMap* holeMap,
                         const std::vector<bool>* selection);
// Per vertex, the normalised sum of the normals of its primitives (holes negated); (0, 1, 0)
// for an unused vertex, a single primitive's normal unchanged.
void averageFaceNormals(const Mesh& mesh, const Mesh::HoleMap& holeMap,
                        const std::vector<std::vector<std::int32_t>>& vertexPrimitives, std::vector<Vector3f>& out);

} // namespace mesh

} // namespace util
