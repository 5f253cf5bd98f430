// Scope edits that keep the geometry in place: alignment to world or object axes and to the
// geometry's smallest rectangle, scope rotation, mirroring and the size adaptation of inserts.
#include "shape/AxisFrame.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/RuntimeErrorST.h"
#include "util/polygon/MinAreaRect.h"

#include <cmath>

namespace core {

namespace {

using util::Matrixf;
using util::Vector3f;

Vector3f cross(const Vector3f& a, const Vector3f& b) {
    Vector3f r;
    Vector3f::cross(r, a, b);
    return r;
}

Matrixf rotation(const Vector3f& angles) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, angles.x, angles.y, angles.z);
    return r;
}

Matrixf rotationPart(const Matrixf& m) {
    Matrixf r = Matrixf::identity();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i)
            r.m[4 * c + i] = m.m[4 * c + i];
    }
    return r;
}

// For a rotation the transpose is the inverse, so no general inversion, which could throw, is
// needed.
Matrixf transposedRotation(const Matrixf& m) {
    Matrixf r = Matrixf::identity();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i)
            r.m[4 * c + i] = m.m[4 * i + c];
    }
    return r;
}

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
    if (!g)
        return true;
    for (std::size_t i = 0; i < g->getMeshCount(); ++i) {
        if (!g->getMesh(i).isEmpty())
            return false;
    }
    return true;
}

Matrixf fitTrafo(const util::GeometryPtr& g) {
    return g ? g->getFitTrafo() : Matrixf::identity();
}

float component(const Vector3f& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

} // namespace

// Maps axis i through m and flattens it onto the plane perpendicular to axis k. False means that
// almost nothing is left in that plane: out then holds a remnant too short to give a direction and
// must not be used.
bool projectFrameAxis(int i, int k, const Matrixf& m, Vector3f& out) {
    Vector3f axis;
    component(axis, i) = 1.0f;
    Matrixf::transformPoint(m, axis, out);
    component(out, k) = 0.0f;
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    if (length < 8e-4f)
        return false;
    out = Vector3f{out.x / length, out.y / length, out.z / length};
    return true;
}

