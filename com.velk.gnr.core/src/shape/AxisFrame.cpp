/*
 * Builds an orthonormal frame around a fixed unit axis: one axis of the orientation is projected
 * onto the plane perpendicular to it, and a cross product gives the third.
 */
#include "shape/AxisFrame.h"

#include <cmath>

namespace core {

namespace {

using util::Matrixf;
using util::Vector3f;

float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

} // namespace

bool projectFrameAxis(int i, int k, const Matrixf& m, Vector3f& out) {
    Vector3f axis;
    component(axis, i) = 1.0f;
    Matrixf::transformPoint(m, axis, out);
    component(out, k) = 0.0f;
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    // Nearly parallel to axis k: dividing by so small a length would give a direction made mostly
    // of rounding error.
    if (length < 8e-4f)
        return false;
    out = Vector3f{out.x / length, out.y / length, out.z / length};
    return true;
}

void completeAxisFrame(const Matrixf& m, int axis, Vector3f& x, Vector3f& y, Vector3f& z) {
    switch (axis) {
    case 0:
        x = Vector3f{1, 0, 0};
        if (projectFrameAxis(2, 0, m, z)) {
            // The operand order keeps the frame right-handed: for an identity m, (0,0,1) x (1,0,0)
            // = (0,1,0).
            y = cross(z, x);
        } else {
            // The result can be ignored for a rotation m: its z axis lies almost along x here, so
            // its y axis is nearly perpendicular and projects to about full length.
            projectFrameAxis(1, 0, m, y);
            z = cross(x, y);
        }
        break;
    case 1:
        y = Vector3f{0, 1, 0};
        if (projectFrameAxis(0, 1, m, x)) {
            z = cross(x, y);
        } else {
            projectFrameAxis(2, 1, m, z);
            x = cross(y, z);
        }
        break;
    case 2:
        z = Vector3f{0, 0, 1};
        if (projectFrameAxis(0, 2, m, x)) {
            y = cross(z, x);
        } else {
            projectFrameAxis(1, 2, m, y);
            x = cross(y, z);
        }
        break;
    default:
        break;
    }
}

} // namespace core
