#pragma once

#include "util/Vector2.h"
#include "util/polygon/Polygon2d.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

// Convex decomposition of polygons with holes: in passes, every piece either takes one cut from
// its outer ring to its outer ring (dividing it in two) or a bridge that joins one hole to the
// outer ring, always the shortest usable cut along an edge adjacent to a reflex vertex.
namespace util::Polygon2DUtils {

// An outer ring (counter-clockwise) and its holes (clockwise). Always held by a shared pointer;
// a piece made from another gets a new outer ring and shares the hole rings it keeps.
struct Polygon2dWithHoles {
    std::shared_ptr<Polygon2d> outer;
    std::vector<std::shared_ptr<Polygon2d>> holes;
};

// One cut. Rings are -1 for the outer ring, otherwise a hole's index. extendedEdge is vertex - 1
// (wrapping) when the cut continues the edge entering the vertex (kind 1), and equals vertex when
// it continues the edge leaving it backwards (kind 2).
struct Cut {
    int originRing = -1;
    std::size_t extendedEdge = 0;
    std::size_t vertex = 0;
    int targetRing = -1;
    std::size_t targetEdge = 0;
    Vector2f hitPoint;
};

// Cuts by float length, ascending; equal lengths keep their insertion order.
using CutCandidates = std::multimap<float, Cut>;

// Clears `parts` and fills it with convex pieces, breadth first; a piece with no usable cut (none
// of length at most maxCutLength) is final as it is, possibly not convex and with holes. Returns
// whether any part survived; throws nothing. A null polygon or outer ring gives false.
bool splitToConvexPolygonsWithHoles(const std::shared_ptr<Polygon2dWithHoles>& polygon, float maxCutLength,
                                    std::vector<std::shared_ptr<Polygon2dWithHoles>>& parts);

// Clears `candidates` and adds, for each reflex vertex of the outer ring and of the holes and
// each of its two edge directions, the shortest cut found.
void collectCutCandidates(const Polygon2dWithHoles& polygon, CutCandidates& candidates);

// Clears `cuts` and leaves one outer-to-outer cut, or a pair of cuts whose first bridges a hole,
// or nothing. Candidates longer than maxCutLength (inclusive limit) or shorter than 8e-4 are
// not used.
void selectCuts(const CutCandidates& candidates, float maxCutLength, std::vector<Cut>& cuts);

// Applies the selected cuts to a piece, appending zero, one or two new pieces to `next`.
void applyCuts(const Polygon2dWithHoles& piece, const std::vector<Cut>& cuts,
               std::vector<std::shared_ptr<Polygon2dWithHoles>>& next);

// Removes every vertex closer than 8e-4 to its successor (of a run of coincident points, the last
// stays).
void removeShortEdges(Polygon2d& ring);

// Angle in degrees at c between the directions to a and to b (single precision).
float cornerAngleDegrees(const Vector2f& a, const Vector2f& c, const Vector2f& b);

} // namespace util::Polygon2DUtils
