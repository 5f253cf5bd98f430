#pragma once

// Face normals from the vertices, and the reversal of every face.
#include "util/Mesh.h"

namespace util {

namespace mesh {

// Face normals from the vertices; edges and points keep theirs. The cache stays.
void updateFaceNormals(Mesh& mesh);
// Reverses every face and negates every vertex normal; edges and points stay.
void reverseNormals(Mesh& mesh);

} // namespace mesh

} // namespace util
