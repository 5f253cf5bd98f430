#pragma once

#include "operations/OperationContext.h"
#include "shape/SplitNode.h"

namespace core::ops {

// Splits the current shape along u (direction 0) or v (1) of a UV set into the slices of the
// split tree and runs each non-empty slice's sequence as a child whose scope fits its piece. The
// split space is the coordinate's range (uvSpace) or the length it covers along the surface
// (unitSpace, by the UV unwarper); cuts in unit space are mapped back to coordinates. The set is
// a rule float rounded like a count. The current shape is not changed; warnings report an illegal
// set, meshes without coordinates in it, edges, points, a set without coordinates in use, too
// many or too small leaves, after which nothing (or only that leaf) is made.
void splitUV(OperationContext& context, double uvSet, bool unitSpace, int direction, GC::SSplitNode& root);

} // namespace core::ops
