#pragma once

// The rule operations that move, size, rotate, mirror and re-orient the current shape's scope,
// move its pivot and compare rotations: thin entries over the shape workers of this folder.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"

namespace core::ops {

// Moves the scope origin by the three (mode, value) pairs, each resolved by the Scale rule
// against the current size (all three before anything changes), along the scope axes.
void t(OperationContext& context, srb::sel::Selector<"Scale"> xMode, double x, srb::sel::Selector<"Scale"> yMode,
       double y, srb::sel::Selector<"Scale"> zMode, double z);
// Sets the scope size from the three pairs (resolved as by t); a zero or negative size is kept.
void s(OperationContext& context, srb::sel::Selector<"Scale"> xMode, double x, srb::sel::Selector<"Scale"> yMode,
       double y, srb::sel::Selector<"Scale"> zMode, double z);
// Adds the angles (degrees) to the scope rotation.
void r(OperationContext& context, double x, double y, double z);
// scopeCenter: the rotation turns the scope about its centre (the centre stays); otherwise as r.
void r(OperationContext& context, srb::sel::Selector<"CenterSelector"> center, double x, double y, double z);
// Adds the angles and refits the scope around the geometry, which keeps its place.
void rotateScope(OperationContext& context, double x, double y, double z);
// Moves the scope so that its centre meets the previous shape's scope centre along the selected
// scope axes. Another value logs "Rule '...' : Unknown center selector." and uses all three.
void center(OperationContext& context, srb::sel::Selector<"AxesSelector"> axes);
// Mirrors the geometry inside the scope along the flagged axes (a private copy first); an odd
// count of flags also reverses the normals.
void mirror(OperationContext& context, bool x, bool y, bool z);
// Flips the flagged scope axes; the geometry keeps its place.
void mirrorScope(OperationContext& context, bool x, bool y, bool z);
// Moves the pivot to a scope corner (the float rounded, wrapped into 0 ... 7) with the axis
// order of the selector. Without a face, edge or point: a warning, nothing changes.
void setPivot(OperationContext& context, srb::sel::Selector<"AxisMapSelector"> axisMap, double corner);
// The scope along the world axes.
void alignScopeToAxes(OperationContext& context);
// The selected axis (or all three) along the world or object axes.
void alignScopeToAxes(OperationContext& context, srb::sel::Selector<"AlignAxesSelector"> axes);
// The first named axis along the long side of the smallest rectangle around the geometry.
void alignScopeToGeometryBBox(OperationContext& context, srb::sel::Selector<"AlignBBoxAxes"> axes);
// The pivot on a face and edge (or an edge, or a point) of the geometry, the up axis along the
// face normal; the geometry keeps its place. Failures are logged by the worker.
void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, double edgeIndex);
void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, double faceIndex,
                          double edgeIndex);
void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up,
                          srb::sel::Selector<"FaceSelector"> face, double edgeIndex);
void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, double faceIndex,
                          srb::sel::Selector<"EdgeSelector"> edge);
void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up,
                          srb::sel::Selector<"FaceSelectorAny"> face, srb::sel::Selector<"EdgeSelector"> edge);
void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up,
                          srb::sel::Selector<"Auto"> automatic);
// One component of the difference of two rotations (Euler degrees), the second taken in the
// equivalent form nearest to the first. Throws std::runtime_error for a value outside x, y, z.
double eulerAngleDiff(double x1, double y1, double z1, double x2, double y2, double z2,
                      srb::sel::Selector<"CoordSelector"> component);

} // namespace core::ops
