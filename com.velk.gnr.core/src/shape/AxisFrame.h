#pragma once

#include "util/Matrix.h"

#include <cstdint>

namespace core {

// The point and the direction under the matrix, by value.
inline util::Vector3f mapPoint(const util::Matrixf& m, const util::Vector3f& p) {
    util::Vector3f r;
    util::Matrixf::transformPoint(m, p, r);
    return r;
}

inline util::Vector3f mapVector(const util::Matrixf& m, const util::Vector3f& v) {
    util::Vector3f r;
    util::Matrixf::transformVector(m, v, r);
    return r;
}

// M e_i with component k cleared, normalised; false (out left unnormalised) when it was shorter
// than 8e-4.
bool projectFrameAxis(int i, int k, const util::Matrixf& m, util::Vector3f& out);

// A right-handed frame whose axis `axis` (0, 1, 2) is exactly the reference frame's unit axis
// and whose other axes follow the orientation m; another axis leaves the outputs unchanged.
void completeAxisFrame(const util::Matrixf& m, int axis, util::Vector3f& x, util::Vector3f& y, util::Vector3f& z);

} // namespace core
