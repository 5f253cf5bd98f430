#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>

namespace util {

using EdgeLoop = std::list<DirectedEdge>;
using FaceContainment = std::map<std::uint32_t, std::set<std::uint32_t>>;

// Chains the edges (moved, never copied) into closed loops of more than two edges; edges that
// close no such loop are dropped. A list of two edges or fewer yields nothing.
void extractEdgeLoops(std::list<DirectedEdge>& edges, std::vector<EdgeLoop>& loops);
// For the faces from `first` on: which face lies cleanly inside which (no corner outside, no
// corners closer than 8e-4, no crossing edges).
void buildFaceContainment(const std::vector<Mesh::Polygon>& faces, std::uint32_t first,
                          const std::vector<Vector3f>& vertices, FaceContainment& out);
// The faces that contain others, most contained first, then by face index.
void sortByContainedCount(const FaceContainment& containment, std::vector<std::uint32_t>& out);
// Records faces from `first` on that lie inside an oppositely facing one as its holes.
void addNestedHoles(const std::vector<Mesh::Polygon>& faces, std::uint32_t first, const std::vector<Vector3f>& vertices,
                    std::vector<std::uint32_t>& holeTable);

} // namespace util
