/*
 * Collects the undirected edges of a mesh, each once, with the faces that run along it. The build
 * walks each face's corners in order and maps a vertex pair to its position in the edge list,
 * which lookups use afterwards.
 */
#include "util/MeshEdges.h"

namespace util {

MeshEdges::MeshEdges(const Mesh& mesh, const std::vector<bool>* vertexMask, int mode) : mFaces(mesh.faces) {
    // Room for the edges of a closed mesh by Euler's formula, plus one.
    const std::size_t vf = mesh.vertices.size() + mesh.faces.size();
    mEdges.reserve(vf > 2 ? vf - 1 : 1);
    build(vertexMask, mode);
}

void MeshEdges::build(const std::vector<bool>* vertexMask, int mode) {
    const auto marked = [vertexMask](std::uint32_t v) { return v < vertexMask->size() && (*vertexMask)[v]; };
    for (std::size_t fi = 0; fi < mFaces.size(); ++fi) {
        const auto& indices = mFaces[fi].indices;
        const std::size_t n = indices.size();
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint32_t d = indices[j];
            const std::uint32_t e = indices[(j + 1) % n];
            if (vertexMask) {
                // Mode 0 takes an edge with either end marked, any other mode needs both; vertices
                // past the mask's end count as unmarked.
                const bool take = mode == 0 ? (marked(d) || marked(e)) : (marked(d) && marked(e));
                if (!take)
                    continue;
            }
            const std::uint64_t k = key(d, e);
            const auto found = mKeyMap.find(k);
            if (found != mKeyMap.end()) {
                mEdges[found->second].faces.push_back(static_cast<std::uint32_t>(fi));
            } else {
                // The size is the new edge's index, so it must be read before the push.
                mKeyMap.emplace(k, mEdges.size());
                // The flag keeps the direction in the first face met: one running from 7 to 3
                // stores 3, 7, true.
                mEdges.push_back(Edge{std::min(d, e), std::max(d, e), d > e, {static_cast<std::uint32_t>(fi)}});
            }
        }
    }
}

const MeshEdges::Edge* MeshEdges::find(std::uint32_t a, std::uint32_t b) const {
    const auto found = mKeyMap.find(key(a, b));
    return found == mKeyMap.end() ? nullptr : &mEdges[found->second];
}

// Tables are unmasked and keyed by the mesh's address; later calls return the first one built.
const MeshEdges& MeshEdgesCache::get(const Mesh& mesh) {
    std::unique_ptr<MeshEdges>& table = mTables[&mesh];
    if (!table)
        table = std::make_unique<MeshEdges>(mesh);
    return *table;
}

} // namespace util
