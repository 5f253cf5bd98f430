#pragma once

#include "util/Mesh.h"
#include "util/VertexMerge.h"

#include <cstdint>
#include <vector>

// The guards of vertex welding (mesh::mergeVertices): each takes vertices out of the merge groups
// (groupOf: per vertex its group or NO_MERGE_GROUP) and answers whether it changed a group.
namespace util::mesh {

// Keeps the corners of each group in one run per face: a face would otherwise be pinched.
bool splitPinchingMerges(const Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf);
// Keeps hole corners from welding to their outer face or to holes of another face; vertices from
// first on may swap places with their group's representative.
bool splitHoleMergesStrict(Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf, std::uint32_t first);
bool splitHoleMerges(Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf, std::uint32_t first);
// Gives up, per face that would flip, the merge of the corner that moves farthest.
bool splitFlippingMerges(const Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf);

} // namespace util::mesh
