#pragma once

#include "util/GeometryPtr.h"

namespace core {

// The geometry of a default-constructed shape: the unit cube, made once per process and
// shared by every default shape.
util::GeometryPtr defaultShapeGeometry();

} // namespace core
