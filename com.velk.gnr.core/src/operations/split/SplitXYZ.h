#pragma once

#include "operations/OperationContext.h"
#include "shape/SplitNode.h"

namespace core::ops {

// Splits the current shape along scope axis `axis` (0 x, 1 y, 2 z) into the slices of the split
// tree and runs each non-empty slice's sequence as a child, in slice order. Prisms along the
// axis without UVs keep their geometry (only the scopes change); other geometry is cut. With
// `adjust` a cut child's scope fits its piece, otherwise it keeps the slice. A negative scope
// size along the axis splits towards it. The current shape is not changed; warnings report
// edges, points, too many or too small leaves.
void splitXYZ(OperationContext& context, int axis, bool adjust, GC::SSplitNode& root);

} // namespace core::ops
