#pragma once

// Face clean-up: empty, unused, small and hole faces, and face index lists.
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {

namespace mesh {

// Empties and removes every hole face; the list receives the removed face indices.
void deleteHoles(Mesh& mesh, std::vector<std::uint32_t>* removedFaces = nullptr);
// Removes the faces without vertices, renumbering the hole table (groups of removed heads
// and groups left without holes go) and the face material ranges (empty ones go, equal
// neighbours join, a single one becomes the mesh material); the list is cleared first and
// receives the removed indices in ascending order.
std::size_t removeEmptyFaces(Mesh& mesh, std::vector<std::uint32_t>* removedFaces = nullptr);
// Removes the vertices no face, edge or point uses; a given vertex selection is compacted
// with them.
std::size_t removeUnusedVertices(Mesh& mesh, std::vector<bool>* selection = nullptr);
// Cleans the face index lists after vertices were merged or faces rewritten: removes
// consecutive repeated corners (emptying faces of fewer than three corners), unless
// noSplitting splits faces that visit a vertex twice into their loops, and unless
// skipHoleChecks empties holes that no longer fit their outer face. Unless keepEmptyFaces the
// emptied faces are removed (their old indices go to removedFaces). True when a face was
// changed, a face visited a vertex twice or a hole was emptied.
bool cleanupFaceIndices(Mesh& mesh, bool keepEmptyFaces, bool noSplitting, std::vector<std::uint32_t>* removedFaces,
                        bool skipHoleChecks);
// Empties every face whose area is below the threshold; unless keep, then removes the empty
// faces and the unused vertices. Returns the number of faces emptied.
std::size_t removeFacesBelowArea(Mesh& mesh, float area, bool keep);

// Empties holes whose outer face is empty or which no longer lie inside it (a corner of the
// outer face inside the hole, a hole corner outside the outer face, or crossing edges).
// Returns the count.
std::size_t removeInvalidHoles(std::vector<Mesh::Polygon>& faces, const std::vector<Vector3f>& vertices,
                               const std::vector<std::uint32_t>& holes);

} // namespace mesh

} // namespace util
