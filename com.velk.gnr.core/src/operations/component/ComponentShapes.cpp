/*
 * Builds a child shape from one primitive of a mesh: a point, an edge or a face, told apart by the
 * number of corners. polyToShape copies the parent, aligns the copy's scope to the primitive and
 * gives it geometry in that scope; for a face with positive b it also raises trim planes on the
 * edges shared with neighbours. On concave faces those planes are marked, then cut against each
 * other, and what is left is gathered. makeTrimPlane gives the plane of a single edge through the
 * same worker.
 */
#include "operations/component/ComponentShapes.h"
#include "operations/component/Components.h"

#include "operations/scope/AlignToGeometry.h"
#include "shape/AxisFrame.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/Geometry.h"
#include "util/PolygonPredicates.h"
#include "util/Shader.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/ClipFaceByPlane.h"
#include "util/mesh/FaceInFrame.h"

#include <cmath>
#include <memory>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

constexpr const char* COMPONENT_GEOMETRY_NAME = "from component split";

util::GeometryPtr componentGeometry(std::unique_ptr<Mesh> mesh) {
    return util::GeometryPtr(new util::Geometry(COMPONENT_GEOMETRY_NAME, std::move(mesh)));
}

// The plane of a trim plane's polygon: its normal and its first corner.
bool planeOf(const util::TrimPlane& plane, Vector3f& normal, Vector3f& point) {
    if (plane.faces.empty() || plane.faces.front().indices.empty())
        return false;
    normal = plane.faces.front().normal;
    point = plane.vertices.at(plane.faces.front().indices.front());
    return true;
}

// Marks the plane limited when the face's corners other than the edge's ends lie on both sides.
void markLimited(util::TrimPlane& plane, const Mesh& mesh, const Mesh::Polygon& face, std::size_t edge,
                 const Matrixf& d) {
    Vector3f n, q;
    if (!planeOf(plane, n, q))
        return;
    const std::size_t count = face.indices.size();
    // The first remaining corner sets the side and later ones are compared with it: distances 2
    // and -1 mark the plane. A first corner exactly on the plane sets no side, so a later corner
    // off it marks the plane as well.
    bool haveReference = false;
    float reference = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
        // The edge's own ends lie in the plane, where rounding would decide the sign.
        if (k == edge || k == (edge + 1) % count)
            continue;
        const float value = Vector3f::dot(n, (mapPoint(d, mesh.vertices.at(face.indices[k])) - q));
        if (!haveReference) {
            reference = value;
            haveReference = true;
        } else if ((reference <= 0.0f && value > 0.0f) || (reference >= 0.0f && value < 0.0f)) {
            plane.isLimited = true;
            return;
        }
    }
}

// At reflex corners the bounded planes of the two edges reach into each other: each limited plane
// is cut back at its limited neighbours; one cut down to a sliver is dropped.
void clipLimitedPlanes(std::vector<std::shared_ptr<util::TrimPlane>>& planes, const Mesh& mesh,
                       const Mesh::Polygon& face) {
    const std::size_t count = planes.size();
    // Works in place and in order, so a plane can meet a neighbour that is already cut, or null
    // where one was dropped. Slot i stands for the edge from corner i to i + 1: the plane before
    // shares corner i, the one after shares corner next.
    for (std::size_t i = 0; i < count; ++i) {
        util::TrimPlane* plane = planes[i].get();
        if (plane == nullptr || !plane->isLimited)
            continue;
        const std::size_t previous = (i + count - 1) % count;
        const std::size_t next = (i + 1) % count;
        const util::TrimPlane* before = planes[previous].get();
        const util::TrimPlane* after = planes[next].get();
        if (before != nullptr && before->isLimited && !before->faces.empty())
            util::mesh::splitByFacePlane(*plane, 0, *before, before->faces.front(),
                                         util::isReflexCorner(mesh.vertices, face, i));
        if (after != nullptr && after->isLimited && !after->faces.empty() && plane->faces.front().indices.size() >= 3)
            util::mesh::splitByFacePlane(*plane, 0, *after, after->faces.front(),
                                         util::isReflexCorner(mesh.vertices, face, next));
        if (plane->faces.front().indices.size() < 3) {
            gnrx::LogFormatter(gnr::LOG_DEBUG, "Some trim planes could not be generated!");
            planes[i].reset();
            continue;
        }
        if (before == nullptr && after == nullptr)
            plane->isLimited = false;
    }
}

} // namespace

