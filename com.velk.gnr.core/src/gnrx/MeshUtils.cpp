/*
 * Transforms packed xyz triples in place by a 4x4 matrix stored column by column; elements 12 to
 * 14 are the translation, the bottom row is not applied, and a trailing incomplete triple stays
 * unchanged.
 */
#include "gnrx/MeshUtils.h"

#include <stdexcept>

namespace gnrx {

void MeshUtils::transformCoords(std::vector<double>& coords, const std::vector<double>& m) {
    // A short matrix would be read past its end.
    if (m.size() < 16)
        throw std::invalid_argument("transformCoords: the matrix needs 16 values");
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        const double x = coords[i], y = coords[i + 1], z = coords[i + 2];
        coords[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
        coords[i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        coords[i + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
}

} // namespace gnrx
