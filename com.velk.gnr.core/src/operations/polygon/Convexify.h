#pragma once

// The convex split of the current shape's concave faces and faces with holes.
#include "operations/OperationContext.h"
#include "shape/Shape.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector2.h"

#include <vector>

namespace core::ops {

// Appends one face to `faces` through the ring's points, each (x, y, depth) carried by m and
// appended to `vertices`.
void appendRingAsFace(const std::vector<util::Vector2f>& ring, float depth, const util::Matrixf& m,
                      std::vector<util::Vector3f>& vertices, std::vector<util::Mesh::Polygon>& faces);

// Replaces every concave face and every face with holes of the shape's geometry by its convex
// parts (cuts no longer than maxCutLength, scope units) in the face's plane, normals and UVs
// re-created from the face; convex faces are kept. Without concave faces and holes nothing
// changes. Otherwise the shape gets the geometry "SplitToConvex" and a fitted scope, except when
// no mesh has a face (warning). Faces of fewer than three corners and faces whose split fails
// are left out with a warning; false when a split failed.
bool splitToConvexPolys(OperationContext& context, core::Shape& shape, double maxCutLength);

// convexify() and convexify(maxCutLength) on the current shape.
void convexify(OperationContext& context);
void convexify(OperationContext& context, double maxCutLength);

} // namespace core::ops
