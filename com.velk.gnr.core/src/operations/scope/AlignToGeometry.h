#pragma once

// Frames on faces, edges and points of the geometry. m maps the mesh's coordinates into pivot
// coordinates. Every builder answers false, changing nothing, for a degenerate primitive.
#include "shape/Shape.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace core::ops {

// The scope axis that takes the primitive's normal; the negative values turn the frame over for
// a hole face (Mesh::resolveFaceEdgeIndex negates the axis of a hole).
enum class UpAxis : std::int32_t {
    HOLE_Z = -2,
    HOLE_Y = -1,
    Y = 1,
    Z = 2,
};

// The Euler angles (and, when out is given, T(scope translation) times the axes) of the frame
// with y = n and x the scope's x axis (else its y axis) projected into n's plane.
void getFaceAlignedTrafo(const Shape& shape, const util::Vector3f& n, util::Vector3f& angles, util::Matrixf* out);
// Pivot at the edge's first corner, x along the edge; scope (edge length, 0, 0). Y and Z only.
bool alignToEdge(Shape& shape, const std::vector<util::Vector3f>& vertices, const util::Matrixf& m,
                 const util::Mesh::Polygon& edgePrimitive, UpAxis upAxis);
// Pivot at the point with the normal on the up axis (Z; Y too with usePivotAxis, where the former
// pivot's axes give the other directions). Zero scope.
bool alignToPoint(Shape& shape, const std::vector<util::Vector3f>& vertices, const util::Matrixf& m,
                  const util::Mesh::Polygon& pointPrimitive, bool usePivotAxis, UpAxis upAxis);
// Pivot at a corner of edge e, x along the edge, the normal on the up axis; the scope is the
// face's rectangle with the given depth (plus the face's own thickness).
bool alignToFace(Shape& shape, const util::Mesh& mesh, const util::Matrixf& m, std::uint32_t face, std::uint32_t edge,
                 UpAxis upAxis, float depth);
// Aligns to the face (edge 0, y up, depth |depth|; a negative depth turns the frame 180 degrees
// about x), maps the points into the new scope frame and re-expresses the trim planes. Throws
// util::Matrixf::SingularMatrixException for a singular scope frame.
bool setScopeFromFaceAndMapPoints(Shape& shape, const util::Mesh& mesh, const util::Matrixf& m, std::uint32_t face,
                                  std::vector<util::Vector3f>& points, float depth);
// Puts the pivot on a face and edge (mode and selectors as the rule operation passes them), an
// edge or a point of the geometry, all meshes counted as one, and fits the scope around the
// geometry, which keeps its place. applyReference takes the geometry through pivot, scope and
// fit into object coordinates; without it the geometry's coordinates are object coordinates.
// False, with the shape unchanged, when nothing could be aligned.
bool alignScopeToGeometry(Shape& shape, UpAxis upAxis, std::int32_t mode, std::int32_t faceArg, std::int32_t edgeArg,
                          const util::Matrixf& world, bool applyReference);
// Places the scope on the single face of a lot (y up) and rebuilds the mesh, per corner, in the
// new pivot frame as the geometry "initFromLot". A zero-area lot is only reported.
void initFromLot(Shape& shape);

} // namespace core::ops
