/*
 * Runs the geometry rule operations on the context's current shape, which each of them fetches
 * through currentShape. Operations that rebuild geometry work beside the shape and hand the result
 * to installScopeMetric, so an early return leaves the shape with what it had. Normal edits go to
 * the Shape overloads or, for two of the modes, straight to the meshes once the geometry is
 * private. Restoring copies fields from the derivation's initial shape instead of computing
 * anything.
 */
#include "operations/geometry/GeometryOperations.h"

#include "derivation/DerivationContext.h"
#include "operations/OperationSupport.h"
#include "operations/geometry/GeometryEdits.h"
#include "operations/insert/Trim.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/OrientFaces.h"
#include "util/mesh/Rectify.h"
#include "util/mesh/VertexNormals.h"

#include <cmath>

namespace core::ops {

namespace {

// The value clamped to [0, 1]; NaN gives 0.
float unitFraction(double value) {
    // The negated test also catches NaN, for which every comparison is false. So -3 and NaN give
    // 0, 0.25 stays, and 1.7 becomes 1.
    if (!(value > 0.0))
        return 0.0f;
    return value < 1.0 ? static_cast<float>(value) : 1.0f;
}

} // namespace

void cleanupGeometry(OperationContext& context, srb::sel::Selector<"ComponentSelector"> selector, double tolerance) {
    core::Shape& shape = currentShape(context, "cleanupGeometry");
    if (!shape.geometry)
        return;
    util::Matrixf size;
    shape.getScopeSizeTrafo(size);
    // A second reference for the worker: the shape's own pointer stays as it is until a result is
    // installed below.
    util::GeometryPtr handle = shape.geometry;
    const int result = util::cleanupGeometry(handle, size, selector.value(), unitFraction(tolerance));
    // A negative result means nothing was left, 1 means there is new geometry to install, and
    // other values leave the shape alone without a message.
    if (result < 0) {
        context.addSRLError(L"Whole geometry deleted, ignoring operation (keeping original geometry).");
        return;
    }
    if (result == 1)
        installScopeMetric(shape, std::move(handle));
}

void reduceGeometry(OperationContext& context, double amount) {
    core::Shape& shape = currentShape(context, "reduceGeometry");
    util::GeometryPtr copy = scopeMetricCopy(shape);
    if (!copy)
        return;
    // A reduction that left nothing would lose the geometry: the shape keeps it.
    if (copy->reduce(unitFraction(amount)) != 0 && hasPrimitives(copy.get()))
        installScopeMetric(shape, std::move(copy));
}

void rectify(OperationContext& context, double angle) {
    core::Shape& shape = currentShape(context, "rectify");
    // Written as a negation so that a NaN angle returns here too.
    if (!(angle > 0.0))
        return;
    util::GeometryPtr copy = scopeMetricCopy(shape);
    if (!copy)
        return;
    for (std::size_t i = 0; i < copy->getMeshCount(); ++i)
        util::mesh::rectify(copy->getMesh(i), static_cast<float>(angle));
    // Installed without asking whether an edge was snapped, so the refit happens for every
    // positive angle.
    installScopeMetric(shape, std::move(copy));
}

void deleteHoles(OperationContext& context) {
    core::Shape& shape = currentShape(context, "deleteHoles");
    if (!shape.geometry)
        return;
    // Looking for a hole first spares shapes without one the copy and the refit; the search stops
    // at the first mesh that has one.
    bool anyHoles = false;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount() && !anyHoles; ++i)
        anyHoles = !shape.geometry->getMesh(i).holes.empty();
    if (!anyHoles)
        return;
    util::GeometryPtr copy = scopeMetricCopy(shape);
    for (std::size_t i = 0; i < copy->getMeshCount(); ++i)
        util::mesh::deleteHoles(copy->getMesh(i));
    installScopeMetric(shape, std::move(copy));
}

void resetGeometry(Shape& shape, const Shape& initial) {
    // Only the pointer is copied, so the geometry is now shared with the initial shape, and a
    // later edit must make it private before writing. The trim planes are emptied, not taken from
    // the initial shape, and fields not listed here keep their current values.
    shape.geometry = initial.geometry;
    shape.trimPlanes.clear();
    shape.scopeSize = initial.scopeSize;
    shape.scopeTranslation = initial.scopeTranslation;
    shape.scopeRotation = initial.scopeRotation;
    shape.pivotPosition = initial.pivotPosition;
    shape.pivotRotation = initial.pivotRotation;
}

void resetGeometry(OperationContext& context) {
    core::Shape& shape = currentShape(context, "resetGeometry");
    core::DerivationContext* derivation = context.derivation();
    // Both the derivation and its initial shape can be absent; the shape then stays untouched.
    if (derivation == nullptr || !derivation->initialShape)
        return;
    resetGeometry(shape, *derivation->initialShape);
}

void trim(OperationContext& context) {
    trim(currentShape(context, "trim"));
}

void reverseNormals(OperationContext& context) {
    reverseNormals(currentShape(context, "reverseNormals"));
}

void softenNormals(OperationContext& context, double angle) {
    // A NaN angle gives flat normals, as an angle not above 0 does.
    softenNormals(currentShape(context, "softenNormals"), std::isnan(angle) ? 0.0 : angle);
}

void setNormals(OperationContext& context, srb::sel::Selector<"NormalsMode"> mode) {
    using Mode = srb::sel::Selector<"NormalsMode">;
    core::Shape& shape = currentShape(context, "setNormals");
    // The crease angle separates the first two modes. The 90 degree edges of a box lie within 180
    // and are smoothed by soft, but exceed the 30 of auto and stay sharp.
    if (mode == Mode::of("soft")) {
        softenNormals(shape, 180.0);
    } else if (mode == Mode::of("auto")) {
        softenNormals(shape, 30.0);
    } else if (mode == Mode::of("hard") || mode == Mode::of("conform")) {
        // These modes write to the meshes directly, so the geometry has to be made private here;
        // the two above leave that to the softenNormals they call.
        util::Geometry::makeUnique(shape.geometry);
        if (!shape.geometry)
            return;
        util::Matrixf m;
        if (mode == Mode::of("conform")) {
            // Orientation is judged in the world, so the full chain is built: fit acts on the mesh
            // first, then scope, pivot and the object rotation. The hard mode never reads m.
            util::Matrixf pivot, scope, a, b;
            shape.getPivotTrafo(pivot);
            shape.getScopeTrafo(scope);
            util::Matrixf::multiply(a, context.objectRotation(), pivot);
            util::Matrixf::multiply(b, a, scope);
            util::Matrixf::multiply(m, b, shape.geometry->getFitTrafo());
        }
        for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
            util::Mesh& mesh = shape.geometry->getMesh(i);
            if (mode == Mode::of("conform"))
                util::mesh::orientFaces(mesh, m);
            else
                util::mesh::clearNormals(mesh);
            // Needed after either edit, since the mesh may still hold data cached from its old
            // windings or normals.
            mesh.resetCache();
        }
    }
}

} // namespace core::ops
