/*
 * Carries out the scope and pivot operations of a rule on the current shape. Each operation
 * fetches that shape from the context under its own name, turns selectors and doubles into the
 * types the workers expect, and then either edits the scope fields directly or hands over to a
 * worker that takes the Shape itself. The alignment operations also pass on the context's object
 * rotation where world directions matter. Because edits are made in place, values that depend on
 * the old scope are computed before the first field is written.
 */
#include "operations/scope/ScopeOperations.h"

#include "operations/OperationSupport.h"
#include "operations/scope/AlignToGeometry.h"
#include "operations/scope/ScopeEdits.h"
#include "operations/scope/SetPivot.h"

#include "gnrx/LogFormatter.h"
#include "util/EulerAngleDifference.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Vector3.h"

#include <cstdint>
#include <stdexcept>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3f;
using Scale = srb::sel::Selector<"Scale">;

// size refers to the live scope size, so the caller may store the result only after all three
// values are resolved; returning a complete vector ensures that.
Vector3f resolvedScale(const core::Shape& shape, Scale xMode, double x, Scale yMode, double y, Scale zMode, double z) {
    const Vector3f& size = shape.scopeSize;
    return Vector3f{static_cast<float>(resolveScaleValue(0, size, xMode, x)),
                    static_cast<float>(resolveScaleValue(1, size, yMode, y)),
                    static_cast<float>(resolveScaleValue(2, size, zMode, z))};
}

Matrixf rotation(const Vector3f& angles) {
    Matrixf m;
    Matrixf::fromEulerAngles(m, angles.x, angles.y, angles.z);
    return m;
}

// The scope centre in pivot coordinates: T(position) R(rotation) applied to half the size.
Vector3f scopeCentre(const core::Shape& shape) {
    const Vector3f half{shape.scopeSize.x * 0.5f, shape.scopeSize.y * 0.5f, shape.scopeSize.z * 0.5f};
    Vector3f turned;
    Matrixf::transformVector(rotation(shape.scopeRotation), half, turned);
    return shape.scopeTranslation + turned;
}

// Pivots differ from shape to shape, so two centres can be compared only after each has gone
// through its own pivot into object coordinates.
Vector3f objectCentre(const core::Shape& shape) {
    Matrixf pivot;
    shape.getPivotTrafo(pivot);
    Vector3f out;
    Matrixf::transformPoint(pivot, scopeCentre(shape), out);
    return out;
}

// Any value other than zUp selects Y.
UpAxis upAxisOf(srb::sel::Selector<"UpAxisSelector"> up) {
    return up == srb::sel::Selector<"UpAxisSelector">::of("zUp") ? UpAxis::Z : UpAxis::Y;
}

// Face codes of the worker: -4 any, -3 largest, -2 lowest in world coordinates, -5 none.
std::int32_t faceCode(srb::sel::Selector<"FaceSelector"> face) {
    using F = srb::sel::Selector<"FaceSelector">;
    // This selector type has no branch for -4; a value that is neither of the two gives -5.
    return face == F::of("largest") ? -3 : face == F::of("world$lowest") ? -2 : -5;
}

std::int32_t faceCode(srb::sel::Selector<"FaceSelectorAny"> face) {
    using F = srb::sel::Selector<"FaceSelectorAny">;
    return face == F::of("any") ? -4 : face == F::of("largest") ? -3 : face == F::of("world$lowest") ? -2 : -5;
}

// Edge codes of the worker: -2 longest, -1 lowest in world coordinates, -3 none.
std::int32_t edgeCode(srb::sel::Selector<"EdgeSelector"> edge) {
    using E = srb::sel::Selector<"EdgeSelector">;
    return edge == E::of("longest") ? -2 : edge == E::of("world$lowest") ? -1 : -3;
}

// kind tells the worker how to read the two numbers: 0 for two indices, 1 for a face code with an
// edge index, 2 for a face index with an edge code, 3 for two codes. It must match the callers
// below, since codes and indices share the same integer type.
void alignToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, std::int32_t kind,
                     std::int32_t face, std::int32_t edge) {
    core::Shape& shape = currentShape(context, "alignScopeToGeometry");
    alignScopeToGeometry(shape, upAxisOf(up), kind, face, edge, context.objectRotation(), true);
}

} // namespace

void t(OperationContext& context, Scale xMode, double x, Scale yMode, double y, Scale zMode, double z) {
    core::Shape& shape = currentShape(context, "t");
    shape.translateScope(resolvedScale(shape, xMode, x, yMode, y, zMode, z));
}

