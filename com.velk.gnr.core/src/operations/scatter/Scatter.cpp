/*
 * Creates point children at random places in the scope, on the surface or inside the volume of the
 * current shape. scatter checks the count, runs one distribution and passes the points, with
 * normals for surface draws, to createPointShapes, which starts the rule on one child per point.
 * Positions meet in pivot coordinates: pivotClone brings the geometry there and the scope matrices
 * bring the draws. The distributions share the shape's random generator, so the number and order
 * of draws are part of the result, and adding, dropping or swapping one changes the points that
 * follow.
 */
#include "operations/scatter/Scatter.h"

#include "derivation/SRLEnvironment.h"
#include "operations/OperationSupport.h"
#include "operations/scope/AlignToGeometry.h"
#include "operations/split/SplitLeaves.h" // TrackerNodeRestore, and the tracker through shape/SplitNode.h

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/PointInsideTriangleMesh.h"
#include "util/PolygonMath.h"
#include "util/Triangulator.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace core::ops {

namespace {

constexpr ScatterDomain SCOPE = ScatterDomain::of("scope");
constexpr ScatterDomain SURFACE = ScatterDomain::of("surface");
constexpr ScatterDomain VOLUME = ScatterDomain::of("volume");
constexpr ScatterScale REL = ScatterScale::of("REL");

using util::Matrixf;
using util::Vector3f;

Vector3f transformed(const Matrixf& m, float x, float y, float z) {
    Vector3f out;
    Matrixf::transformPoint(m, Vector3f{x, y, z}, out);
    return out;
}

// T(scope translation) R(scope rotation): scope coordinates (unscaled) into pivot coordinates.
Matrixf scopeFrame(const core::Shape& shape) {
    // The scope size stays out because the normal draws are already lengths between 0 and the
    // size. Uniform draws run from 0 to 1 and use getScopeTrafo instead. With a size of 10, a
    // normal draw of 5 would land at 50 if it were scaled again.
    Matrixf m = Matrixf::identity();
    Matrixf::translate(m, shape.scopeTranslation);
    Matrixf::rotateEuler(m, shape.scopeRotation);
    return m;
}

// All meshes in one (a private copy when there are several), cloned under scope x fit into
// pivot coordinates. Null without geometry.
std::unique_ptr<util::Mesh> pivotClone(const core::Shape& shape) {
    const util::Geometry* geometry = shape.geometry.get();
    if (geometry == nullptr || geometry->getMeshCount() == 0)
        return nullptr;
    Matrixf scope;
    shape.getScopeTrafo(scope);
    Matrixf m;
    Matrixf::multiply(m, scope, geometry->getFitTrafo());
    if (geometry->getMeshCount() == 1)
        return geometry->getMesh(0).cloneGeometry(m);
    util::Mesh merged(geometry->getMesh(0));
    for (std::size_t i = 1; i < geometry->getMeshCount(); ++i)
        merged.append(geometry->getMesh(i), false);
    return merged.cloneGeometry(m);
}

// Null stands for both missing geometry and a triangulation without faces, so a caller needs one
// check and reports the failure under its own name.
std::unique_ptr<util::Mesh> triangulatedSurface(OperationContext& context, const core::Shape& shape) {
    std::unique_ptr<util::Mesh> clone = pivotClone(shape);
    if (!clone)
        return nullptr;
    std::unique_ptr<util::Mesh> triangles = context.getCachedTriangulator().triangulate(*clone);
    if (!triangles || triangles->faces.empty())
        return nullptr;
    return triangles;
}

// The closed triangle list of the volume draws; false after the not-closed warning or with
// the caller's error when nothing triangulates (the list then stays empty).
enum class VolumeMesh { OK, NOT_CLOSED, NO_TRIANGLES };

// A shape without geometry also ends as NOT_CLOSED. The output lists are written in the OK case
// alone, and the triangles are in pivot coordinates, so points must be brought there before they
// are tested.
VolumeMesh volumeTriangles(OperationContext& context, const core::Shape& shape, std::vector<float>& vertices,
                           std::vector<std::uint32_t>& indices) {
    std::unique_ptr<util::Mesh> clone = pivotClone(shape);
    if (clone) {
        // Welding and the removal of tiny faces work on the private clone and must come before the
        // closed test, which would otherwise judge the mesh with its duplicate corners and
        // slivers.
        util::mesh::mergeVertices(*clone, 1e-8f);
        util::mesh::removeFacesBelowArea(*clone, 1e-6f, false);
    }
    if (!clone || !clone->isClosedSurface()) {
        context.addSRLWarning(L"Geometry is not closed, can not distribute in volume.");
        return VolumeMesh::NOT_CLOSED;
    }
    std::vector<float> flat;
    flat.reserve(3 * clone->vertices.size());
    for (const Vector3f& v : clone->vertices)
        flat.insert(flat.end(), {v.x, v.y, v.z});
    std::shared_ptr<util::TriangleMesh> triangles =
        context.getCachedTriangulator().triangulateFace(*clone, std::move(flat), 0);
    if (!triangles || triangles->indices.size() < 3)
        return VolumeMesh::NO_TRIANGLES;
    vertices = std::move(triangles->vertices);
    indices = std::move(triangles->indices);
    return VolumeMesh::OK;
}

bool isInside(const Vector3f& p, const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices) {
    const float point[3] = {p.x, p.y, p.z};
    return util::isPointInsideTriangleMesh(point, vertices, indices);
}

Vector3f normalInScope(core::ShapeRandom& random, const core::Shape& shape, const Vector3f& mean,
                       const Vector3f& deviation) {
    // Three separate statements fix the draw order x, y, z. As arguments of one function call
    // their order would be unspecified in C++, and equal seeds could give different points. A flat
    // axis takes no draw, so the number of draws depends on the scope.
    const float x = normalRandInScope(random, shape.scopeSize.x, mean.x, deviation.x);
    const float y = normalRandInScope(random, shape.scopeSize.y, mean.y, deviation.y);
    const float z = normalRandInScope(random, shape.scopeSize.z, mean.z, deviation.z);
    return Vector3f{x, y, z};
}

Vector3f sub(const Vector3f& a, const Vector3f& b) {
    return Vector3f{a.x - b.x, a.y - b.y, a.z - b.z};
}

float distance(const Vector3f& a, const Vector3f& b) {
    const Vector3f d = sub(a, b);
    return std::sqrt(Vector3f::dot(d, d));
}

} // namespace

