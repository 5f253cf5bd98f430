#pragma once

// Component shapes; the source mesh is in the parent's scope axes, unscaled, relative to the
// scope origin.
#include "shape/Shape.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/MeshEdges.h"
#include "util/TrimPlane.h"

#include <cstdint>
#include <memory>

namespace core::ops {

// The shape of one face, edge or point of the source: a copy of the parent with a new seed,
// placed on the primitive, holding it as the geometry "from component split"; with b > 0 a face
// also gets a trim plane of half-width b through every edge it shares with another face. Null
// for a degenerate primitive; util::RuntimeErrorST for one without vertices.
std::unique_ptr<Shape> polyToShape(Shape& parent, const util::Mesh& source, const util::Mesh::Polygon& primitive,
                                   std::uint32_t face, double b, util::MeshEdgesCache& cache);
// The bounded plane half-way between face f and its neighbour across the edge (a, c), carried by
// d; null without a neighbour or when the two faces fold flat onto each other.
std::shared_ptr<util::TrimPlane> makeTrimPlane(const util::Mesh& mesh, std::uint32_t face, std::uint32_t a,
                                               std::uint32_t c, const util::Matrixf& d, double b,
                                               util::MeshEdgesCache& cache);

} // namespace core::ops
