#pragma once

#include "util/poly2d/QuietNaN.h"

#include <cstdint>

namespace util::poly2d {

// Which input vertex a row of the input-space vertices is; unknownIndex in a field means unknown.
struct MultiPolygonVertexIdentifier {
    std::uint32_t polygon = unknownIndex; // index of the record in the input list
    std::uint32_t ring = unknownIndex;    // ring within that record
    std::uint32_t vertex = unknownIndex;  // position of the vertex within the ring
};

} // namespace util::poly2d
