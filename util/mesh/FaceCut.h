#pragma once

#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Cutting single faces and free-standing polygons along the zero level of a field: one value per
// vertex, or per UV coordinate of one set (read through value indices); 0 lies on the cut, the sign
// gives the side. New corners on the cut are appended to the mesh's vertices, normals and UVs.
namespace util::mesh {

// Crossing points grouped by their position along the cut (edge indices in edge order).
using CrossingMap = std::map<float, std::vector<std::uint32_t>>;

// Drops redundant crossings (paths along the cut, coincident crossings, touching corners);
// true when a positive even number remains.
bool filterCrossings(const Mesh& mesh, const Mesh::Polygon& polygon, std::span<const std::uint32_t> valueIndices,
                     const std::vector<float>& field, std::vector<float>& crossings);
// The crossing points grouped by their position along the cut.
void sortCrossingsAlongCut(const Mesh& mesh, const Mesh::Polygon& polygon, const std::vector<float>& crossings,
                           CrossingMap& out);
// Crossing positions (corner indices) in cut order; consecutive pairs are the cut segments.
void getCrossingPairs(const Mesh& mesh, const Mesh::Polygon& polygon, const std::vector<float>& crossings,
                      std::vector<std::uint32_t>& positions);
// Builds the pieces of the polygon, appending them to the positive and negative lists.
void splitPolygonAtCrossings(Mesh& mesh, const Mesh::Polygon& polygon, bool startPositive,
                             const std::vector<float>& crossings, std::vector<Mesh::Polygon>& positive,
                             std::vector<Mesh::Polygon>& negative);
// Appends the interpolated corner at parameter t of edge i of the polygon (a new vertex, normal
// and UV coordinates) to the piece.
void addCrossingCorner(Mesh& mesh, Mesh::Polygon& piece, const Mesh::Polygon& polygon, std::size_t i, float t);
// Cuts face k: the positive side stays (further positive pieces are appended to the faces), the
// negative side goes to the list. True when the face touched the cut.
bool cutFace(Mesh& mesh, std::size_t face, std::span<const std::uint32_t> valueIndices, const std::vector<float>& field,
             std::vector<Mesh::Polygon>& negative);
// Cuts a free-standing polygon by its vertex values: positive pieces, then negative ones.
void cutPiece(Mesh& mesh, const Mesh::Polygon& piece, const std::vector<float>& field, std::vector<Mesh::Polygon>& out);
void splitPiece(Mesh& mesh, const Mesh::Polygon& piece, bool startPositive, const std::vector<float>& crossings,
                std::vector<Mesh::Polygon>& out);

} // namespace util::mesh
