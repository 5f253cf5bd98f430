#pragma once

#include "shape/Shape.h"

#include "util/Matrix.h"

#include <cstdint>
#include <string>

namespace core::ops {

// Where extrude moves the faces: along a world axis (modes 0 to 3, w gives the world rotation),
// along each face's normal or along each vertex's averaged normal.
enum class ExtrusionMode : std::int32_t {
    WORLD_X = 0,
    WORLD_Y = 1,
    WORLD_Y_FLAT_TOP = 2, // world y up to one common top plane
    WORLD_Z = 3,
    FACE_NORMAL = 4,
    VERTEX_NORMAL = 5,
};

// Extrudes every face into a closed prism. The scope turns its y axis along the extrusion and is
// fitted to the prisms. False with the error text when no mesh has a face or the distance is not
// finite; a distance too small changes nothing (true). Throws std::invalid_argument for a value
// outside the modes and util::Matrixf::SingularMatrixException for a singular frame; the shape is
// unchanged when it throws.
bool extrude(Shape& shape, double distance, const util::Matrixf& w, std::wstring* error, ExtrusionMode mode);

// The faces extrude builds for the shape before shared walls are removed (a bottom, a top and a
// wall per edge for every face or hole of three corners or more); 0 when the call changes nothing
// (a distance not finite or too small).
std::uint64_t extrudedFaceCount(const Shape& shape, double distance, ExtrusionMode mode);

} // namespace core::ops
