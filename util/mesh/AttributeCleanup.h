#pragma once

// Normal and UV clean-up.
#include "util/Mesh.h"

#include <cstddef>

namespace util {

class BatchThreads;

namespace mesh {

// Normal and UV clean-up: the merges map entries from start on
// within the tolerance of an earlier one onto it; entries below start stay.
std::size_t mergeDuplicateNormals(Mesh& mesh, float tolerance, std::size_t start);
std::size_t mergeDuplicateUVs(Mesh& mesh, std::size_t uvSet, float tolerance, std::size_t start);
// Removes the coordinates of the set that no face uses.
std::size_t removeUnusedUVs(Mesh& mesh, std::size_t uvSet);
// The same, a long face list's passes on up to `threads` of the batch threads (all on the
// calling thread without a batch).
std::size_t removeUnusedUVs(Mesh& mesh, std::size_t uvSet, BatchThreads* batch, unsigned threads);
// Removes the normals no face, edge or point uses (all of them without primitives).
std::size_t removeUnusedNormals(Mesh& mesh);
// The same, a long list's passes on up to `threads` of the batch threads (all on the
// calling thread without a batch).
std::size_t removeUnusedNormals(Mesh& mesh, BatchThreads* batch, unsigned threads);
// Empties the vertex normals and every normal index list; resets the cache.
void removeVertexNormals(Mesh& mesh);
// The number of vertex normals shorter (in float) than the length.
std::size_t countShortNormals(const Mesh& mesh, float length);

} // namespace mesh

} // namespace util