void s(OperationContext& context, Scale xMode, double x, Scale yMode, double y, Scale zMode, double z) {
    core::Shape& shape = currentShape(context, "s");
    // Only the size is replaced; origin, rotation and geometry object stay as they are.
    shape.scopeSize = resolvedScale(shape, xMode, x, yMode, y, zMode, z);
}

// The angles are added component by component and the scope is not refitted, so the geometry turns
// with the scope, in contrast to rotateScope.
void r(OperationContext& context, double x, double y, double z) {
    core::Shape& shape = currentShape(context, "r");
    shape.scopeRotation =
        shape.scopeRotation + Vector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void r(OperationContext& context, srb::sel::Selector<"CenterSelector"> center, double x, double y, double z) {
    core::Shape& shape = currentShape(context, "r");
    const Vector3f angles{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (center == srb::sel::Selector<"CenterSelector">::of("scopeCenter")) {
        // The centre depends on the old rotation, so the origin is moved before the angles are
        // added. An unturned scope at the origin with size (2, 2, 0) and z = 180 has centre (1, 1,
        // 0); the offset (-1, -1, 0) turns to (1, 1, 0) and the origin lands on (2, 2, 0).
        const Vector3f c = scopeCentre(shape);
        Vector3f turned;
        Matrixf::transformVector(rotation(angles), shape.scopeTranslation - c, turned);
        shape.scopeTranslation = c + turned;
    }
    shape.scopeRotation = shape.scopeRotation + angles;
}

void rotateScope(OperationContext& context, double x, double y, double z) {
    // The type of the first argument selects the Shape overload from ScopeEdits, so this is not a
    // recursive call. The other forwarding operations here rely on the same distinction.
    rotateScope(currentShape(context, "rotateScope"), static_cast<float>(x), static_cast<float>(y),
                static_cast<float>(z));
}

void center(OperationContext& context, srb::sel::Selector<"AxesSelector"> axes) {
    core::Shape& shape = currentShape(context, "center");
    const core::Shape* previous = context.previousShape();
    // Without a previous shape there is no target and the scope stays where it is.
    if (previous == nullptr)
        return;
    const Vector3f d = objectCentre(*previous) - objectCentre(shape);
    // Along the current scope axes: the transposed rotation R(pivot) R(scope).
    Matrixf axesFrame;
    Matrixf::multiply(axesFrame, rotation(shape.pivotRotation), rotation(shape.scopeRotation));
    // Each component is the dot product of d with one column of the frame, that is, with one scope
    // axis. The axis selection below has to act on these values, because in object coordinates a
    // turned scope would mix the axes.
    Vector3f local{axesFrame[0] * d.x + axesFrame[1] * d.y + axesFrame[2] * d.z,
                   axesFrame[4] * d.x + axesFrame[5] * d.y + axesFrame[6] * d.z,
                   axesFrame[8] * d.x + axesFrame[9] * d.y + axesFrame[10] * d.z};
    using A = srb::sel::Selector<"AxesSelector">;
    // With no rotations and d = (4, 1, 0), the selector x leaves (4, 0, 0) and xy moves by all of
    // d. An unknown selector only logs and keeps all three.
    bool keep[3] = {true, true, true};
    if (axes == A::of("x"))
        keep[1] = keep[2] = false;
    else if (axes == A::of("xy"))
        keep[2] = false;
    else if (axes == A::of("xz"))
        keep[1] = false;
    else if (axes == A::of("y"))
        keep[0] = keep[2] = false;
    else if (axes == A::of("yz"))
        keep[0] = false;
    else if (axes == A::of("z"))
        keep[0] = keep[1] = false;
    else if (!(axes == A::of("xyz")))
        gnrx::LogFormatter(gnr::LOG_WARNING, "Rule '%s' : Unknown center selector.") % context.ruleName();
    if (!keep[0])
        local.x = 0;
    if (!keep[1])
        local.y = 0;
    if (!keep[2])
        local.z = 0;
    shape.translateScope(local);
}

void mirror(OperationContext& context, bool x, bool y, bool z) {
    core::Shape& shape = currentShape(context, "mirror");
    // Returning early without flags avoids touching the geometry for a mirror that would change
    // nothing.
    if (!(x || y || z) || !shape.geometry)
        return;
    util::Geometry::mirror(shape.geometry, x, y, z);
    // Each reflection swaps the orientation of the faces and two cancel out: x and y together
    // amount to a half turn and need no reversal, while one or three flags do.
    if ((int(x) + int(y) + int(z)) % 2 == 1)
        util::Geometry::reverseNormals(shape.geometry);
}

void mirrorScope(OperationContext& context, bool x, bool y, bool z) {
    mirrorScope(currentShape(context, "mirrorScope"), x, y, z);
}

void setPivot(OperationContext& context, srb::sel::Selector<"AxisMapSelector"> axisMap, double corner) {
    core::Shape& shape = currentShape(context, "setPivot");
    // This test comes before the selector is looked at, so a shape without primitives gives the
    // warning even for an unknown axis order.
    if (!hasPrimitives(shape.geometry.get())) {
        context.addSRLWarning(L"Processor::setPivot(): empty mesh encountered, aborting execution.");
        return;
    }
    using M = srb::sel::Selector<"AxisMapSelector">;
    // Other selectors leave the shape alone without a message. After this test the last branch of
    // the choice below can only mean zxy.
    if (!(axisMap == M::of("xyz") || axisMap == M::of("yzx") || axisMap == M::of("zxy")))
        return;
    const PivotOrientation orientation = axisMap == M::of("xyz")   ? PivotOrientation::XYZ
                                         : axisMap == M::of("yzx") ? PivotOrientation::YZX
                                                                   : PivotOrientation::ZXY;
    setPivot(shape, orientation, countFromFloat(corner));
}

void alignScopeToAxes(OperationContext& context) {
    alignScopeToAxes(currentShape(context, "alignScopeToAxes"), AxesSelector::WORLD_XYZ, context.objectRotation());
}

void alignScopeToAxes(OperationContext& context, srb::sel::Selector<"AlignAxesSelector"> axes) {
    // The selector's number is used directly as the enumerator, so both numberings must stay in
    // step. A number outside 0 to 10 makes the worker throw.
    alignScopeToAxes(currentShape(context, "alignScopeToAxes"), static_cast<AxesSelector>(axes.value()),
                     context.objectRotation());
}

void alignScopeToGeometryBBox(OperationContext& context, srb::sel::Selector<"AlignBBoxAxes"> axes) {
    // The same direct cast, but here the worker ignores a number outside 0 to 5 and changes
    // nothing.
    alignScopeToGeometryBBox(currentShape(context, "alignScopeToGeometryBBox"), static_cast<BBoxAxes>(axes.value()));
}

void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, double edgeIndex) {
    // Only the edge is chosen by the caller; the face index is fixed at 0.
    alignToGeometry(context, up, 0, 0, countFromFloat(edgeIndex));
}

void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, double faceIndex,
                          double edgeIndex) {
    alignToGeometry(context, up, 0, countFromFloat(faceIndex), countFromFloat(edgeIndex));
}

