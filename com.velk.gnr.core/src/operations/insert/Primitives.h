#pragma once

// The primitive operations: a built-in cone, cube, cylinder, disk, quad or sphere replaces the
// current shape's geometry ("builtin:" keys resolved as geometry assets). Without dimensions the
// primitive fills the scope (thin axes derived from its proportions); with dimensions it is
// centred in the scope on its round (or flat) axes and keeps the scope origin on the other.
// Counts are rounded half to even; a count below its minimum (sides 3, disk vertices 3, sphere
// divisions 2) is a rule error and changes nothing.
#include "operations/OperationContext.h"

#include "util/Vector3.h"

#include <string>

namespace core::ops {

// The plane of a disk or quad from the scope size (sizes below 1e-4 count as zero): zx when y is
// thin, yz when only x is, xy when only z is, else zx.
enum class PrimitivePlane { XY, YZ, ZX };
PrimitivePlane primitivePlaneOf(const util::Vector3f& scopeSize);

// Resolves `key` and places it with the size (w e.x, h e.y, d e.z) of its extent e (e[flat] 1),
// centred on the scope so that the circumscribed circle of a few-sided polygon stays centred, the
// scope origin kept along `flatAxis`.
void placeBuiltinPrimitive(OperationContext& context, const std::wstring& key, const util::Vector3f& size,
                           int flatAxis);

void primitiveCube(OperationContext& context);
void primitiveCube(OperationContext& context, double width, double height, double depth);
void primitiveCone(OperationContext& context);
void primitiveCone(OperationContext& context, double sides);
void primitiveCone(OperationContext& context, double sides, double radius, double height);
void primitiveCylinder(OperationContext& context);
void primitiveCylinder(OperationContext& context, double sides);
void primitiveCylinder(OperationContext& context, double sides, double radius, double height);
void primitiveDisk(OperationContext& context);
void primitiveDisk(OperationContext& context, double vertices);
void primitiveDisk(OperationContext& context, double vertices, double radius);
void primitiveQuad(OperationContext& context);
void primitiveQuad(OperationContext& context, double width, double length);
void primitiveSphere(OperationContext& context);
void primitiveSphere(OperationContext& context, double sides, double divisions);
void primitiveSphere(OperationContext& context, double sides, double divisions, double radius);

} // namespace core::ops
