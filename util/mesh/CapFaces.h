#pragma once

// Cap faces over the edges of a cut.
#include "util/Mesh.h"

#include <list>
#include <vector>

namespace util {

namespace mesh {

// Cap faces: reversed edges of the listed faces whose ends are both flagged;
// the same for the edges of this mesh lying in the plane of another mesh's face.
void collectFlaggedEdges(const Mesh& mesh, const std::vector<std::uint32_t>& faceList, const std::vector<bool>& flags,
                         std::list<DirectedEdge>& out);
void collectEdgesInFacePlane(const Mesh& mesh, const Mesh& other, std::size_t face, std::list<DirectedEdge>& out,
                             float tolerance);
// The edges (a, b) of the faces, in face order and not reversed, whose two ends lie within the
// tolerance of the plane through the point with the normal.
void collectEdgesInPlane(const Mesh& mesh, const Vector3f& normal, const Vector3f& point,
                         std::vector<DirectedEdge>& out, float tolerance);
// Chains the edges into loops and appends a face per loop; nested caps of opposite facing
// become holes.
void addCapFaces(Mesh& mesh, std::list<DirectedEdge>& edges);

} // namespace mesh

} // namespace util
