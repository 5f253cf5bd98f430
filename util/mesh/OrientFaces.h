#pragma once

// Orientation of the connected components of a mesh.
#include "util/Mesh.h"

namespace util::mesh {

// Makes the windings of each connected component (faces joined by sides used by exactly two
// faces, and by the hole table) agree and turns the component to face away from a point one
// unit below it, measured on the vertices carried by m. Vertex normals are removed.
void orientFaces(Mesh& mesh, const Matrixf& m);

} // namespace util::mesh
