#pragma once

#include "util/Mesh.h"

#include <cstddef>

namespace util::mesh {

// Whether the face is a rectangle: exactly four corners, no holes, and every corner angle within
// toleranceDegrees of 90 degrees. An edge shorter than 1e-25 counts as the direction (0, 1, 0).
// A face index beyond the faces is no rectangle.
bool isRectangle(const Mesh& mesh, std::size_t face, double toleranceDegrees);

} // namespace util::mesh