// Builds a right-handed frame in which the given axis is fixed and the others take their heading
// from m. If the preferred second axis maps almost onto the fixed one, another is projected
// instead; under a rotation two perpendicular axes cannot both be parallel to it. The order of the
// operands in each cross product keeps the frame right-handed. Another axis number leaves x, y and
// z as they were.
void completeAxisFrame(const Matrixf& m, int axis, Vector3f& x, Vector3f& y, Vector3f& z) {
    switch (axis) {
    case 0:
        x = Vector3f{1, 0, 0};
        if (projectFrameAxis(2, 0, m, z)) {
            y = cross(z, x);
        } else {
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

// The pivot takes the orientation n (a rotation) and moves to the new scope origin; the geometry
// is re-expressed in n's axes and the scope refitted (collapsed at its origin for a geometry
// without primitives unless alwaysTransform).
void Shape::reanchorScope(const Matrixf& n, const Vector3f& angles, bool alwaysTransform) {
    // The old pivot is needed twice: for converting the geometry and, after the members have
    // changed, for the trim planes.
    Matrixf oldPivot;
    getPivotTrafo(oldPivot);
    Matrixf scope;
    getScopeTrafo(scope);
    const Matrixf toNew = product(product(transposedRotation(n), oldPivot), scope);
    if (!alwaysTransform && hasNoPrimitives(geometry)) {
        // There is nothing to bound, so the old scope origin, expressed in n's axes, becomes the
        // position and the size collapses.
        scopeTranslation = Vector3f{toNew.m[12], toNew.m[13], toNew.m[14]};
        scopeSize = Vector3f{0, 0, 0};
    } else {
        if (geometry)
            geometry = util::GeometryPtr(new util::Geometry(*geometry, product(toNew, fitTrafo(geometry))));
        // The new coordinates already include the whole former placement, so translation and
        // rotation are cleared before the refit; otherwise they would count twice.
        scopeTranslation = Vector3f{0, 0, 0};
        scopeRotation = Vector3f{0, 0, 0};
        fitScopeToGeometry();
    }
    scopeRotation = Vector3f{0, 0, 0};
    // The scope origin is given in n's axes here, and n turns it into object coordinates. It must
    // be read before the translation is cleared.
    pivotPosition = mapVector(n, scopeTranslation);
    scopeTranslation = Vector3f{0, 0, 0};
    pivotRotation = angles;
    transformTrimPlanes(oldPivot);
}

void Shape::alignScopeToWorldAxes(const Matrixf& w) {
    // The inverse carries world axes into object coordinates, in which the pivot is expressed. A
    // singular w throws here, before the shape changes.
    const Matrixf inverse = Matrixf::invertOrThrow(w);
    reanchorScope(rotationPart(inverse), Matrixf::getRotationAngles(inverse), false);
}

// Selectors 0 to 2, and likewise 7 to 9, fix x, y or z to that world axis, and 3 to 5 to that
// object axis; 6 takes all object axes and 10 all world axes. For 8 the axis is 1: y follows the
// world's y, while the other two take their heading from the current scope.
void Shape::alignScopeToAxes(std::int32_t selector, const Matrixf& w) {
    if (selector < 0 || selector > 10)
        throw util::RuntimeErrorST("unsupported axis!");
    if (selector == 10) {
        alignScopeToWorldAxes(w);
        return;
    }
    Matrixf orientation = Matrixf::identity();
    if (!isZero(pivotRotation))
        orientation = rotation(pivotRotation);
    if (!isZero(scopeRotation))
        orientation = product(orientation, rotation(scopeRotation));
    Vector3f x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    if (selector <= 2 || selector >= 7) {
        const int axis = selector <= 2 ? selector : selector - 7;
        completeAxisFrame(product(w, orientation), axis, x, y, z);
        // The frame was built in world coordinates, but the pivot rotation is relative to the
        // object.
        const Matrixf back = rotationPart(Matrixf::invertOrThrow(w));
        x = mapVector(back, x);
        y = mapVector(back, y);
        z = mapVector(back, z);
    } else if (selector != 6) {
        completeAxisFrame(orientation, selector - 3, x, y, z);
    }
    Vector3f angles;
    Matrixf::anglesFromAxes(x, y, z, angles.x, angles.y, angles.z);
    // The matrix is rebuilt from the angles, so that the geometry is turned by the same rotation
    // that pivotRotation stores.
    reanchorScope(rotation(angles), angles, false);
}

void Shape::alignScopeToGeometryBBox(std::int32_t axes) {
    if (axes < 0 || axes > 5 || !geometry)
        return;
    // axes picks the normal of the plane and the axis that takes the rectangle's direction: 0 and
    // 1 work across z, 2 and 3 across y, 4 and 5 across x. For 3 the normal is 1, so u is 2, v is
    // 0 and the preferred axis is 2.
    const int normal = axes <= 1 ? 2 : axes <= 3 ? 1 : 0;
    const int u = (normal + 1) % 3, v = (normal + 2) % 3;
    const int preferred = (axes == 1 || axes == 4) ? 1 : (axes == 3 || axes == 5) ? 2 : 0;

    Matrixf sizeTrafo;
    getScopeSizeTrafo(sizeTrafo);
    // Size and fit are applied because the smallest rectangle depends on the true proportions;
    // rotation and translation are left out, and the rotation comes in later through frame.
    const Matrixf toScope = product(sizeTrafo, geometry->getFitTrafo());
    std::vector<util::Vector2d> points;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = geometry->getMesh(i);
        const std::vector<util::Mesh::Polygon>& primitives = !mesh.points.empty()  ? mesh.points
                                                             : !mesh.edges.empty() ? mesh.edges
                                                                                   : mesh.faces;
        std::vector<bool> taken(mesh.vertices.size(), false);
        for (const util::Mesh::Polygon& p : primitives) {
            for (std::uint32_t index : p.indices) {
                // A vertex shared by several primitives counts once, and an index beyond the
                // vertices is skipped.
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
    util::Vector2d d{0, 0};
    util::getMinAreaRectDirection(hullPoints, d);
    // Without a direction the shape is left as it was; nothing has been changed up to here.
    if (d.x == 0.0 && d.y == 0.0)
        return;

    // When v is the preferred axis, d is turned by a quarter so that row v lies along it instead
    // of row u. Of the two opposite directions the one with positive dx is then kept, or, with dx
    // near 0, the one with positive dy: (0, -1) becomes (0, 1).
    double dx = u == preferred ? d.x : -d.y;
    double dy = u == preferred ? d.y : d.x;
    if ((std::fabs(dx) >= 1e-6 && dx < 0) || (std::fabs(dx) < 1e-6 && dy < 0)) {
        dx = -dx;
        dy = -dy;
    }
    Vector3f rows[3];
    component(rows[u], u) = static_cast<float>(dx);
    component(rows[u], v) = static_cast<float>(dy);
    component(rows[v], u) = static_cast<float>(-dy);
    component(rows[v], v) = static_cast<float>(dx);
    // The three indices follow each other cyclically, so this product completes a right-handed
    // frame.
    rows[normal] = cross(rows[u], rows[v]);

    Matrixf oldPivot;
    getPivotTrafo(oldPivot);
    Matrixf frame = oldPivot;
    Matrixf::translate(frame, scopeTranslation);
    Matrixf::rotateEuler(frame, scopeRotation);
    const Matrixf toObject = rotationPart(frame);
    Vector3f axesInObject[3];
    for (int k = 0; k < 3; ++k)
        axesInObject[k] = mapVector(toObject, rows[k]);
    Vector3f angles;
    Matrixf::anglesFromAxes(axesInObject[0], axesInObject[1], axesInObject[2], angles.x, angles.y, angles.z);
    reanchorScope(rotation(angles), angles, true);
}

void Shape::rotateScope(float rx, float ry, float rz) {
    Matrixf scope;
    getScopeTrafo(scope);
    // Taken before the rotation changes: the geometry keeps its place in the pivot frame while the
    // axes around it turn.
    const Matrixf g = product(scope, fitTrafo(geometry));
    scopeRotation = Vector3f{scopeRotation.x + rx, scopeRotation.y + ry, scopeRotation.z + rz};
    if (hasNoPrimitives(geometry))
        return;
    geometry =
        util::GeometryPtr(new util::Geometry(*geometry, product(transposedRotation(rotation(scopeRotation)), g)));
    scopeTranslation = Vector3f{0, 0, 0};
    fitScopeToGeometry();
}

void Shape::mirrorScope(bool x, bool y, bool z) {
    const bool flags[3] = {x, y, z};
    const bool defaultFit = !geometry || util::Geometry::hasDefaultFitBox(geometry);
    std::array<float, 3> fitSize{1, 1, 1}, fitOffset{0, 0, 0};
    if (geometry) {
        fitSize = geometry->getFitSize();
        fitOffset = geometry->getFitOffset();
    }
    Vector3f d{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!flags[i])
            continue;
        // The origin moves to the opposite face and the negative size reaches back over the same
        // span: size 4 from 0 becomes size -4 from 4.
        component(d, i) = component(scopeSize, i);
        component(scopeSize, i) = -component(scopeSize, i);
        // The fit box is mirrored within the unit box: offset 0.1 with size 0.3 becomes 0.6.
        if (!defaultFit)
            fitOffset[static_cast<std::size_t>(i)] =
                1.0f - fitOffset[static_cast<std::size_t>(i)] - fitSize[static_cast<std::size_t>(i)];
    }
    translateScope(d);
    util::Geometry::mirror(geometry, x, y, z);
    if (!defaultFit)
        util::Geometry::setFitBox(geometry, fitSize, fitOffset);
}

void Shape::adaptScopeSizeToAsset(const Vector3f& extent, const std::optional<util::Vector3d>& anchor) {
    bool zero[3];
    int zeroCount = 0;
    double ratio[3];
    for (int i = 0; i < 3; ++i) {
        const float s = component(scopeSize, i), e = component(extent, i);
        zero[i] = std::fabs(s) < 1e-4f;
        zeroCount += zero[i] ? 1 : 0;
        ratio[i] = std::fabs(e) <= 1e-8f ? 1.0 : double(s) / double(e);
    }
    if (zeroCount == 0)
        return;
    if (zeroCount == 1) {
        // The missing size follows the mean scale of the other two: size (4, 0, 6) with extent (2,
        // 3, 2) has the ratios 2 and 3, so y becomes 3 x 2.5 = 7.5.
        for (int k = 0; k < 3; ++k) {
            if (zero[k])
                component(scopeSize, k) =
                    static_cast<float>(component(extent, k) * (ratio[(k + 1) % 3] + ratio[(k + 2) % 3]) / 2.0);
        }
        return;
    }
    if (zeroCount == 2) {
        // The one known axis sets the scale of both others: size (4, 0, 0) with extent (2, 3, 1)
        // becomes (4, 6, 2). The search ends because one axis is not zero.
        int j = 0;
        while (zero[j])
            ++j;
        for (int i = 0; i < 3; ++i) {
            if (zero[i])
                component(scopeSize, i) = static_cast<float>(ratio[j] * component(extent, i));
        }
    } else {
        scopeSize = extent;
    }
    // The asset's anchor (or its origin) goes onto the scope origin along the recomputed axes.
    const Matrixf f = fitTrafo(geometry);
    const bool useAnchor = anchor && (anchor->x != 0.0 || anchor->y != 0.0 || anchor->z != 0.0);
    Vector3f w{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!zero[i])
            continue;
        // The fit translation places the asset's origin, and the column length is the fit's scale
        // along this axis. With translation 0.25, scale 0.5 and anchor 1 the position is 0.75 of
        // the scope, which for size 4 means a shift of 3.
        double position = f.m[12 + i];
        if (useAnchor) {
            const double cx = f.m[4 * i], cy = f.m[4 * i + 1], cz = f.m[4 * i + 2];
            const double a = i == 0 ? anchor->x : i == 1 ? anchor->y : anchor->z;
            position += std::sqrt(cx * cx + cy * cy + cz * cz) * a;
        }
        component(w, i) = static_cast<float>(position * component(scopeSize, i));
    }
    // The shift was computed along the scope's own axes, but scopeTranslation is applied before
    // the scope rotation, in pivot coordinates.
    const Vector3f moved = isZero(scopeRotation) ? w : mapVector(rotation(scopeRotation), w);
    scopeTranslation =
        Vector3f{scopeTranslation.x - moved.x, scopeTranslation.y - moved.y, scopeTranslation.z - moved.z};
}

} // namespace core
