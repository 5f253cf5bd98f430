#pragma once

// A shape's faces as 2D polygon records in split space, and pieces of them back as meshes. Split
// space is the scope frame (metric units) turned so that the surface lies in a coordinate plane
// and the split axis, projected into it, runs along a coordinate axis. Every record vertex keeps
// its split-space 3D position, its vertex normal and its UVs as columns, so that cut pieces come
// back with all their attributes.

#include "shape/Shape.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector2.h"
#include "util/poly2d/MultiPolygon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class Geometry;
}

namespace core::ops {

// Column ids of the record vertices besides the 2D positions.
inline constexpr std::uint32_t SPLIT_POSITION_COLUMN = 30000; // util::Vector3<float>
inline constexpr std::uint32_t SPLIT_NORMAL_COLUMN = 30001;   // util::Vector3<float>
inline constexpr std::uint32_t SPLIT_UV_COLUMN = 30002;       // + set, util::Vector2<float>

// Appends one record per face that is not a hole (its holes as further rings), in the order of
// the meshes and their faces, with the 2D direction of the split ((1, 0) or (0, 1)) and M, the
// rotation from split space back into the scope frame. With two or more faces and inset > 0 every
// face is first inset by inset x the largest absolute split-space coordinate. False with the
// message ("operation failed: ...") for an empty geometry, a multi-face geometry whose faces
// leave 30 degrees of the mean normal, or a split axis within 30 degrees of the normal; nothing is
// appended then.
bool splitAreaToPolygons(const core::Shape& shape, int axis, util::poly2d::MultiPolygonList& records,
                         util::Vector2<double>& direction, util::Matrixf& toScope, std::wstring& message, float inset);

// The records of one piece as meshes, anew: one mesh per source mesh of the geometry that received
// a record, in source order, named after it, with the faces' materials, one face per ring (holes
// in the hole table), normals and UVs from the columns; face normals updated, faces below 1e-8
// removed and edges up to 8e-4 collapsed.
void polygonsToMeshes(std::vector<std::unique_ptr<util::Mesh>>& meshes, const util::Geometry& geometry,
                      const util::poly2d::MultiPolygonList& piece);

} // namespace core::ops
