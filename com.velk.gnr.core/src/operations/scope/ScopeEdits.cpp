// Scope edits that keep the geometry in place: alignment to world or object axes and to the
// geometry's smallest rectangle, scope rotation, mirroring and the size adaptation of inserts.
#include "operations/scope/ScopeEdits.h"

#include "shape/AxisFrame.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/polygon/MinAreaRect.h"

#include <cmath>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3f;

Matrixf rotation(const Vector3f& angles) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, angles.x, angles.y, angles.z);
    return r;
}

// Keeps the upper 3x3 block and drops the translation. Storage is column-major: column c starts at
// m[4 * c] and the translation sits at 12 to 14.
Matrixf rotationPart(const Matrixf& m) {
    Matrixf r = Matrixf::identity();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i)
            r.m[4 * c + i] = m.m[4 * c + i];
    }
    return r;
}

// The transpose is the inverse only for a pure rotation, so m must carry no scale. The translation
// is dropped here too.
Matrixf transposedRotation(const Matrixf& m) {
    Matrixf r = Matrixf::identity();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i)
            r.m[4 * c + i] = m.m[4 * i + c];
    }
    return r;
}

// Applied to a point, b acts first and a second, so nested products read from right to left.
Matrixf product(const Matrixf& a, const Matrixf& b) {
    Matrixf r;
    Matrixf::multiply(r, a, b);
    return r;
}

