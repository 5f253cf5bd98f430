#pragma once

// Turns a selection of interior half-edges of the edge graph back into records: the selection is
// traced into closed cycles (each continues at a point with the first selected half-edge clockwise
// after the reverse of the one it arrived by), outer cycles (counter-clockwise) get their holes
// (clockwise), cycles that touch at single points are re-formed so that each record has one outer
// ring and simple holes, and records are ordered by the smallest input vertex identifier of their
// first ring. Geometric tests use the input-space positions (column 1 of the input rows).

#include "util/poly2d/BoundaryCycle.h"
#include "util/poly2d/MultiPolygon.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace util::poly2d {

class EdgeGraph;
class InputSpaceVertices;

using BoundaryCycleList = std::vector<std::unique_ptr<BoundaryCycle>>;

// Traces the half-edges set in selection (graph.halfEdgeCount() bits, left unchanged) and appends
// the records built from them to records, with the input record each comes from to sources. False
// (nothing appended) when a selected half-edge has no corner or no input row, a cycle cannot be
// continued at a point, or the input rows have no 2D double position column.
bool extractParts(const std::uint64_t* selection, const EdgeGraph& graph, const InputSpaceVertices& vertices,
                  MultiPolygonList& records, std::vector<std::uint32_t>& sources);

// Classifies, nests and re-forms the cycles (consumed) into records appended to records. A record
// whose first ring holds no vertex of a known input record takes the record of its first hole that
// has one, else input record 0.
bool assembleMultiPolygons(BoundaryCycleList& cycles, const EdgeGraph& graph, const InputSpaceVertices& vertices,
                           MultiPolygonList& records, std::vector<std::uint32_t>& sources);

} // namespace util::poly2d
