#pragma once

// Pieces: free-standing polygons indexing a vertex list, as cuts produce them.
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util::mesh {

// Welds, within 8e-4, the vertices the pieces use from firstNew on into all vertices the
// pieces use; nothing below firstNew is renumbered. When a vertex was welded, every cache is
// cut back to firstNew entries and, with dropEmpty, pieces left without corners go. Returns
// the number of vertices welded away; std::out_of_range for a corner beyond the vertices.
std::size_t mergePieceVertices(std::uint32_t firstNew, std::vector<Vector3f>& vertices,
                               std::vector<std::vector<float>>& caches, std::vector<Mesh::Polygon>& pieces,
                               bool dropEmpty);
// Joins the pieces across their shared edges (any angle, holes extracted), drops the emptied
// ones and gives back the vertices, the joined pieces and their hole table.
void rebuildPiecesWithHoles(std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& pieces,
                            std::vector<std::uint32_t>& holeTable);

} // namespace util::mesh
