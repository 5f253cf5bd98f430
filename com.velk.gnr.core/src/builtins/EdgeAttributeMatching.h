#pragma once

// Which edges of the initial shape a shape lies along: both in object coordinates, a face of the
// initial shape chosen by distance and orientation, its boundary edges cut into slices across the
// shape's extent. All arithmetic in single precision.

#include "shape/Shape.h"

#include "util/Mesh.h"

#include <cstdint>
#include <map>

namespace srb::edgeattr {

// An edge's piece in the matching frame, y0 < y1; edge is the number over the faces' corners
// (the corners of the faces before, plus the corner the edge starts at).
struct Segment {
    std::uint32_t edge = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Slices by their lower y: each votes with its height y1 - y0. Ordered, so that the votes are
// counted bottom-up and ties between equal totals always go the same way.
using SliceMap = std::map<float, Segment>;

// Fills the slices of `shape` against the initial shape's world mesh; empty when the shape has
// no primitives, the world mesh no faces or no frame can be set up.
void matchEdges(const util::Mesh& world, const core::Shape& shape, SliceMap& slices);

} // namespace srb::edgeattr
