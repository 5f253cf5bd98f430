#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <map>
#include <vector>

namespace util {

// Hole loops per face, keyed by face index (ascending).
using FaceLoopMap = std::map<std::uint32_t, std::vector<std::uint32_t>>;

// Appends value to key's list, creating the list.
void appendToIndexMap(FaceLoopMap& map, std::uint32_t key, std::uint32_t value);
// The flat hole-table form: per key in ascending order the key, its list and HOLE_GROUP_END. The
// out list is cleared first.
void flattenFaceLoops(const FaceLoopMap& map, std::vector<std::uint32_t>& out);

// Appends the face to out when the replacement map has no entry for it, else, in order, the
// expansion of every face that took its place.
void expandReplacedFace(const FaceLoopMap& replacements, std::uint32_t face, std::vector<std::uint32_t>& out);

// The hole table after faces were replaced by others (replacement map: a face to the faces that
// took its place, through any number of levels): each outer face's holes go, expanded, to every
// face that replaced it; when it was replaced by more than one face, a hole goes only to the faces
// it lies inside. Holes listed twice for one face are written once.
void rebuildHoleTableAfterMerges(const FaceLoopMap& replacements, const std::vector<std::uint32_t>& oldTable,
                                 const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                                 std::vector<std::uint32_t>& out);

// Angle in degrees at b between the directions to a and c (a zero-length direction counts as
// (0, 1, 0)).
float vertexAngle(const std::vector<Vector3f>& vertices, std::uint32_t a, std::uint32_t b, std::uint32_t c);

// Moves the vertex at position k of the face by 0.0016 into the face along the corner's bisector
// and recomputes the face normal; false for a degenerate face.
bool nudgePolygonVertex(std::vector<Vector3f>& vertices, Mesh::Polygon& face, std::size_t k);

// Sorts the list (taken over) and answers whether no index occurs twice; true when empty.
bool hasDistinctIndices(std::span<const std::uint32_t> indices);

// Removes the faces without vertex indices; the others keep their order.
void removeEmptyPolygons(std::vector<Mesh::Polygon>& faces);

// Face 1 as spliceSharedRun would leave it, joined with face 2 across the run; both faces stay.
Mesh::Polygon splicedSharedRun(const Mesh::Polygon& face1, const Mesh::Polygon& face2,
                               const Mesh::Polygon::SharedRun& run);

// Joins face 2 into face 1 across the run of shared corners through vertex (visited in opposite
// directions): face 1 becomes the union with its normal recomputed, face 2 is emptied; two faces
// of the same loop are both emptied. Nothing changes without a shared edge.
void mergeFacesWithSharedEdge(const std::vector<Vector3f>& vertices, Mesh::Polygon& face1, Mesh::Polygon& face2,
                              std::uint32_t vertex);

// Splits a face whose loop visits a vertex twice into its outer loop (the face, wound as before)
// and hole loops (appended to holes, each hole's own holes before it), or empties it when no loop
// of three corners remains. With removeSpikes a corner where the loop touches itself at less than
// 0.5 degrees is removed instead of split. Always true.
bool extractAndRemoveHoles(const std::vector<Vector3f>& vertices, Mesh::Polygon& face,
                           std::vector<Mesh::Polygon>& holes, bool removeSpikes);

} // namespace util
