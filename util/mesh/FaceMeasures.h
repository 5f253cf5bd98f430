#pragma once

// Face measures for scope fitting.
#include "util/Mesh.h"

#include <cstdint>

namespace util {

namespace mesh {

// --- face measures for scope fitting edge k of a face runs from
// corner k to corner k + 1 (cyclically), positions are carried by m ---
// The face's rectangle in the frame whose x axis runs along edge e (while that edge is
// shorter than 8e-4 the next one, at most n - 1 times) and whose y axis is the mapped face
// normal crossed with it; holes are not looked at. Returns the maximum corner.
Vector3f getEdgeAlignedFaceRect(const Mesh& mesh, std::uint32_t face, const Matrixf& m, std::uint32_t edge,
                                Vector3f& xAxis, Vector3f& yAxis, float& width, float& height, Vector3f& minCorner,
                                Vector3f& maxCorner);
// The spread of the face's corners and its holes' corners along d: the extent and the
// offset of the minimum from the first corner. The face must have corners.
void getFaceExtent(const Mesh& mesh, std::uint32_t face, const Matrixf& m, const Vector3f& d, float& offset,
                   float& extent);
// The lowest face in y among those with the most horizontal normals; 0 without faces.
std::uint32_t findBottomFace(const Mesh& mesh);
// The longest edge of the face lying on its lowest level, else the edge touching that level
// whose upper end is lowest; a face without corners leaves edge as it was.
void findBottomEdge(const Mesh& mesh, std::uint32_t face, std::uint32_t& edge);
// Over all faces, the flattest edge at the lowest vertex level, preferring horizontal faces
// and then long edges; ties go to the lowest face and edge index. 0, 0 when none qualifies.
void findLowestEdge(const Mesh& mesh, std::uint32_t& face, std::uint32_t& edge);
// Wraps a face index over the faces that are no holes and an edge index over that face's
// edges, holes' edges included (a hole edge makes its hole the face and negates upAxis).
// False, with nothing written, when a wrap would be modulo 0.
bool resolveFaceEdgeIndex(const Mesh& mesh, std::int32_t& upAxis, std::int32_t& face, std::int32_t& edge);
// The step of resolveFaceEdgeIndex for meshes with holes: the outer face numbered faceRank
// and the face (itself or one of its holes) and local edge of its edge index.
bool resolveHoleEdge(const Mesh& mesh, const Mesh::HoleMap& holeMap, std::int32_t faceRank, std::int32_t& face,
                     std::int32_t& edge);

} // namespace mesh

} // namespace util
