#pragma once

#include "util/Vector3.h"

namespace util::mesh {

// Whether the triangle (v0, v1, v2) and the axis-aligned box of the centre and half extents meet,
// by separating axes: the nine cross products of the triangle's edges with the coordinate axes,
// the box's three axes, then the triangle's plane. An axis separates only when the projections
// are strictly apart, so touching counts as meeting. The plane test reports no overlap when the
// normal's dot product with the box corner farthest against it is positive and overlap when the
// one with the corner farthest along it is not negative; a degenerate triangle (zero normal)
// passes it. Single precision throughout; the picker and the intersector test their regions
// and clip cubes with it.
bool triangleBoxOverlap(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& centre,
                        const Vector3f& halfExtents);

} // namespace util::mesh