bool isZero(const Vector3f& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// No mesh has a face, an edge or a point.
bool hasNoPrimitives(const util::GeometryPtr& g) {
    // A null geometry counts as empty, and so does one with no meshes.
    if (!g)
        return true;
    for (std::size_t i = 0; i < g->getMeshCount(); ++i) {
        if (!g->getMesh(i).isEmpty())
            return false;
    }
    return true;
}

// The identity for a null geometry lets callers build their matrix chain before they test for one,
// as rotateScope does.
Matrixf fitTrafo(const util::GeometryPtr& g) {
    return g ? g->getFitTrafo() : Matrixf::identity();
}

float component(const Vector3f& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// The pivot takes the orientation n (a rotation) and moves to the new scope origin; the geometry
// is re-expressed in n's axes and the scope refitted (collapsed at its origin for a geometry
// without primitives unless alwaysTransform).
void reanchorScope(Shape& shape, const Matrixf& n, const Vector3f& angles, bool alwaysTransform) {
    Matrixf oldPivot;
    shape.getPivotTrafo(oldPivot);
    Matrixf scope;
    shape.getScopeTrafo(scope);
    // From right to left: scope to pivot to object coordinates, then into n's axes about the
    // object origin. n has no translation, so elements 12 to 14 are the old scope origin measured
    // along n's axes.
    const Matrixf toNew = product(product(transposedRotation(n), oldPivot), scope);
    if (!alwaysTransform && hasNoPrimitives(shape.geometry)) {
        shape.scopeTranslation = Vector3f{toNew.m[12], toNew.m[13], toNew.m[14]};
        shape.scopeSize = Vector3f{0, 0, 0};
    } else {
        if (shape.geometry)
            shape.geometry =
                util::GeometryPtr(new util::Geometry(*shape.geometry, product(toNew, fitTrafo(shape.geometry))));
        // Translation and rotation are already contained in toNew. They must be cleared before the
        // fit, or they would count twice.
        shape.scopeTranslation = Vector3f{0, 0, 0};
        shape.scopeRotation = Vector3f{0, 0, 0};
        shape.fitScopeToGeometry();
    }
    shape.scopeRotation = Vector3f{0, 0, 0};
    // The fitted origin is in n's axes; n turns it back into object coordinates, where the pivot
    // position lives. Only then may the translation be cleared.
    shape.pivotPosition = mapVector(n, shape.scopeTranslation);
    shape.scopeTranslation = Vector3f{0, 0, 0};
    shape.pivotRotation = angles;
    // Comes last because the shape must already hold its new pivot, while the planes are still
    // relative to the old one saved above.
    shape.transformTrimPlanes(oldPivot);
}

} // namespace

// w takes object directions to world ones, so the columns of its inverse are the world axes in
// object coordinates, which is the orientation the pivot needs.
void alignScopeToWorldAxes(Shape& shape, const Matrixf& w) {
    const Matrixf inverse = Matrixf::invertOrThrow(w);
    reanchorScope(shape, rotationPart(inverse), Matrixf::getRotationAngles(inverse), false);
}

void alignScopeToAxes(Shape& shape, AxesSelector axesSelector, const Matrixf& w) {
    const auto selector = static_cast<std::int32_t>(axesSelector);
    if (selector < 0 || selector > 10)
        throw util::RuntimeErrorST("unsupported axis!");
    if (selector == 10) {
        alignScopeToWorldAxes(shape, w);
        return;
    }
    // The current scope axes in object coordinates: pivot rotation first, scope rotation inside
    // it. Zero angles keep the identity.
    Matrixf orientation = Matrixf::identity();
    if (!isZero(shape.pivotRotation))
        orientation = rotation(shape.pivotRotation);
    if (!isZero(shape.scopeRotation))
        orientation = product(orientation, rotation(shape.scopeRotation));
    // These start as the object axes, and OBJECT_XYZ (6) uses them unchanged.
    Vector3f x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // X and WORLD_X both give axis 0, and WORLD_Z gives 9 - 7 = 2. The frame is completed in world
    // coordinates, hence w in the product, and must be turned back into object coordinates
    // afterwards.
    if (selector <= 2 || selector >= 7) {
        const int axis = selector <= 2 ? selector : selector - 7;
        completeAxisFrame(product(w, orientation), axis, x, y, z);
        const Matrixf back = rotationPart(Matrixf::invertOrThrow(w));
        x = mapVector(back, x);
        y = mapVector(back, y);
        z = mapVector(back, z);
    } else if (selector != 6) {
        completeAxisFrame(orientation, selector - 3, x, y, z);
    }
    Vector3f angles;
    Matrixf::anglesFromAxes(x, y, z, angles.x, angles.y, angles.z);
    // The matrix is rebuilt from the angles so that the geometry is turned by the same rotation
    // that pivotRotation stores.
    reanchorScope(shape, rotation(angles), angles, false);
}

void alignScopeToGeometryBBox(Shape& shape, BBoxAxes bboxAxes) {
    const auto axes = static_cast<std::int32_t>(bboxAxes);
    if (axes < 0 || axes > 5 || !shape.geometry)
        return;
    // u and v follow the normal cyclically, which makes cross(u, v) point along the normal. ZX (3)
    // gives normal 1, u = 2 (z), v = 0 (x) and preferred 2, so the long side belongs to u; for XZ
    // (2) preferred is 0 and it belongs to v.
    const int normal = axes <= 1 ? 2 : axes <= 3 ? 1 : 0;
    const int u = (normal + 1) % 3, v = (normal + 2) % 3;
    const int preferred = (axes == 1 || axes == 4) ? 1 : (axes == 3 || axes == 5) ? 2 : 0;

    Matrixf sizeTrafo;
    shape.getScopeSizeTrafo(sizeTrafo);
    const Matrixf toScope = product(sizeTrafo, shape.geometry->getFitTrafo());
    std::vector<util::Vector2d> points;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = shape.geometry->getMesh(i);
        // One kind of primitive per mesh supplies the points: points before edges, edges before
        // faces.
        const std::vector<util::Mesh::Polygon>& primitives = !mesh.points.empty()  ? mesh.points
                                                             : !mesh.edges.empty() ? mesh.edges
                                                                                   : mesh.faces;
        // Each referenced vertex is taken once per mesh. Vertices no chosen primitive uses do not
        // influence the rectangle, and indices past the vertex array are skipped.
        std::vector<bool> taken(mesh.vertices.size(), false);
        for (const util::Mesh::Polygon& p : primitives) {
            for (std::uint32_t index : p.indices) {
                if (index >= taken.size() || taken[index])
                    continue;
                taken[index] = true;
                Vector3f q;
                Matrixf::transformPoint(toScope, mesh.vertices[index], q);
                points.push_back(util::Vector2d{component(q, u), component(q, v)});
            }
        }
    }
    std::vector<bool> hull;
    util::markConvexHullVertices(points, hull);
    std::vector<util::Vector2d> hullPoints;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (hull[k])
            hullPoints.push_back(points[k]);
    }
    // Starts at zero so that a missing direction can be recognised below, before the shape has
    // been changed.
    util::Vector2d d{0, 0};
    util::getMinAreaRectDirection(hullPoints, d);
    if (d.x == 0.0 && d.y == 0.0)
        return;

    // dx, dy is the direction of axis u. If v is the preferred axis, u gets d turned by 90
    // degrees, and the v row (-dy, dx) then becomes -d, which still lies along the long side.
    double dx = u == preferred ? d.x : -d.y;
    double dy = u == preferred ? d.y : d.x;
    // A side has no sign, so the half turn with positive dx is chosen, or positive dy when dx is
    // practically zero. For YX and d = (0, 1), u starts as (-1, 0) and is flipped to (1, 0),
    // leaving v at (0, 1).
    if ((std::fabs(dx) >= 1e-6 && dx < 0) || (std::fabs(dx) < 1e-6 && dy < 0)) {
        dx = -dx;
        dy = -dy;
    }
    Vector3f rows[3];
    component(rows[u], u) = static_cast<float>(dx);
    component(rows[u], v) = static_cast<float>(dy);
    component(rows[v], u) = static_cast<float>(-dy);
    component(rows[v], v) = static_cast<float>(dx);
    rows[normal] = cross(rows[u], rows[v]);

    Matrixf oldPivot;
    shape.getPivotTrafo(oldPivot);
    // The rows are relative to the scope axes; pivot and scope rotation together carry them into
    // object coordinates. The translation has no effect on directions.
    Matrixf frame = oldPivot;
    Matrixf::translate(frame, shape.scopeTranslation);
    Matrixf::rotateEuler(frame, shape.scopeRotation);
    const Matrixf toObject = rotationPart(frame);
    Vector3f axesInObject[3];
    for (int k = 0; k < 3; ++k)
        axesInObject[k] = mapVector(toObject, rows[k]);
    Vector3f angles;
    Matrixf::anglesFromAxes(axesInObject[0], axesInObject[1], axesInObject[2], angles.x, angles.y, angles.z);
    reanchorScope(shape, rotation(angles), angles, true);
}

