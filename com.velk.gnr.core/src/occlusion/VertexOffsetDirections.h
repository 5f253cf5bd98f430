#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace core {

// Per-vertex directions along which a closed occluder mesh is moved outwards or inwards by a
// tolerance: the angle-weighted average of the normals of the triangles around each vertex,
// shared by vertices that coincide. All vectors are flat float triples.

// Unit directions, one per vertex (zero vectors when there is no triangle). Fills the scratch
// face normals (zero for degenerate triangles) and corner angles (three per triangle). True
// when some vertex fell back to the in-plane fallback vector, as both sides of a two-sided sheet
// do.
bool computeVertexOffsetDirections(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices,
                                   std::vector<float>& directions, std::vector<float>& faceNormals,
                                   std::vector<float>& cornerAngles);
// Bends every direction whose cosine to one of its triangles' normals is below 0.05 towards
// those normals, unless that pushes another of its triangles below 0.05. True when a direction
// changed. Only the vertex count is read from the positions.
bool correctVertexOffsetDirections(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices,
                                   const std::vector<float>& faceNormals, const std::vector<float>& cornerAngles,
                                   std::vector<float>& directions);
// Records that vertices a and b coincide: joins the groups that hold either (the later one moves
// into the earlier and stays behind empty), or appends {a, b}.
void joinVertexGroups(std::uint32_t a, std::uint32_t b, std::vector<std::set<std::uint32_t>>& groups);

} // namespace core
