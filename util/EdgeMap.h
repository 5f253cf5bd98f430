#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <vector>

namespace util {

// EdgeMap (util/Mesh.h): undirected edge key (larger index << 32 | smaller index) to the number
// of polygon sides on it.

inline std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t{b} << 32) | a : (std::uint64_t{a} << 32) | b;
}

// Every side (index k to index k + 1, cyclic) of every polygon; a one-index polygon adds its
// self-edge once, an empty one nothing.
EdgeMap buildEdgeMap(const std::vector<Mesh::Polygon>& polygons);
// Replaces the list by the smaller and the larger index of every edge, in key order.
void getEdgeIndexPairs(const EdgeMap& edges, std::vector<std::uint32_t>& pairs);
// Whether a side of the polygon is an edge used exactly once.
bool hasBoundaryEdge(const EdgeMap& edges, std::span<const std::uint32_t> polygon);

} // namespace util
