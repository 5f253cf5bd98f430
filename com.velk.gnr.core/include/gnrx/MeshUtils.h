#pragma once

#include "gnr/Export.h"

#include <vector>

namespace gnrx {

// Geometry helpers for encoders.
class GNR_API MeshUtils {
public:
    // Transforms x, y, z triples in place by a column-major 4x4 matrix of 16 values (translation
    // in elements 12 to 14; elements 3, 7, 11 and 15 are not read). The coordinate count must be
    // a multiple of 3 (a trailing partial triple is left alone); a matrix of fewer than 16
    // values throws std::invalid_argument.
    static void transformCoords(std::vector<double>& coords, const std::vector<double>& matrix);
};

} // namespace gnrx
