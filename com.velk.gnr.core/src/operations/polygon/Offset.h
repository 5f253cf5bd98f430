#pragma once

// Offsets of every face of the current shape within its own plane through the straight skeleton.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"

namespace core::ops {

// What offsetPolygons did.
enum class OffsetResult : int {
    Replaced = 0,
    Failed = -1,
    TooSmall = -2,
};

// Replaces the shape's geometry by the geometry "Offset Polygons": per source mesh the border
// and inside faces of each face offset by distance (inward when negative) in the face's plane,
// holes included, normals and UVs re-created from the face; the scope is fitted to it. Works on
// scope-metric copies, their hole tables repaired with a rule error; faces that cannot be offset
// are reported as warnings and left out. The shape changes only with Replaced. The skeleton's
// util::RuntimeErrorST ("skeleton computation failed!") passes through, the shape unchanged.
OffsetResult offsetPolygons(OperationContext& context, core::Shape& shape, double distance);

// offset(distance): offsetPolygons on the current shape, with "Rule '%s': offset failed." when it
// fails.
void offset(OperationContext& context, double distance);
// offset(distance, selector): also records the shape before the offset under the empty label,
// then keeps the border (border) or inside (inside) faces of the result. When the selector keeps
// nothing the geometry and scope from before the offset are set back.
void offset(OperationContext& context, double distance, srb::sel::Selector<"OffsetSelector"> selector);

} // namespace core::ops
