/*
 * Moves a shape's pivot to one corner of its scope and renames the axes so that they run from that
 * corner into the box. A signed axis table drives the change: one entry per new axis decides which
 * old axis, size and fit range it takes over. The old frames are saved first, then position, size,
 * fit box and rotation are written, and finally the geometry and trim planes are re-expressed
 * against the finished pivot.
 */
#include "operations/scope/SetPivot.h"

#include "shape/AxisFrame.h"

#include "util/Geometry.h"
#include "util/UnitCube.h"

#include <array>
#include <cmath>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3f;

// New pivot axes (x, y, z) as signed old scope axes (1 X, 2 Y, 3 Z), per orientation (xyz, yzx,
// zxy) and corner; each triple is right-handed and points from its corner into the box.
constexpr std::array<std::array<std::array<std::int8_t, 3>, 8>, 3> PIVOT_AXES = {{
    {{{1, 2, 3}, {3, 2, -1}, {-1, 2, -3}, {-3, 2, 1}, {3, -2, 1}, {-1, -2, 3}, {-3, -2, -1}, {1, -2, -3}}},
    {{{3, 1, 2}, {-1, 3, 2}, {-3, -1, 2}, {1, -3, 2}, {1, 3, -2}, {3, -1, -2}, {-1, -3, -2}, {-3, 1, -2}}},
    {{{2, 3, 1}, {2, -1, 3}, {2, -3, -1}, {2, 1, -3}, {-2, 1, 3}, {-2, 3, -1}, {-2, -1, -3}, {-2, -3, 1}}},
}};

float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
float component(const Vector3f& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

} // namespace

// An orientation outside 1 to 3 changes nothing. Any corner number is accepted: 9 wraps to 1 and
// -1 to 7.
void setPivot(Shape& shape, PivotOrientation pivotOrientation, std::int32_t corner) {
    const auto orientation = static_cast<std::int32_t>(pivotOrientation);
    if (orientation < 1 || orientation > 3)
        return;
    // The remainder of any int lies in -7 ... 7, so the wrap cannot overflow.
    const auto wrapped = static_cast<std::size_t>((corner % 8 + 8) % 8);
    const auto& axes = PIVOT_AXES[static_cast<std::size_t>(orientation - 1)][wrapped];

    if (shape.geometry) {
        const std::array<float, 6> box = shape.geometry->getBoundingBox();
        // A geometry without vertices has no extent to compare.
        if (box[0] <= box[3]) {
            // A flat axis gets size exactly 0. This happens before the scope transform is read, so
            // the corner is computed with the corrected size.
            for (int i = 0; i < 3; ++i) {
                if (box[3 + i] - box[i] < 1e-8f)
                    component(shape.scopeSize, i) = 0.0f;
            }
        }
    }

    Matrixf oldPivot;
    shape.getPivotTrafo(oldPivot);
    // Two frames are needed: scopeFrame has position and rotation but no size, while placed also
    // takes in the scope transform that maps the unit cube onto the scope. Both must be built
    // before the scope fields are cleared.
    Matrixf scopeFrame = oldPivot;
    Matrixf::translate(scopeFrame, shape.scopeTranslation);
    Matrixf::rotateEuler(scopeFrame, shape.scopeRotation);
    Matrixf scope, placed;
    shape.getScopeTrafo(scope);
    Matrixf::multiply(placed, oldPivot, scope);

    const auto& c = util::UNIT_CUBE_VERTICES[wrapped];
    shape.pivotPosition = mapPoint(placed, Vector3f{c[0], c[1], c[2]});
    shape.scopeTranslation = Vector3f{0, 0, 0};
    shape.scopeRotation = Vector3f{0, 0, 0};

    // A copy is needed because the loop writes the shape's sizes in the new order while still
    // reading the old ones.
    const Vector3f oldSize{std::fabs(shape.scopeSize.x), std::fabs(shape.scopeSize.y), std::fabs(shape.scopeSize.z)};
    const bool defaultFit = !shape.geometry || util::Geometry::hasDefaultFitBox(shape.geometry);
    std::array<float, 3> fitSize{1, 1, 1}, fitOffset{0, 0, 0};
    if (shape.geometry) {
        fitSize = shape.geometry->getFitSize();
        fitOffset = shape.geometry->getFitOffset();
    }
    std::array<float, 3> newFitSize{}, newFitOffset{};
    std::array<Vector3f, 3> newAxes;
    for (int i = 0; i < 3; ++i) {
        // For xyz and corner 1 the entry is (3, 2, -1): new x is old z, new z is old x reversed,
        // and size (4, 5, 6) becomes (6, 5, 4). The reversed axis also reflects its fit range, so
        // offset 0.2 with size 0.5 becomes 0.3.
        const int j = std::abs(axes[static_cast<std::size_t>(i)]) - 1;
        const float sign = axes[static_cast<std::size_t>(i)] < 0 ? -1.0f : 1.0f;
        const auto uj = static_cast<std::size_t>(j);
        const auto ui = static_cast<std::size_t>(i);
        newAxes[ui] =
            Vector3f{sign * scopeFrame.m[4 * uj], sign * scopeFrame.m[4 * uj + 1], sign * scopeFrame.m[4 * uj + 2]};
        component(shape.scopeSize, i) = component(oldSize, j);
        newFitSize[ui] = fitSize[uj];
        newFitOffset[ui] = sign > 0.0f ? fitOffset[uj] : 1.0f - fitOffset[uj] - fitSize[uj];
    }
    if (!defaultFit)
        util::Geometry::setFitBox(shape.geometry, newFitSize, newFitOffset);

    // The axes come from scopeFrame and are therefore in object coordinates, as the pivot rotation
    // requires.
    Matrixf::anglesFromAxes(newAxes[0], newAxes[1], newAxes[2], shape.pivotRotation.x, shape.pivotRotation.y,
                            shape.pivotRotation.z);
    Matrixf newPivot;
    // Valid only now that both the position and the rotation of the pivot are written.
    shape.getPivotTrafo(newPivot);
    if (shape.geometry) {
        Matrixf toNew, m;
        // Neither frame contains the size, so this step only turns and shifts; the extents are
        // already in scopeSize in their new order.
        Matrixf::multiply(toNew, Matrixf::invertOrThrow(newPivot), scopeFrame);
        Matrixf::multiply(m, toNew, shape.geometry->getFitTrafo());
        shape.geometry.reset(new util::Geometry(*shape.geometry, m));
    }
    shape.transformTrimPlanes(oldPivot);
}

} // namespace core::ops
