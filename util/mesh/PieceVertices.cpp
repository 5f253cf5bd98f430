#include "util/mesh/PieceVertices.h"

#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceLoops.h"
#include "util/mesh/MergeFaces.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace util {

namespace {

constexpr float PIECE_WELD_TOLERANCE = 8e-4f;

} // namespace

namespace mesh {

using Polygon = Mesh::Polygon;

std::size_t mergePieceVertices(std::uint32_t firstNew, std::vector<Vector3f>& vertices,
                               std::vector<std::vector<float>>& caches, std::vector<Polygon>& pieces, bool dropEmpty) {
    // The weld runs over the vertices the pieces use only, gathered in index order into a list
    // of their own: unused vertices never take part, and the relative order decides the
    // groups, so the result is that of a weld over the whole list at a fraction of its cost.
    const std::size_t n = vertices.size();
    std::vector<std::uint32_t> used;
    for (const Polygon& p : pieces) {
        for (std::uint32_t v : p.indices) {
            if (v >= n)
                throw std::out_of_range("piece vertex index out of range");
            used.push_back(v);
        }
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    const auto localOf = [&used](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::lower_bound(used.begin(), used.end(), v) - used.begin());
    };
    const std::uint32_t localFirst = localOf(firstNew);
    Mesh tmp("tmpMesh");
    tmp.vertices.reserve(used.size());
    tmp.points.reserve(used.size());
    for (std::uint32_t l = 0; l < used.size(); ++l) {
        tmp.vertices.push_back(vertices[used[l]]);
        // One point per vertex carries its new index out of the weld.
        tmp.points.emplace_back(l, Vector3f{0, 1, 0});
    }
    tmp.faces = std::move(pieces);
    for (Polygon& p : tmp.faces) {
        for (std::uint32_t& v : p.indices)
            v = localOf(v);
    }
    // Faces are kept so piece positions stay; the caller decides about emptied pieces.
    const std::size_t merged = mesh::mergeVertices(tmp, PIECE_WELD_TOLERANCE, localFirst, 0, true);

    std::vector<std::uint32_t> globalOf(used.begin(), used.end());
    if (merged > 0) {
        // Kept vertices from firstNew on close up in order; welded ones go.
        std::vector<bool> gone(used.size(), false);
        std::uint32_t keptSlot = localFirst;
        for (std::size_t l = localFirst; l < used.size(); ++l) {
            if (tmp.points[l].indices.front() == keptSlot)
                ++keptSlot;
            else
                gone[l] = true;
        }
        std::vector<std::uint32_t> newGlobal(used.size(), 0);
        std::uint32_t next = firstNew;
        std::size_t l = localFirst;
        for (std::uint32_t v = firstNew; v < n; ++v) {
            const bool isUsed = l < used.size() && used[l] == v;
            if (!isUsed || !gone[l]) {
                if (isUsed)
                    newGlobal[l] = next;
                vertices[next++] = vertices[v];
            }
            if (isUsed)
                ++l;
        }
        vertices.resize(next);
        globalOf.assign(tmp.vertices.size(), 0);
        for (std::size_t k = 0; k < used.size(); ++k) {
            if (!gone[k])
                globalOf[tmp.points[k].indices.front()] = k < localFirst ? used[k] : newGlobal[k];
        }
    }
    pieces = std::move(tmp.faces);
    for (Polygon& p : pieces) {
        for (std::uint32_t& v : p.indices)
            v = globalOf[v];
    }
    if (merged > 0) {
        if (dropEmpty)
            removeEmptyPolygons(pieces);
        // Vertices from firstNew on were renumbered: their cached distances are stale.
        for (std::vector<float>& cache : caches) {
            if (cache.size() > firstNew)
                cache.resize(firstNew);
        }
    }
    return merged;
}

void rebuildPiecesWithHoles(std::vector<Vector3f>& vertices, std::vector<Polygon>& pieces,
                            std::vector<std::uint32_t>& holeTable) {
    Mesh tmp("tmpMesh");
    tmp.vertices = std::move(vertices);
    tmp.faces = std::move(pieces);
    util::mesh::mergeFaces(tmp, 180.0f, false, true, nullptr, true);
    mesh::removeEmptyFaces(tmp);
    vertices = std::move(tmp.vertices);
    pieces = std::move(tmp.faces);
    holeTable = std::move(tmp.holes);
}

} // namespace mesh

} // namespace util