namespace {

// makeTrimPlane with the normal frame of d (its cofactors) made once per face.
std::shared_ptr<util::TrimPlane> trimPlaneBetween(const Mesh& mesh, std::uint32_t face, std::uint32_t a,
                                                  std::uint32_t c, const Matrixf& d, const Matrixf& normalFrame,
                                                  double b, util::MeshEdgesCache& cache) {
    // Without a neighbour across the edge there is no second normal to halve the angle with, so
    // the edge gets no plane.
    const Mesh::Polygon* neighbour = util::mesh::findNeighbourFace(mesh, face, a, c, cache);
    if (neighbour == nullptr)
        return nullptr;
    const Vector3f e0 = mapPoint(d, mesh.vertices.at(c));
    const Vector3f e1 = mapPoint(d, mesh.vertices.at(a));
    // Normals go through the cofactors, which keep them at right angles to the surface under
    // uneven scaling; d itself would tilt them.
    const Vector3f u = normalized(mapVector(normalFrame, mesh.faces.at(face).normal));
    const Vector3f w = normalized(mapVector(normalFrame, neighbour->normal));
    // Near 180 degrees the sum u + w almost cancels and has no usable direction. Coplanar faces,
    // near 0 degrees, pass because their dot product is positive.
    const float alpha = util::angleBetween(w, u) * util::RAD_TO_DEG_F;
    // Folded back onto the face: there is no half-way plane.
    if ((alpha < 0.01f || alpha > 179.99f) && Vector3f::dot(u, w) < 0.0f)
        return nullptr;
    // The rectangle reaches b beyond both ends of the edge and b to either side along the
    // bisector: with b 10, an edge of length 4 gives 24 by 20.
    const float half = static_cast<float>(b);
    const Vector3f bisector = normalized(u + w) * half;
    const Vector3f along = normalized(e1 - e0) * half;
    const std::vector<Vector3f> corners{e0 - bisector - along, e1 - bisector + along, e1 + bisector + along,
                                        e0 + bisector - along};
    return std::make_shared<util::TrimPlane>(mesh.name, e0, e1, corners,
                                             Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}));
}

} // namespace

std::shared_ptr<util::TrimPlane> makeTrimPlane(const Mesh& mesh, std::uint32_t face, std::uint32_t a, std::uint32_t c,
                                               const Matrixf& d, double b, util::MeshEdgesCache& cache) {
    Matrixf normalFrame;
    Matrixf::cofactors(d, normalFrame);
    return trimPlaneBetween(mesh, face, a, c, d, normalFrame, b, cache);
}

// Returns null when the alignment fails and throws for a polygon without corners. For a face,
// primitive and face must name the same polygon: the corners are read from the one, the normal,
// neighbours and extracted geometry through the other.
std::unique_ptr<Shape> polyToShape(Shape& parent, const Mesh& source, const Mesh::Polygon& primitive,
                                   std::uint32_t face, double b, util::MeshEdgesCache& cache) {
    const Matrixf u = scopeToObject(parent); // source coordinates into object coordinates
    auto shape = std::make_unique<Shape>(parent, true);
    shape->trimPlanes.clear();
    const std::size_t corners = primitive.indices.size();
    if (corners == 0)
        throw util::RuntimeErrorST("Shape::polyToShape() : polygon with 0 vertices!");

    const util::Material plain(util::Shader::getEmptyShader());
    if (corners == 1) {
        if (!alignToPoint(*shape, source.vertices, u, primitive, false, UpAxis::Z))
            return nullptr;
        const std::vector<Mesh::Polygon> points{Mesh::Polygon(0, Vector3f{0, 0, 1})};
        shape->geometry = componentGeometry(std::make_unique<Mesh>(source.name, std::vector<Vector3f>{{0, 0, 0}},
                                                                   std::vector<Mesh::Polygon>{}, points, plain));
        return shape;
    }
    if (corners == 2) {
        if (!alignToEdge(*shape, source.vertices, u, primitive, UpAxis::Z))
            return nullptr;
        // The mesh holds a unit edge along x; position and length of the real edge rest on the
        // scope that alignToEdge set.
        const std::vector<Mesh::Polygon> edges{Mesh::Polygon(0, 1, Vector3f{0, 0, 1})};
        shape->geometry = componentGeometry(std::make_unique<Mesh>(
            source.name, std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}}, edges, std::vector<Mesh::Polygon>{}, plain));
        return shape;
    }

    if (!alignToFace(*shape, source, u, face, 0, UpAxis::Z, 0.0f))
        return nullptr;
    Matrixf pivot;
    shape->getPivotTrafo(pivot);
    if (b > 0.0) {
        Matrixf d;
        // Source to object coordinates first, then into the pivot frame of the aligned shape; a
        // singular pivot throws.
        Matrixf::multiply(d, Matrixf::invertOrThrow(pivot), u);
        Matrixf normalFrame;
        Matrixf::cofactors(d, normalFrame);
        // Null slots stay until the end, so that index i keeps matching edge i while neighbours
        // are looked up.
        std::vector<std::shared_ptr<util::TrimPlane>> planes(corners);
        for (std::size_t i = 0; i < corners; ++i)
            planes[i] = trimPlaneBetween(source, face, primitive.indices[i], primitive.indices[(i + 1) % corners], d,
                                         normalFrame, b, cache);
        if (source.hasConcaveCorner(primitive)) {
            // The marking is finished before the clipping starts, because clipping reads the marks
            // of both neighbours.
            for (std::size_t i = 0; i < corners; ++i) {
                if (planes[i])
                    markLimited(*planes[i], source, primitive, i, d);
            }
            clipLimitedPlanes(planes, source, primitive);
        }
        for (auto& plane : planes) {
            if (plane)
                shape->trimPlanes.push_back(std::move(plane));
        }
    }
    shape->geometry = componentGeometry(util::mesh::extractFaceInFrame(source, face, pivot, u, shape->pivotPosition));
    return shape;
}

} // namespace core::ops
