/*
 * Subtracts two Euler rotations along a short way round: each goes through one reused matrix and
 * back to angles, then the difference is taken to the closest of several spellings of the second.
 */
#include "util/EulerAngleDifference.h"

#include "util/Matrix.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace util {

Vector3f eulerAngleDifference(const Vector3f& first, const Vector3f& second) {
    util::Matrixf m;
    util::Matrixf::fromEulerAngles(m, first.x, first.y, first.z);
    const util::Vector3f a = util::Matrixf::getRotationAngles(m);
    util::Matrixf::fromEulerAngles(m, second.x, second.y, second.z);
    const util::Vector3f b = util::Matrixf::getRotationAngles(m);
    // With a = (-170, 0, 0) and b = (170, 0, 0) the plain form is 340 away, but the fourth, (-190,
    // 0, 0), is 20 away and gives -20.
    const std::array<util::Vector3f, 5> candidates = {{
        {b.x, b.y, b.z},
        {b.x + 180.0f, 180.0f - b.y, b.z + 180.0f},
        {b.x - 180.0f, -180.0f - b.y, b.z - 180.0f},
        {b.x - 360.0f, b.y, b.z},
        {b.x, b.y, b.z - 360.0f},
    }};
    float nearest = std::numeric_limits<float>::max();
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const util::Vector3f& c = candidates[i];
        const float dx = c.x - a.x, dy = c.y - a.y, dz = c.z - a.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A NaN distance compares false, so the plain form stays chosen.
        if (distance < nearest) {
            nearest = distance;
            chosen = i;
        }
    }
    const util::Vector3f& c = candidates[chosen];
    return {c.x - a.x, c.y - a.y, c.z - a.z};
}

} // namespace util