// Truncates by rejection: values outside the scope are drawn again, not clamped, so nothing piles
// up at the borders. With size 10 and mean 0 about half of the values are negative and cost
// another draw; a mean far outside the range ends in the exception.
float normalRandInScope(core::ShapeRandom& random, float size, float mean, float deviation) {
    if (std::fabs(size) <= 1e-8f)
        return 0.0f;
    // A negative size mirrors the axis, so the accepted range is then [size, 0]. NaN fails these
    // comparisons and counts as rejected.
    const auto accepted = [size](float x) { return size > 0.0f ? (x >= 0.0f && x <= size) : (x >= size && x <= 0.0f); };
    // The bound is inclusive: one first value plus MAX_SCOPE_REDRAWS further ones, 10001 in all.
    for (std::uint32_t i = 0; i <= scatterrules::MAX_SCOPE_REDRAWS; ++i) {
        const auto x = static_cast<float>(random.gaussian(mean, deviation));
        if (accepted(x))
            return x;
    }
    // The value is dropped; the call still advances the generator, so a failing run makes 10002
    // gaussian calls in total.
    random.gaussian(mean, deviation);
    throw util::RuntimeErrorST("normalRandInScope() : MAX_ITER reached, aborting!!");
}

// Scans the whole mesh, so the cost grows with the number of faces for every query. point and
// normal are written only when a candidate improves the best distance; when the result is false
// they keep what the caller put in.
bool closestPointOnTriangleMesh(const util::Mesh& triangles, const Vector3f& q, Vector3f& point, Vector3f& normal) {
    float best = std::numeric_limits<float>::max();
    bool found = false;
    const std::vector<Vector3f>& vertices = triangles.vertices;
    for (const util::Mesh::Polygon& face : triangles.faces) {
        if (face.indices.size() != 3)
            continue;
        const Vector3f& v0 = vertices[face.indices[0]];
        const Vector3f& v1 = vertices[face.indices[1]];
        const Vector3f& v2 = vertices[face.indices[2]];
        const Vector3f& n = face.normal;
        const Vector3f e1 = sub(v1, v0);
        const Vector3f e2 = sub(v2, v0);
        Vector3f p;
        // This is the Möller-Trumbore line test with q as origin and the face normal as direction.
        // For the triangle (0,0,0), (1,0,0), (0,1,0) with normal (0,0,1) and q = (0.25, 0.25, 2),
        // det is -1, u and v are 0.25 and along is -2, which gives the point (0.25, 0.25, 0).
        Vector3f::cross(p, n, e2);
        const float det = Vector3f::dot(e1, p);
        // The size of det is twice the triangle's area for a unit normal, so very small triangles
        // skip the division and are measured by their edges alone.
        if (det <= -1e-5f || det >= 1e-5f) {
            const Vector3f t = sub(q, v0);
            const float u = Vector3f::dot(t, p) / det;
            Vector3f r;
            Vector3f::cross(r, t, e1);
            const float v = Vector3f::dot(n, r) / det;
            if (!(u < 0.0f || u > 1.0f || v < 0.0f || u + v > 1.0f)) {
                const float along = Vector3f::dot(e2, r) / det;
                // along is signed, since q may lie on either side of the face. With a unit normal
                // its absolute value is the distance and compares directly with the edge distances
                // below.
                if (std::fabs(along) < best) {
                    best = std::fabs(along);
                    point = Vector3f{q.x + along * n.x, q.y + along * n.y, q.z + along * n.z};
                    normal = n;
                    found = true;
                }
                // When the foot of the perpendicular lies inside the triangle no edge can be
                // closer, so the edges are skipped even if this face did not improve the best
                // distance.
                continue;
            }
        }
        // Reached when the foot lies outside the triangle or det was too small; the closest point
        // is then on the border.
        const Vector3f* corners[3] = {&v0, &v1, &v2};
        for (int k = 0; k < 3; ++k) {
            const Vector3f& a = *corners[k];
            const Vector3f& b = *corners[(k + 1) % 3];
            const Vector3f d = sub(b, a);
            const float w = Vector3f::dot(sub(q, a), d);
            const float dd = Vector3f::dot(d, d);
            Vector3f c;
            // w / dd is the position along the edge from a (0) to b (1), clamped to the ends. The
            // test on dd sends a collapsed edge to its corner a and keeps the division below away
            // from zero.
            if (w <= 0.0f || dd < 1e-25f)
                c = a;
            else if (w >= dd)
                c = b;
            else {
                const float s = w / dd;
                c = Vector3f{a.x + d.x * s, a.y + d.y * s, a.z + d.z * s};
            }
            const float dist = distance(q, c);
            // The strict comparison keeps the earlier candidate on a tie, so a point on an edge
            // shared by two faces takes the normal of the face that comes first in the mesh.
            if (dist < best) {
                best = dist;
                point = c;
                normal = n;
                found = true;
            }
        }
    }
    return found;
}

