#pragma once

#include "shape/Shape.h"

namespace core::ops {

// Cuts the geometry at the trim planes that trimHorizontal and trimVertical let apply, keeps the
// inner side and refits the scope. Trimmed away, the geometry becomes one empty mesh "empty asset
// after trim" and the size 0.
void trim(Shape& shape);

} // namespace core::ops
