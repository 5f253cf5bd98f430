#pragma once

// The footprint of the current shape: the union of its faces projected along the scope's y axis
// onto the scope's x-z plane.
#include "operations/OperationContext.h"

namespace core::ops {

// Replaces the current shape's geometry by the geometry "footprint" (one flat mesh with holes,
// outer faces facing +y, the empty-shader material, named after the first mesh) and fits the
// scope to it. Rule errors, the shape unchanged: a mesh with edges or points, coordinates beyond
// the polygon grid, an empty result. A face the union keeps failing on is left out with a
// warning; what was united before it stays.
void footprint(OperationContext& context);

} // namespace core::ops