bool distributeInScopeUniform(core::Shape& shape, std::uint64_t count, ScatterPoints& points) {
    points.clear();
    points.reserve(count);
    Matrixf m;
    shape.getScopeTrafo(m);
    // Each point takes three draws, even when the scope is flat along an axis; the matrix then
    // collapses that coordinate.
    for (std::uint64_t i = 0; i < count; ++i) {
        const float u1 = shape.random.uniform();
        const float u2 = shape.random.uniform();
        const float u3 = shape.random.uniform();
        points.push_back(transformed(m, u1, u2, u3));
    }
    return true;
}

// Picks triangles in proportion to their area and then a uniform position inside each. The
// generator is used first for count selection values and then for two values per kept point. Both
// error exits come before the first draw.
bool distributeOnSurfaceUniform(OperationContext& context, core::Shape& shape, std::uint64_t count,
                                ScatterPoints& points, ScatterPoints& normals) {
    points.clear();
    normals.clear();
    const std::unique_ptr<util::Mesh> triangles = triangulatedSurface(context, shape);
    if (!triangles) {
        context.addSRLError(L"distributeOnSurfaceUniform() : no triangulated geometry!");
        return false;
    }
    // The areas act as lengths laid end to end. With areas 1 and 3 the total is 4: a uniform value
    // of 0.2 becomes 0.8 and falls in the first triangle, 0.5 becomes 2.0 and falls in the second.
    std::vector<double> areas;
    areas.reserve(triangles->faces.size());
    double total = 0.0;
    for (const util::Mesh::Polygon& face : triangles->faces) {
        areas.push_back(util::computePolygonArea(triangles->vertices, face.indices, face.normal));
        total += areas.back();
    }
    if (total < static_cast<double>(1e-8f)) {
        context.addSRLError(L"distributeOnSurfaceUniform() : triangulated geometry has zero area!");
        return false;
    }
    // All selection draws first, sorted once; equal values collapse, so fewer points can result.
    std::vector<double> selection;
    selection.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        selection.push_back(static_cast<double>(shape.random.uniform()) * total);
    // Sorted values let one pass over the faces serve every selection, so points come out in face
    // order and not in the order drawn.
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    points.reserve(selection.size());
    normals.reserve(selection.size());
    std::size_t next = 0;
    // covered adds the areas in the same order as total did, so after the last face it reaches the
    // same sum and no selection value is left over.
    double covered = 0.0;
    for (std::size_t i = 0; i < triangles->faces.size() && next < selection.size(); ++i) {
        covered += areas[i];
        const util::Mesh::Polygon& face = triangles->faces[i];
        for (; next < selection.size() && selection[next] <= covered; ++next) {
            float a = shape.random.uniform();
            float b = shape.random.uniform();
            // A pair from the unit square may fall beyond the diagonal, where c would be negative
            // and the point outside the triangle. Mirroring folds it back evenly: 0.8 and 0.7
            // become 0.2 and 0.3, leaving 0.5 for c.
            if (a + b > 1.0f) {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float c = 1.0f - a - b;
            const Vector3f& v0 = triangles->vertices[face.indices[0]];
            const Vector3f& v1 = triangles->vertices[face.indices[1]];
            const Vector3f& v2 = triangles->vertices[face.indices[2]];
            points.push_back(Vector3f{a * v0.x + b * v1.x + c * v2.x, a * v0.y + b * v1.y + c * v2.y,
                                      a * v0.z + b * v1.z + c * v2.z});
            normals.push_back(face.normal);
        }
    }
    return true;
}

// Draws points in the scope box and keeps those inside the closed mesh, so a thin or hollow body
// needs many tries per point. Parts of the volume outside the scope receive no points.
bool distributeInVolumeUniform(OperationContext& context, core::Shape& shape, std::uint64_t count,
                               ScatterPoints& points) {
    points.clear();
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    switch (volumeTriangles(context, shape, vertices, indices)) {
    case VolumeMesh::NOT_CLOSED:
        return false;
    case VolumeMesh::NO_TRIANGLES:
        context.addSRLError(L"distributeInVolumeUniform() : no triangulated geometry!");
        return false;
    case VolumeMesh::OK:
        break;
    }
    Matrixf m;
    shape.getScopeTrafo(m);
    points.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        bool placed = false;
        for (std::uint32_t t = 0; t < scatterrules::MAX_UNIFORM_VOLUME_TRIES && !placed; ++t) {
            const float u1 = shape.random.uniform();
            const float u2 = shape.random.uniform();
            const float u3 = shape.random.uniform();
            const Vector3f p = transformed(m, u1, u2, u3);
            if (isInside(p, vertices, indices)) {
                points.push_back(p);
                placed = true;
            }
        }
        // One point without a hit ends the whole draw. Points already placed stay in the list, and
        // the surface fallback in scatter clears them before it starts.
        if (!placed)
            return false;
    }
    return true;
}

