/*
 * Applies 4 x 4 matrices to points and to axis-aligned boxes; a box is rebuilt from its
 * transformed corners.
 */
#include "webscene/Transformations.h"

// The translation sits in m[12] to m[14]: with 10 in m[12] and the rest identity, (1, 2, 3)
// becomes (11, 2, 3).
std::vector<double> transformPoint(const std::vector<double>& m, const std::vector<double>& p) {
    const double x = p[0], y = p[1], z = p[2];
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    return {(m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
            (m[2] * x + m[6] * y + m[10] * z + m[14]) / w};
}

gnrx::BoundingBox transformBox(const gnrx::BoundingBox& box, const std::vector<double>& matrix) {
    gnrx::BoundingBox result;
    if (!box.isModified())
        return result;
    const std::vector<double>& lo = box.getMin();
    const std::vector<double>& hi = box.getMax();
    // Bits 0, 1 and 2 choose the upper x, y and z: corner 5 takes hi, lo, hi.
    for (int corner = 0; corner < 8; ++corner) {
        const std::vector<double> p =
            transformPoint(matrix, {(corner & 1) != 0 ? hi[0] : lo[0], (corner & 2) != 0 ? hi[1] : lo[1],
                                    (corner & 4) != 0 ? hi[2] : lo[2]});
        result.add(p[0], p[1], p[2]);
    }
    return result;
}
