#pragma once

#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {

// Groups of vertices to weld: each sorted ascending, at least two long; the first member is the
// representative that absorbs the others.
using MergeGroups = std::vector<std::vector<std::uint32_t>>;
// Per vertex its group index, or NO_MERGE_GROUP.
inline constexpr std::uint32_t NO_MERGE_GROUP = 0xFFFFFFFFu;

// Brute-force grouping of the vertices within the tolerance of each other (squared distances in
// double, tolerance inclusive). Vertices from first on may be merged away; vertices from the
// candidate start up to first may only absorb, one per group. With marks only marked vertices
// take part.
void findCloseVertexGroups(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                           std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups);
// The same groups in about linear time: on a hashed grid of cells two to four tolerances wide,
// or through a point octree over the vertices from the candidate start when the tolerance is not
// above 0 or not finite or a coordinate is not finite or too large for the grid.
// util::RuntimeErrorST "Merge failed : Vertex (x, y, z) not found in octree." when a vertex
// cannot find itself (a NaN coordinate).
void findCloseVertexGroupsOctree(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                                 std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups);
// The same groups on the grid of findCloseVertexGroupsOctree where it can find them, else by brute
// force (never through the octree, so no vertex fails).
void findCloseVertexGroupsOnGridOrBruteForce(const std::vector<Vector3f>& vertices, float tolerance,
                                             std::uint32_t first, std::uint32_t candidateStart,
                                             const std::vector<bool>* marks, MergeGroups& groups);
// Takes the vertex out of its group; a group of two is dissolved instead.
void removeFromMergeGroup(std::uint32_t vertex, std::vector<std::uint32_t>& group, std::vector<std::uint32_t>& groupOf);

// Maps every point from start on that lies within the tolerance of an earlier point (squared
// distance in double, inclusive): to that point itself when it lies before start, else to the
// new index of the first such point. Kept points are listed and numbered on from start; points
// before start never change. map[i - start] is the new index of point i. Returns the number of
// points removed; with start at or past the end, 0 and the maps untouched. The search for many
// points (useOctreeSearch: equal positions searched once, the rest on a grid, or an octree when a
// coordinate or the tolerance is not finite or the tolerance is negative) gives the same map;
// util::RuntimeErrorST "Merge failed : Vertex (x, y, z) not found in octree." when a point cannot
// find itself there (a NaN coordinate).
std::size_t findDuplicatePoints(const std::vector<Vector3f>& points, std::vector<std::uint32_t>& map,
                                std::vector<std::uint32_t>& kept, float tolerance, std::size_t start);

// Whether the octree search pays off for n points of which those from start on are searched:
// at least 1000 points and more than 99999 or more than 119 searched.
inline bool useOctreeSearch(std::size_t n, std::size_t start) {
    return n >= 1000 && (n > 99999 || n - start > 119);
}
// Whether the grid search pays off over the brute force for fewer points: more than 119 searched.
inline bool useGridSearch(std::size_t n, std::size_t start) {
    return n - start > 119;
}

} // namespace util
