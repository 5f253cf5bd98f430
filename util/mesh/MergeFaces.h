#pragma once

#include "util/Mesh.h"
#include "util/MeshEdges.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace util {

// Face merging's working state: a merged-away face -> the face it went into.
using MergeRedirectMap = std::unordered_map<std::uint32_t, std::uint32_t>;

// Follows the redirects while the face is empty; the face reached, or none when it is empty.
std::optional<std::uint32_t> resolveMergedFace(const std::vector<Mesh::Polygon>& faces,
                                               const MergeRedirectMap& redirect, std::uint32_t face);

// The two faces of an edge that may merge: the only two faces (unless both are holes of different
// outer faces), or of more, exactly two holes of one outer face.
std::optional<std::pair<std::uint32_t, std::uint32_t>> getEdgeFacePair(const std::vector<Mesh::Polygon>& faces,
                                                                       const MeshEdges::Edge& edge,
                                                                       const Mesh::HoleMap& holeMap,
                                                                       const MergeRedirectMap& redirect);

// Two holes always pass; else a negative tolerance fails, and a hole stands for its outer face:
// the angle between the normals (radians, written to angle) must be below the tolerance.
bool facesWithinMergeAngle(const std::vector<Mesh::Polygon>& faces, const MergeRedirectMap& redirect,
                           const Mesh::HoleMap& holeMap, std::uint32_t p, std::uint32_t r, float toleranceRadians,
                           float& angle);

// (angle, edge index) of the candidate edges, equal angles in insertion order.
using MergeEdgeAngles = std::multimap<float, std::uint32_t>;

// The candidate edges of one pass: below 180 degrees the edges whose pair passes the angle test
// (and, compared, has equal corner attributes at both ends), ordered by orderMergeEdges; else
// every edge with a pair, in index order.
std::vector<std::uint32_t> collectMergeEdges(const Mesh& mesh, const MeshEdges& edges, const Mesh::HoleMap& holeMap,
                                             const MergeRedirectMap& redirect, float toleranceDegrees,
                                             bool compareAttributes);

// Runs of angles within 0.1 degree of the run's smallest, each sorted by edge index.
std::vector<std::uint32_t> orderMergeEdges(const MergeEdgeAngles& angles);

} // namespace util

namespace util::mesh {

// Joins faces across shared edges, flattest edges first: pairs whose normals differ by less
// than the angle, any pair at 180 degrees or more, or with a negative angle only adjacent
// holes of one outer face. Merges that would flip a face are undone; one that makes a face
// visit a vertex twice is undone at first and split into an outer face and holes (with
// removeSpikes passed on) once nothing else merges. Returns the merge measure (0: unchanged).
std::uint64_t mergeFaces(Mesh& mesh, float angleDegrees, bool compareAttributes, bool keepEmptyFaces,
                         std::vector<bool>* selection, bool removeSpikes);

} // namespace util::mesh
