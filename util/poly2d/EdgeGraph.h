#pragma once

#include "util/poly2d/QuietNaN.h"

#include <cstdint>

namespace util::poly2d {

// The planar edge graph of the area split: points, corners and half-edges, each a column table.
// Its element records are declared here.
class EdgeGraph {
public:
    // The first outgoing half-edge of a point.
    struct PointConnectivity {
        std::uint32_t first = unknownIndex;
    };

    // A half-edge: its angle, target point, corner and the circular links around its origin.
    struct HalfEdgeConnectivity {
        double angle = quietNaN;
        std::uint32_t target = unknownIndex;
        std::uint32_t corner = unknownIndex;
        std::uint32_t next = unknownIndex;
        std::uint32_t prev = unknownIndex;
    };
};

} // namespace util::poly2d
