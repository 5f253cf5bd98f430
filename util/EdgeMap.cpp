/*
 * Counts how many polygon sides share each edge and reads boundary edges and vertex pairs out of
 * that count. buildEdgeMap comes first; the other two functions only read its result.
 */
#include "util/EdgeMap.h"

#include <algorithm>

namespace util {

EdgeMap buildEdgeMap(const std::vector<Mesh::Polygon>& polygons) {
    // One key per polygon side, sorted; equal keys counted.
    std::vector<std::uint64_t> keys;
    // Each polygon has as many sides as corners, so this is the exact number of keys.
    std::size_t corners = 0;
    for (const Mesh::Polygon& p : polygons)
        corners += p.indices.size();
    keys.reserve(corners);
    for (const Mesh::Polygon& p : polygons) {
        const std::size_t n = p.indices.size();
        for (std::size_t k = 0; k < n; ++k)
            keys.push_back(edgeKey(p.indices[k], p.indices[(k + 1) % n]));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<EdgeMap::value_type> edges;
    // Equal keys are adjacent after the sort: 5, 5, 9 become (5, 2) and (9, 1), in ascending key
    // order.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && keys[j] == keys[i])
            ++j;
        edges.emplace_back(keys[i], static_cast<std::int32_t>(j - i));
        i = j;
    }
    return EdgeMap(std::move(edges));
}

void getEdgeIndexPairs(const EdgeMap& edges, std::vector<std::uint32_t>& pairs) {
    pairs.clear();
    pairs.reserve(2 * edges.size());
    for (const auto& [key, uses] : edges) {
        // A key packs two vertex indices, and the lower half goes out first.
        pairs.push_back(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        pairs.push_back(static_cast<std::uint32_t>(key >> 32));
    }
}

bool hasBoundaryEdge(const EdgeMap& edges, std::span<const std::uint32_t> polygon) {
    const std::size_t n = polygon.size();
    // The modulo closes the polygon from its last corner to its first; an empty polygon skips the
    // loop and gives false.
    for (std::size_t k = 0; k < n; ++k) {
        const auto it = edges.find(edgeKey(polygon[k], polygon[(k + 1) % n]));
        // One use means that no other side shares the edge. An edge missing from the map does not
        // count as boundary.
        if (it != edges.end() && it->second == 1)
            return true;
    }
    return false;
}

} // namespace util