bool distributeInScopeNormal(core::Shape& shape, const Vector3f& mean, const Vector3f& deviation, std::uint64_t count,
                             ScatterPoints& points) {
    points.clear();
    points.reserve(count);
    const Matrixf m = scopeFrame(shape);
    for (std::uint64_t i = 0; i < count; ++i) {
        // If a coordinate never falls within the scope, the exception of normalRandInScope passes
        // through here and through scatter, before any child is pushed.
        const Vector3f s = normalInScope(shape.random, shape, mean, deviation);
        points.push_back(transformed(m, s.x, s.y, s.z));
    }
    return true;
}

// Draws in the scope box and moves each draw to the nearest surface point. The density therefore
// follows the distance to the anchor and not the area, and several draws may meet at the same edge
// or corner.
bool distributeOnSurfaceNormal(OperationContext& context, core::Shape& shape, const Vector3f& mean,
                               const Vector3f& deviation, std::uint64_t count, ScatterPoints& points,
                               ScatterPoints& normals) {
    points.clear();
    normals.clear();
    const std::unique_ptr<util::Mesh> triangles = triangulatedSurface(context, shape);
    if (!triangles) {
        context.addSRLError(L"distributeOnSurfaceNormal() : no triangulated geometry!");
        return false;
    }
    const Matrixf m = scopeFrame(shape);
    points.reserve(count);
    normals.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Vector3f s = normalInScope(shape.random, shape, mean, deviation);
        // The zeros are what remains if the search below finds no triangle, as it then leaves both
        // values alone.
        Vector3f point{0, 0, 0};
        Vector3f normal{0, 0, 0};
        closestPointOnTriangleMesh(*triangles, transformed(m, s.x, s.y, s.z), point, normal);
        points.push_back(point);
        normals.push_back(normal);
    }
    return true;
}