void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up,
                          srb::sel::Selector<"FaceSelector"> face, double edgeIndex) {
    alignToGeometry(context, up, 1, faceCode(face), countFromFloat(edgeIndex));
}

void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up, double faceIndex,
                          srb::sel::Selector<"EdgeSelector"> edge) {
    alignToGeometry(context, up, 2, countFromFloat(faceIndex), edgeCode(edge));
}

void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up,
                          srb::sel::Selector<"FaceSelectorAny"> face, srb::sel::Selector<"EdgeSelector"> edge) {
    alignToGeometry(context, up, 3, faceCode(face), edgeCode(edge));
}

void alignScopeToGeometry(OperationContext& context, srb::sel::Selector<"UpAxisSelector"> up,
                          srb::sel::Selector<"Auto"> /*automatic*/) {
    // Face -1 with edge 0 is a pair that faceCode and edgeCode never return, so under kind 3 it
    // cannot be confused with a real selection.
    alignToGeometry(context, up, 3, -1, 0);
}

double eulerAngleDiff(double x1, double y1, double z1, double x2, double y2, double z2,
                      srb::sel::Selector<"CoordSelector"> component) {
    const std::int32_t axis = component.value();
    // Checked first because the choice at the end would return z for any number other than 0 and
    // 1.
    if (axis < 0 || axis > 2)
        throw std::runtime_error("eulerAngleDiff: unknown coordinate selector");
    // The angles are narrowed to float here, so the returned double has float precision only.
    const Vector3f d =
        util::eulerAngleDifference(Vector3f{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1)},
                                   Vector3f{static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z2)});
    return axis == 0 ? d.x : axis == 1 ? d.y : d.z;
}

} // namespace core::ops
