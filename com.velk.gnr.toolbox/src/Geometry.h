#pragma once

// Point arithmetic the picker and the intersector share: matrices are util::Matrixf (16 floats,
// column-major, translation in elements 12 to 14) applied to column vectors.

#include "util/Matrix.h"
#include "util/Vector3.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace toolbox {

using util::Matrixf;
using util::Vector3f;

inline constexpr float LARGEST_FLOAT = std::numeric_limits<float>::max();
// Below this |w| a point is not divided: it keeps what its caller says.
inline constexpr float MIN_W = 1e-25f;

inline Matrixf toMatrix(const float* m) {
    Matrixf out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = m[i];
    return out;
}

// False when any element is NaN or infinite: such a transform places nothing anywhere.
inline bool finiteMatrix(const Matrixf& m) {
    for (float v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The first three rows of m applied to p (no division by w).
inline Vector3f transformAffine(const Matrixf& m, const Vector3f& p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// p through m divided by |w|, so a point behind the eye is mirrored through it rather than
// refused. When |w| is not above 1e-25 nothing is written and false is returned: each caller
// decides what the point keeps.
inline bool projectPoint(const Matrixf& m, const Vector3f& p, Vector3f& out) {
    const float w = std::fabs(m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]);
    if (!(w > MIN_W))
        return false;
    const Vector3f t = transformAffine(m, p);
    out = {t.x / w, t.y / w, t.z / w};
    return true;
}

// The clip cube from -1 to 1, bounds included (a NaN coordinate is outside).
inline bool insideClipCube(const Vector3f& p) {
    return p.x >= -1.0f && p.x <= 1.0f && p.y >= -1.0f && p.y <= 1.0f && p.z >= -1.0f && p.z <= 1.0f;
}

inline Vector3f vertexAt(const std::vector<float>& positions, std::uint32_t i) {
    return {positions[3 * std::size_t{i}], positions[3 * std::size_t{i} + 1], positions[3 * std::size_t{i} + 2]};
}

} // namespace toolbox
