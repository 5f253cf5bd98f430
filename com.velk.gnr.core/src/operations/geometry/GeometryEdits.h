#pragma once

// Queries of the shape's geometry and the edits of its normals and materials; world maps object
// coordinates to world coordinates.
#include "shape/Shape.h"

#include "util/Matrix.h"

#include <cstdint>

namespace core::ops {

// The angle getGeometryAngle measures, in degrees.
enum class GeometryAngle : std::int32_t {
    MAX_SLOPE = 0,
    AZIMUTH = 1, // from north (0, 0, -1), clockwise towards +x
    ZENITH = 2,
};

// Height (y extent) of the geometry placed by world, pivot, scope and fit; 0 when not positive or
// without meshes.
double getHeight(const Shape& shape, const util::Matrixf& world);
// The selected angle; -1 for a value outside the selectors.
double getGeometryAngle(const Shape& shape, GeometryAngle selector, const util::Matrixf& world);
// Each edit first gives the shape a private geometry.
void softenNormals(Shape& shape, double creaseAngle);
void reverseNormals(Shape& shape);
// Every mesh gets the empty shader's material and loses its face materials; the shape's own
// material stays.
void resetMaterials(Shape& shape);

} // namespace core::ops
