/*
 * Shared helpers for the polygon tests: they build polygons from plain point lists, read the outer
 * rings back for comparison and let GoogleTest print points.
 */
#pragma once

#include "util/Vector2.h"
#include "util/polygon/Polygon2DUtils.h"
#include "util/polygon/Polygon2d.h"

#include <memory>
#include <ostream>
#include <vector>

namespace util {

// GoogleTest finds PrintTo by argument-dependent lookup, so it must be in the namespace of
// Vector2f.
inline void PrintTo(const Vector2f& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

} // namespace util

namespace polygontest {

using util::Vector2f;
using Ring = std::vector<Vector2f>;
using PieceList = std::vector<std::shared_ptr<util::Polygon2DUtils::Polygon2dWithHoles>>;

// The largest float: the "no limit" value callers pass.
inline constexpr double NO_LIMIT = 3.4028234663852886e38;

// Points keep the order given, so the caller decides the winding. An empty list gives an empty
// outer ring, not a null one.
inline std::shared_ptr<util::Polygon2DUtils::Polygon2dWithHoles> makePolygon(const Ring& outer,
                                                                             const std::vector<Ring>& holes = {}) {
    auto polygon = std::make_shared<util::Polygon2DUtils::Polygon2dWithHoles>();
    polygon->outer = std::make_shared<util::Polygon2d>(outer);
    for (const Ring& h : holes)
        polygon->holes.push_back(std::make_shared<util::Polygon2d>(h));
    return polygon;
}

// Holes are left out, so a caller must check them separately.
inline std::vector<Ring> outerRings(const PieceList& parts) {
    std::vector<Ring> rings;
    for (const auto& part : parts)
        rings.push_back(part->outer->points);
    return rings;
}

} // namespace polygontest
