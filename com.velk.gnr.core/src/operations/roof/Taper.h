#pragma once

// Taper: one face of the current shape becomes the base of a pyramid whose apex stands above the
// face's centroid. The pyramid roof builds on it.
#include "operations/OperationContext.h"
#include "shape/Shape.h"

#include "util/Geometry.h"

#include <cstddef>

namespace core::ops {

struct RoofFaceAddress {
    bool exists = false; // some face is not a hole
    bool found = false;  // and the first of them has three or more corners
    std::size_t mesh = 0;
    std::size_t face = 0;
};

// The first face, over the meshes in order, that is not a hole.
RoofFaceAddress findFirstRoofFace(const util::Geometry& geometry);

// Replaces the shape's geometry by the geometry "from taper": one mesh (named like the face's
// mesh, with the face's material and the mesh's UV sets, each extended by the mean coordinate of
// the face) of the face as the reversed base, face 0, and one triangle per edge up to the apex,
// |height| along the face normal above the centroid. The scope turns its y axis along the normal
// and is fitted; a negative height mirrors the scope's y and reverses the faces, so the pyramid
// points the other way and still faces outward. The face must exist and have three corners.
// Throws util::Matrixf::SingularMatrixException for a singular frame (the shape unchanged).
void taperFace(core::Shape& shape, double height, std::size_t meshIndex, std::size_t faceIndex);

// The rule operation taper: the first face (findFirstRoofFace), else the warning
// "Taper failed (no faces).".
void taper(OperationContext& context, double height);

} // namespace core::ops
