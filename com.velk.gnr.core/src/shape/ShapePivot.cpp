/*
 * Moves a shape's pivot to a chosen corner of its scope box and turns its axes to one of three
 * orientations, so that the scope starts at that corner without translation or rotation. A table
 * gives the new axes as signed old ones; scope size, fit box and pivot rotation are all derived
 * from one row of it, so they agree. The old frames are captured before the pivot changes, because
 * the geometry and the trim planes are converted from them at the end.
 */
#include "shape/Shape.h"

#include "shape/AxisFrame.h"

#include "util/Geometry.h"
#include "util/UnitCube.h"

#include <array>
#include <cmath>

namespace core {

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

float& component(Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float component(const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

} // namespace

void Shape::setPivot(std::int32_t orientation, std::int32_t corner) {
    if (orientation < 1 || orientation > 3)
        return;
    // The remainder of any int lies in -7 ... 7, so the wrap cannot overflow.
    const auto wrapped = static_cast<std::size_t>((corner % 8 + 8) % 8);
    // Corner -1 wraps to 7 and corner 9 to 1.
    const auto& axes = PIVOT_AXES[static_cast<std::size_t>(orientation - 1)][wrapped];

    if (geometry) {
        const std::array<float, 6> box = geometry->getBoundingBox();
        // A geometry without vertices has no extent to compare.
        if (box[0] <= box[3]) {
            for (int i = 0; i < 3; ++i) {
                // An extent below 1e-8 counts as flat and the size becomes exactly 0;
                // getScopeTrafo still keeps its matrix invertible.
                if (box[3 + i] - box[i] < 1e-8f)
                    component(scopeSize, i) = 0.0f;
            }
        }
    }

    Matrixf oldPivot;
    getPivotTrafo(oldPivot);
    // The scope's axes without its size: directions read from it are not scaled, while placed,
    // which includes the size, locates the corner.
    Matrixf scopeFrame = oldPivot;
    Matrixf::translate(scopeFrame, scopeTranslation);
    Matrixf::rotateEuler(scopeFrame, scopeRotation);
    Matrixf scope, placed;
    getScopeTrafo(scope);
    Matrixf::multiply(placed, oldPivot, scope);

    const auto& c = util::UNIT_CUBE_VERTICES[wrapped];
    pivotPosition = mapPoint(placed, Vector3f{c[0], c[1], c[2]});
    scopeTranslation = Vector3f{0, 0, 0};
    scopeRotation = Vector3f{0, 0, 0};

    // The sizes are copied because the loop writes scopeSize while it still reads other
    // components. Row {3, 2, -1} turns size (2, 3, 4) into (4, 3, 2); a negative size loses its
    // sign.
    const Vector3f oldSize{std::fabs(scopeSize.x), std::fabs(scopeSize.y), std::fabs(scopeSize.z)};
    const bool defaultFit = !geometry || util::Geometry::hasDefaultFitBox(geometry);
    std::array<float, 3> fitSize{1, 1, 1}, fitOffset{0, 0, 0};
    if (geometry) {
        fitSize = geometry->getFitSize();
        fitOffset = geometry->getFitOffset();
    }
    std::array<float, 3> newFitSize{}, newFitOffset{};
    std::array<Vector3f, 3> newAxes;
    for (int i = 0; i < 3; ++i) {
        const int j = std::abs(axes[static_cast<std::size_t>(i)]) - 1;
        const float sign = axes[static_cast<std::size_t>(i)] < 0 ? -1.0f : 1.0f;
        const auto uj = static_cast<std::size_t>(j);
        const auto ui = static_cast<std::size_t>(i);
        newAxes[ui] = Vector3f{sign * scopeFrame.m[4 * uj], sign * scopeFrame.m[4 * uj + 1],
                               sign * scopeFrame.m[4 * uj + 2]};
        component(scopeSize, i) = component(oldSize, j);
        newFitSize[ui] = fitSize[uj];
        // A reversed axis measures the offset from the other end: offset 0.2 with size 0.5 becomes
        // 0.3.
        newFitOffset[ui] = sign > 0.0f ? fitOffset[uj] : 1.0f - fitOffset[uj] - fitSize[uj];
    }
    if (!defaultFit)
        util::Geometry::setFitBox(geometry, newFitSize, newFitOffset);

    Matrixf::anglesFromAxes(newAxes[0], newAxes[1], newAxes[2], pivotRotation.x, pivotRotation.y, pivotRotation.z);
    Matrixf newPivot;
    getPivotTrafo(newPivot);
    if (geometry) {
        Matrixf toNew, m;
        Matrixf::multiply(toNew, Matrixf::invertOrThrow(newPivot), scopeFrame);
        Matrixf::multiply(m, toNew, geometry->getFitTrafo());
        geometry.reset(new util::Geometry(*geometry, m));
    }
    transformTrimPlanes(oldPivot);
}

} // namespace core
