#pragma once

// The rule operations that clean, simplify, rectify, restore and trim the current shape's
// geometry and set its normals. New geometry is made on the scope-metric copy and installed with
// a refit only when something changed; normal edits work on a private copy of the geometry.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "shape/Shape.h"

namespace core::ops {

// Welds vertices closer than 0.9992 t + 0.0008 (t the tolerance clamped to [0, 1], NaN as 0),
// then by selector the straight-corner, coplanar-face, duplicate and small-face passes. A
// clean-up that leaves nothing is a rule error and keeps the geometry.
void cleanupGeometry(OperationContext& context, srb::sel::Selector<"ComponentSelector"> selector, double tolerance);
// Removes the fraction (clamped to [0, 1], NaN as 0) of each mesh's vertices, keeping at least 3.
void reduceGeometry(OperationContext& context, double amount);
// Snaps edges within the angle (degrees, capped at 45) of the axes of each mesh's dominant plane
// onto them; nothing for an angle not above 0.
void rectify(OperationContext& context, double angle);
// Removes every hole face; nothing without holes.
void deleteHoles(OperationContext& context);
// The shape takes the initial shape's geometry (shared), scope and pivot and loses its trim
// planes; nothing without a derivation.
void resetGeometry(OperationContext& context);
void resetGeometry(Shape& shape, const Shape& initial);
// Cuts the geometry at the shape's trim planes.
void trim(OperationContext& context);
void reverseNormals(OperationContext& context);
// Vertex normals within the crease angle (degrees); flat normals for an angle not above 0.
void softenNormals(OperationContext& context, double angle);
// hard: no vertex normals; soft: crease 180; auto: crease 30; conform: windings made consistent
// and outward in world orientation. Other values change nothing.
void setNormals(OperationContext& context, srb::sel::Selector<"NormalsMode"> mode);

} // namespace core::ops
