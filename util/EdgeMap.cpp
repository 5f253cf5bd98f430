#include "util/EdgeMap.h"

namespace util {

EdgeMap buildEdgeMap(const std::vector<Mesh::Polygon>& polygons) {
    EdgeMap edges;
    for (const Mesh::Polygon& p : polygons) {
        const std::size_t n = p.indices.size();
        for (std::size_t k = 0; k < n; ++k)
            ++edges[edgeKey(p.indices[k], p.indices[(k + 1) % n])];
    }
    return edges;
}

void getEdgeIndexPairs(const EdgeMap& edges, std::vector<std::uint32_t>& pairs) {
    pairs.clear();
    pairs.reserve(2 * edges.size());
    for (const auto& [key, uses] : edges) {
        pairs.push_back(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        pairs.push_back(static_cast<std::uint32_t>(key >> 32));
    }
}

bool hasBoundaryEdge(const EdgeMap& edges, const std::vector<std::uint32_t>& polygon) {
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k) {
        const auto it = edges.find(edgeKey(polygon[k], polygon[(k + 1) % n]));
        if (it != edges.end() && it->second == 1)
            return true;
    }
    return false;
}

} // namespace util
