#pragma once

// The rule operation extrude: checks the geometry, picks the mode and the frame, and runs the
// shape's extrusion worker (Extrude.h).
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"

namespace core::ops {

// Along each face's normal. The distance is used as a 32-bit float.
void extrude(OperationContext& context, double distance);
// Along a world axis (through the object rotation), up to a flat top, or along the face or
// vertex normals; a value outside the selector acts as face$normal.
void extrude(OperationContext& context, srb::sel::Selector<"AxisWorld"> axis, double distance);

} // namespace core::ops
