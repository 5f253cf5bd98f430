/*
 * Tests the vertices against two parallel planes, then sorts the faces by stored normal into caps,
 * which are only counted, and sides, which must pass a shape test and an angle test; the first
 * failure ends the search.
 */
#include "util/mesh/IsPrismAlongAxis.h"

#include "util/mesh/IsRectangle.h"

#include <cmath>
#include <cstddef>

namespace util::mesh {

namespace {

constexpr double ANGLE_TOLERANCE_DEGREES = 0.05;
constexpr double RAD_TO_DEG = 57.29577951308232;

float component(const Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// How far a cap normal may stray from the axis, per component.
const float CAP_TOLERANCE = static_cast<float>(std::tan(ANGLE_TOLERANCE_DEGREES / RAD_TO_DEG));

} // namespace

bool isPrismAlongAxis(const Mesh& mesh, const PrismAlongAxis& prism) {
    const int axis = prism.axis;
    if (axis < 0 || axis > 2)
        return false;
    for (const Vector3f& v : mesh.vertices) {
        const float x = component(v, axis);
        // Negating <= instead of writing > makes a NaN distance fail, since an ordered comparison
        // with NaN is false.
        if (!(std::fabs(x - prism.low) <= prism.tolerance) && !(std::fabs(x - prism.high) <= prism.tolerance))
            return false;
    }
    const Vector3f u{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    std::size_t caps = 0;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const Vector3f& n = mesh.faces[f].normal;
        bool cap = true;
        // The sign of the normal is dropped, so with axis 2 both (0, 0, 1) and (0, 0, -1) are
        // caps.
        for (int j = 0; j < 3 && cap; ++j)
            cap = std::fabs(std::fabs(component(n, j)) - component(u, j)) <= CAP_TOLERANCE;
        if (cap) {
            ++caps;
            continue;
        }
        const bool side = prism.sides == PrismSides::RECTANGLES ? isRectangle(mesh, f, ANGLE_TOLERANCE_DEGREES)
                                                                : mesh.isFacePlanar(f, ANGLE_TOLERANCE_DEGREES);
        if (!side)
            return false;
        if (!(std::fabs(double(angleBetween(u, n)) * RAD_TO_DEG - 90.0) <= ANGLE_TOLERANCE_DEGREES))
            return false;
    }
    // No caps at all means an open tube, which still passes.
    return caps == 0 || caps == 2;
}

} // namespace util::mesh
