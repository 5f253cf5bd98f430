#pragma once

// The placement of one prototype instance in the scene's frame (z up, centimetres), from the
// instance's column-major 4 x 4 transformation in the runtime's frame (y up, metres).

#include <array>
#include <vector>

namespace unreal {

struct InstanceTransform {
    std::array<float, 4> rotation{0, 0, 0, 1}; // quaternion x, y, z, w
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 3> scale{1, 1, 1};
};

// The sign of the determinant times the axis lengths is the scale, the rotation that of the
// axes divided by their lengths (a zero-length axis contributes 0, so no value is NaN), second
// and third components exchanged. Fewer than 16 values count as the identity.
InstanceTransform toInstanceTransform(const std::vector<double>& m);

} // namespace unreal
