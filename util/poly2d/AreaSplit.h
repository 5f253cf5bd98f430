#pragma once

// Cuts 2D polygons with holes into consecutive parts of wanted areas by lines perpendicular to an
// axis. The records are merged into one edge graph in split space (x along the axis); a sweep over
// its sorted points integrates the inside area strip by strip, and since the inside height is linear
// inside a strip, each cut position is the root of a quadratic, not the result of a search. At a cut
// the crossing edges are split, the cut points joined by vertical edges, and the half-edges before
// the cut traced back into records whose cut vertices carry attributes interpolated in input space.
// No tolerance anywhere: points merge on equal coordinates, events group on equal x.

#include "util/Vector2.h"
#include "util/poly2d/MultiPolygon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace util::poly2d {

class EdgeGraph;

struct AreaCut {
    double area = 0;
    bool relative = false; // area is a fraction of the input's total area
};

// An entry of the sweep's active list: a half-edge running to the right and where it crosses the
// current sweep line.
struct ActiveEdge {
    std::uint32_t halfEdge = 0;
    Vector2<double> point;
    // The edge's y at x, clamped to the range of its ends' y when x lies between them.
    double yAt(const EdgeGraph& graph, double x) const;
};

// Appends one heap list of new records per part to parts (the caller owns them), in the order of
// the cuts; the region beyond the last cut is not returned. No cuts, or a first cut at least the
// total, give one part: a copy of the input. False with a message ("AreaSplit : ...") on bad input
// or failure; parts appended already stay, the input is never changed.
bool AreaSplit(const MultiPolygonList& input, Vector2<double> axis, const std::vector<AreaCut>& cuts,
               std::vector<MultiPolygonList*>& parts, std::wstring* message = nullptr);

} // namespace util::poly2d