bool distributeInVolumeNormal(OperationContext& context, core::Shape& shape, const Vector3f& mean,
                              const Vector3f& deviation, std::uint64_t count, ScatterPoints& points) {
    points.clear();
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    switch (volumeTriangles(context, shape, vertices, indices)) {
    case VolumeMesh::NOT_CLOSED:
        return false;
    case VolumeMesh::NO_TRIANGLES:
        context.addSRLError(L"distributeInVolumeNormal() : no triangulated geometry!");
        return false;
    case VolumeMesh::OK:
        break;
    }
    const Matrixf m = scopeFrame(shape);
    points.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        bool placed = false;
        // A try here is a full point already truncated to the scope, which may itself take many
        // redraws per axis. The limit is therefore far lower than for uniform draws.
        for (std::uint32_t t = 0; t < scatterrules::MAX_NORMAL_VOLUME_TRIES && !placed; ++t) {
            const Vector3f s = normalInScope(shape.random, shape, mean, deviation);
            const Vector3f p = transformed(m, s.x, s.y, s.z);
            if (isInside(p, vertices, indices)) {
                points.push_back(p);
                placed = true;
            }
        }
        if (!placed) {
            context.addSRLWarning(
                L"distributeInVolumeNormal() : did not find point inside volume - check mean and stddev.");
            return false;
        }
    }
    return true;
}

bool distributeNormal(OperationContext& context, core::Shape& shape, ScatterDomain domain, ScatterMean mean,
                      ScatterScale scale, float deviation, std::uint64_t count, ScatterPoints& points,
                      ScatterPoints& normals) {
    points.clear();
    normals.clear();
    const Vector3f& size = shape.scopeSize;
    const float hx = size.x / 2.0f, hy = size.y / 2.0f, hz = size.z / 2.0f;
    // The centre of the scope is the default and also serves a mean that matches no case.
    Vector3f anchor{hx, hy, hz};
    // Each case moves one coordinate of the centre to a side of the scope, with back at z = 0 and
    // front at z = size. For a size of (10, 4, 6), top gives (5, 4, 3) and front gives (5, 2, 6).
    switch (mean.value()) {
    case ScatterMean::of("back").value():
        anchor = Vector3f{hx, hy, 0.0f};
        break;
    case ScatterMean::of("bottom").value():
        anchor = Vector3f{hx, 0.0f, hz};
        break;
    case ScatterMean::of("front").value():
        anchor = Vector3f{hx, hy, size.z};
        break;
    case ScatterMean::of("left").value():
        anchor = Vector3f{0.0f, hy, hz};
        break;
    case ScatterMean::of("right").value():
        anchor = Vector3f{size.x, hy, hz};
        break;
    case ScatterMean::of("top").value():
        anchor = Vector3f{hx, size.y, hz};
        break;
    default:
        break;
    }
    // A relative deviation of 0.1 on a size of (10, 4, 6) spreads by (1, 0.4, 0.6); an absolute
    // one is the same length on every axis.
    const Vector3f spread = scale == REL ? Vector3f{deviation * size.x, deviation * size.y, deviation * size.z}
                                         : Vector3f{deviation, deviation, deviation};
    if (domain == SCOPE)
        return distributeInScopeNormal(shape, anchor, spread, count, points);
    if (domain == SURFACE)
        return distributeOnSurfaceNormal(context, shape, anchor, spread, count, points, normals);
    if (domain == VOLUME) {
        if (distributeInVolumeNormal(context, shape, anchor, spread, count, points))
            return true;
        // Follows the volume draw's own message, so the log shows the cause first and the fallback
        // second. The surface draw empties the lists and continues with the generator where the
        // failed draw left it.
        context.addSRLWarning(L"Normal distribution in volume failed, defaulting to surface.");
        return distributeOnSurfaceNormal(context, shape, anchor, spread, count, points, normals);
    }
    return false;
}