void rotateScope(Shape& shape, float rx, float ry, float rz) {
    Matrixf scope;
    shape.getScopeTrafo(scope);
    // Taken before the angles change: it places the geometry in pivot coordinates under the old
    // scope.
    const Matrixf g = product(scope, fitTrafo(shape.geometry));
    shape.scopeRotation = Vector3f{shape.scopeRotation.x + rx, shape.scopeRotation.y + ry, shape.scopeRotation.z + rz};
    // With nothing to fit, only the rotation changes; translation and size stay.
    if (hasNoPrimitives(shape.geometry))
        return;
    // Undoing the new rotation on the old placement expresses the geometry in the turned axes, so
    // it stays put while the scope turns. The translation is already in g and is cleared before
    // the fit.
    shape.geometry = util::GeometryPtr(
        new util::Geometry(*shape.geometry, product(transposedRotation(rotation(shape.scopeRotation)), g)));
    shape.scopeTranslation = Vector3f{0, 0, 0};
    shape.fitScopeToGeometry();
}

void mirrorScope(Shape& shape, bool x, bool y, bool z) {
    const bool flags[3] = {x, y, z};
    // The fit box is read before the geometry is mirrored and written back afterwards; a default
    // box needs neither step.
    const bool defaultFit = !shape.geometry || util::Geometry::hasDefaultFitBox(shape.geometry);
    std::array<float, 3> fitSize{1, 1, 1}, fitOffset{0, 0, 0};
    if (shape.geometry) {
        fitSize = shape.geometry->getFitSize();
        fitOffset = shape.geometry->getFitOffset();
    }
    Vector3f d{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!flags[i])
            continue;
        // An axis of size 4 moves its origin by 4 and gets size -4, so it covers the same stretch.
        // A fit box with offset 0.2 and size 0.5 is reflected to offset 1 - 0.2 - 0.5 = 0.3.
        component(d, i) = component(shape.scopeSize, i);
        component(shape.scopeSize, i) = -component(shape.scopeSize, i);
        if (!defaultFit)
            fitOffset[static_cast<std::size_t>(i)] =
                1.0f - fitOffset[static_cast<std::size_t>(i)] - fitSize[static_cast<std::size_t>(i)];
    }
    shape.translateScope(d);
    util::Geometry::mirror(shape.geometry, x, y, z);
    if (!defaultFit)
        util::Geometry::setFitBox(shape.geometry, fitSize, fitOffset);
}

