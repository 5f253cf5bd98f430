#include "util/Mesh.h"
#include "util/mesh/FaceLoops.h"

#include <algorithm>
#include <utility>

namespace util {

namespace {

constexpr float PIECE_WELD_TOLERANCE = 8e-4f;

} // namespace

std::size_t Mesh::mergePieceVertices(std::uint32_t firstNew, std::vector<Vector3f>& vertices,
                                     std::vector<std::vector<float>>& caches, std::vector<Polygon>& pieces,
                                     bool dropEmpty) {
    std::vector<bool> marks(vertices.size(), false);
    for (const Polygon& p : pieces) {
        for (std::uint32_t v : p.indices) {
            if (v < marks.size())
                marks[v] = true;
        }
    }
    Mesh tmp("tmpMesh");
    tmp.vertices = std::move(vertices);
    tmp.faces = std::move(pieces);
    // Faces are kept so piece positions stay; the caller decides about emptied pieces.
    const std::size_t merged = tmp.mergeVertices(PIECE_WELD_TOLERANCE, firstNew, 0, true, nullptr, false, &marks);
    vertices = std::move(tmp.vertices);
    pieces = std::move(tmp.faces);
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

void Mesh::rebuildPiecesWithHoles(std::vector<Vector3f>& vertices, std::vector<Polygon>& pieces,
                                  std::vector<std::uint32_t>& holeTable) {
    Mesh tmp("tmpMesh");
    tmp.vertices = std::move(vertices);
    tmp.faces = std::move(pieces);
    tmp.mergeFaces(180.0f, false, true, nullptr, true);
    tmp.removeEmptyFaces();
    vertices = std::move(tmp.vertices);
    pieces = std::move(tmp.faces);
    holeTable = std::move(tmp.holes);
}

} // namespace util
