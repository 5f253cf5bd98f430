#pragma once

// Shared vertex indices: one vertex per distinct combination of vertex, normal and UV indices.
#include "util/Mesh.h"

namespace util {
class BatchThreads;
}

namespace util::mesh {

// Every distinct combination of vertex, normal (when included and the mesh has normals) and
// first-set UV index (when included and the set has coordinates) becomes one new vertex,
// numbered in order of first use over faces, edges and points; the corners' included index
// lists then equal their vertex lists. A missing index gives a zero normal or coordinate. A large
// mesh is done on `threads` of the batch threads (may be null), with the same result.
void unifyIndices(Mesh& mesh, bool includeNormals, bool includeFirstUVSet, BatchThreads* batch = nullptr,
                  unsigned threads = 1);
// The same over the normals and every UV set that has coordinates.
void unifyAllIndices(Mesh& mesh);

} // namespace util::mesh