void adaptScopeSizeToAsset(Shape& shape, const Vector3f& extent, const std::optional<util::Vector3d>& anchor) {
    bool zero[3];
    int zeroCount = 0;
    double ratio[3];
    for (int i = 0; i < 3; ++i) {
        const float s = component(shape.scopeSize, i), e = component(extent, i);
        zero[i] = std::fabs(s) < 1e-4f;
        zeroCount += zero[i] ? 1 : 0;
        // An asset flat along this axis gets ratio 1 instead of a division by almost zero.
        ratio[i] = std::fabs(e) <= 1e-8f ? 1.0 : double(s) / double(e);
    }
    if (zeroCount == 0)
        return;
    // The missing axis is scaled by the mean of the other two ratios. Size (0, 4, 6) with extent
    // (2, 2, 2) has ratios 2 and 3, so x becomes 2 * 2.5 = 5. The translation is left alone.
    if (zeroCount == 1) {
        for (int k = 0; k < 3; ++k) {
            if (zero[k])
                component(shape.scopeSize, k) =
                    static_cast<float>(component(extent, k) * (ratio[(k + 1) % 3] + ratio[(k + 2) % 3]) / 2.0);
        }
        return;
    }
    // Exactly one axis is given, so the search for j must end. Size (0, 6, 0) with extent (1, 2,
    // 3) has ratio 3 and becomes (3, 6, 9).
    if (zeroCount == 2) {
        int j = 0;
        while (zero[j])
            ++j;
        for (int i = 0; i < 3; ++i) {
            if (zero[i])
                component(shape.scopeSize, i) = static_cast<float>(ratio[j] * component(extent, i));
        }
    } else {
        shape.scopeSize = extent;
    }
    // The asset's anchor (or its origin) goes onto the scope origin along the recomputed axes.
    const Matrixf f = fitTrafo(shape.geometry);
    // A zero anchor is treated like none: the fit translation alone then gives the position.
    const bool useAnchor = anchor && (anchor->x != 0.0 || anchor->y != 0.0 || anchor->z != 0.0);
    Vector3f w{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!zero[i])
            continue;
        // The position is a fraction of the scope: the fit translation plus the anchor scaled by
        // the length of column i. With translation 0.25, length 0.5, anchor 1 and new size 4 it is
        // 0.75, an offset of 3. Axes that had a size keep offset 0.
        double position = f.m[12 + i];
        if (useAnchor) {
            const double cx = f.m[4 * i], cy = f.m[4 * i + 1], cz = f.m[4 * i + 2];
            const double a = i == 0 ? anchor->x : i == 1 ? anchor->y : anchor->z;
            position += std::sqrt(cx * cx + cy * cy + cz * cz) * a;
        }
        component(w, i) = static_cast<float>(position * component(shape.scopeSize, i));
    }
    // The offset is along the scope axes, while the translation is in pivot coordinates, so it is
    // turned by the scope rotation before it is subtracted.
    const Vector3f moved = isZero(shape.scopeRotation) ? w : mapVector(rotation(shape.scopeRotation), w);
    shape.scopeTranslation = Vector3f{shape.scopeTranslation.x - moved.x, shape.scopeTranslation.y - moved.y,
                                      shape.scopeTranslation.z - moved.z};
}

} // namespace core::ops