void createPointShapes(OperationContext& context, const ScatterPoints& points, const ScatterPoints& normals,
                       std::int32_t opSeq) {
    core::Shape& current = currentShape(context, "scatter");
    core::SRTracker* tracker = context.tracker();
    // The tracker is optional. One level is opened for the whole set of children, not one per
    // child, and the push and the pop must stay paired around the loop.
    const TrackerNodeRestore restore(tracker);
    if (tracker != nullptr)
        tracker->push(0);
    const util::GeometryPtr point = context.getGeometryAsset(L"builtin:point");
    // normals must be empty or as long as points, because one index reads both without a check.
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto child = std::make_unique<core::Shape>(current, true);
        child->setGeometry(point);
        Vector3f rotation{0, 0, 0};
        // Aligned while the child still carries the current scope's axes.
        if (!normals.empty())
            getFaceAlignedTrafo(*child, normals[i], rotation, nullptr);
        // The position goes into the translation and the size is zero, so the child's scope is a
        // single point that still carries an orientation.
        child->scopeSize = Vector3f{0, 0, 0};
        child->scopeTranslation = points[i];
        child->scopeRotation = rotation;
        context.pushChildShape(*child, opSeq);
    }
    if (tracker != nullptr)
        tracker->pop();
}

void scatter(OperationContext& context, ScatterDomain domain, double count, bool uniform, ScatterMean mean,
             ScatterScale scale, double deviation, std::int32_t opSeq) {
    core::Shape& shape = currentShape(context, "scatter");
    // Half to even in the default rounding mode.
    const double rounded = std::nearbyint(count);
    // Half to even means 0.5 becomes 0 and ends here, while 1.5 and 2.5 both become 2. A count of
    // -0.4 rounds to -0.0, which equals 0, and gets this warning and not the negative one.
    if (rounded == 0.0) {
        context.addSRLWarning(L"Processor::scatter(): number of points is zero, aborting execution.");
        return;
    }
    // Written as a negation because NaN fails every comparison; a plain test for less than zero
    // would let it through to the integer cast.
    if (!(rounded > 0.0)) {
        context.addSRLWarning(L"Processor::scatter(): number of points is negative, aborting execution.");
        return;
    }
    const core::SRLSettings* settings = context.settings();
    const std::int32_t limit = settings != nullptr ? settings->maxDerivationWidth : DEFAULT_MAX_DERIVATION_WIDTH;
    // Infinity is stopped here too. Past this test the value is a whole number from 1 to the
    // limit, which fits the cast and bounds the memory the point lists reserve.
    if (rounded > static_cast<double>(limit)) {
        context.addSRLWarning(L"Processor::scatter(): number of points exceeds the maximum derivation width (" +
                              std::to_wstring(limit) + L"), aborting execution.");
        return;
    }
    const auto n = static_cast<std::uint64_t>(rounded);

    ScatterPoints points;
    ScatterPoints normals;
    // Stays false for a domain that matches no branch, which then ends in the error below.
    bool done = false;
    if (uniform) {
        if (domain == SCOPE)
            done = distributeInScopeUniform(shape, n, points);
        else if (domain == SURFACE)
            done = distributeOnSurfaceUniform(context, shape, n, points, normals);
        else if (domain == VOLUME) {
            // A mesh that is not closed fails before any draw, so its fallback gives the same
            // points as a direct surface scatter with that seed. A failure during the tries has
            // already used up draws and gives different ones.
            done = distributeInVolumeUniform(context, shape, n, points);
            if (!done) {
                context.addSRLWarning(L"Uniform distribution in volume failed, defaulting to surface.");
                done = distributeOnSurfaceUniform(context, shape, n, points, normals);
            }
        }
    } else {
        done = distributeNormal(context, shape, domain, mean, scale, static_cast<float>(deviation), n, points, normals);
    }
    if (!done) {
        context.addSRLError(L"scatter failed");
        return;
    }
    // Children are made only once the full point list exists, so a failed distribution leaves none
    // behind.
    createPointShapes(context, points, normals, opSeq);
}

} // namespace core::ops
