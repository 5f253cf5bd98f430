/*
 * Sorts the edges of an initial shape's faces into street, left, right and back, then tests
 * directions against the outward normals of those edges. The constructor does the sorting once, in
 * world coordinates: street edges first, then side edges walked outwards from them by
 * markSideEdges, and back for the rest. The matching methods only read the resulting mesh and edge
 * lists, which run parallel by face index. testStreetSelector is the entry point and falls back to
 * plain axis tests when the context has no such selectors.
 */
#include "operations/component/StreetSelectors.h"

#include "operations/component/Components.h"
#include "shape/AxisFrame.h"

#include "util/Geometry.h"
#include "util/Matrix.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

constexpr float STREET_ANGLE = 12.5f;
constexpr float SIDE_ANGLE = 45.0f;
constexpr float RAD_TO_DEG = 57.29578f;

Vector3f unitOrUp(Vector3f v) {
    float length = 0;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

// The last edge wraps to corner 0, so the polygon needs no repeated closing corner, but it must
// not be empty.
Vector3f edgeDirection(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> indices, std::size_t k) {
    const std::size_t count = indices.size();
    return unitOrUp(vertices.at(indices[(k + 1) % count]) - vertices.at(indices[k]));
}

// The direction projected into the face's plane, normalised.
Vector3f projectToFace(const Vector3f& p, const Vector3f& n) {
    // Removes the part along n, which is exact only for a unit n: p (0.6, 0.8, 0) with n (0, 1, 0)
    // leaves (0.6, 0, 0), normalised to (1, 0, 0).
    return unitOrUp(p - n * Vector3f::dot(n, p));
}

float degreesBetween(const Vector3f& a, const Vector3f& b) {
    return util::angleBetween(a, b) * RAD_TO_DEG;
}

} // namespace

// Walks round the face from `start`, marking edges until one is already typed or runs 135 degrees
// or more from the street direction. On a rectangle the neighbour at 90 degrees is marked and the
// opposite edge at 180 ends the walk. Each step types an edge, so the loop ends after one round at
// the latest.
void markSideEdges(InitialShapeSelectors::EdgeList& edges, const std::vector<Vector3f>& vertices,
                   std::span<const std::uint32_t> indices, const Vector3f& streetDirection, std::size_t start,
                   bool backward) {
    const std::size_t count = edges.size();
    if (count == 0)
        return;
    std::size_t j = start % count;
    while (edges[j].type == StreetEdgeType::UNSET) {
        const Vector3f e = edgeDirection(vertices, indices, j);
        if (!(180.0f - degreesBetween(e, streetDirection) > SIDE_ANGLE))
            return;
        edges[j].type = backward ? StreetEdgeType::LEFT : StreetEdgeType::RIGHT;
        j = backward ? (j + count - 1) % count : (j + 1) % count;
    }
}

InitialShapeSelectors::InitialShapeSelectors(const Shape& initialShape,
                                             const std::function<double(std::uint32_t)>& streetWidth) {
    if (!initialShape.geometry || initialShape.geometry->getMeshCount() == 0)
        return;
    Matrixf m;
    initialShape.getScopeToWorldTrafo(m);
    Matrixf::multiplyInPlace(m, initialShape.geometry->getFitTrafo());
    const util::Geometry& geometry = *initialShape.geometry;
    if (geometry.getMeshCount() == 1) {
        mesh = Mesh(geometry.getMesh(0), m);
    } else {
        // Merging works on a copy, and the world transform is applied once to the result.
        Mesh merged(geometry.getMesh(0));
        for (std::size_t i = 1; i < geometry.getMeshCount(); ++i)
            merged.append(geometry.getMesh(i), true);
        mesh = Mesh(merged, m);
    }

    edges.resize(mesh.faces.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::Polygon& face = mesh.faces[f];
        const std::size_t count = face.indices.size();
        EdgeList& list = edges[f];
        list.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const Vector3f d = mesh.vertices.at(face.indices[(k + 1) % count]) - mesh.vertices.at(face.indices[k]);
            // For corners running counter-clockwise about the face normal this points out of the
            // face: d (1, 0, 0) with normal (0, 1, 0) gives (0, 0, 1).
            list[k].normal = unitOrUp(cross(d, face.normal));
            // The width is asked by the edge's position within its face, so k starts at 0 again
            // for every face.
            list[k].type =
                streetWidth(static_cast<std::uint32_t>(k)) > 0.0 ? StreetEdgeType::STREET : StreetEdgeType::UNSET;
        }
    }
    // Needs all street edges typed beforehand, because they are what stops a walk; one still unset
    // could be marked as a side.
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        EdgeList& list = edges[f];
        const auto& indices = mesh.faces[f].indices;
        const std::size_t count = list.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (list[k].type != StreetEdgeType::STREET)
                continue;
            const Vector3f u = edgeDirection(mesh.vertices, indices, k);
            const std::size_t previous = (k + count - 1) % count;
            const std::size_t next = (k + 1) % count;
            // The backward walk goes first, so an edge both walks could reach becomes LEFT.
            if (list[previous].type == StreetEdgeType::UNSET)
                markSideEdges(list, mesh.vertices, indices, u, previous, true);
            if (list[next].type == StreetEdgeType::UNSET)
                markSideEdges(list, mesh.vertices, indices, u, next, false);
        }
        // Has to follow the walks, which only enter unset edges. A face without street edges ends
        // up entirely BACK.
        for (Edge& edge : list) {
            if (edge.type == StreetEdgeType::UNSET)
                edge.type = StreetEdgeType::BACK;
        }
    }
}

bool InitialShapeSelectors::isClosestEdgeType(const Mesh& mesh, const std::vector<EdgeList>& edges,
                                              const Vector3f& direction, StreetEdgeType type) {
    if (edges.empty())
        return type == StreetEdgeType::UNSET;
    float best = std::numeric_limits<float>::infinity();
    StreetEdgeType bestType = StreetEdgeType::UNSET;
    for (std::size_t f = 0; f < edges.size(); ++f) {
        const Vector3f p = projectToFace(direction, mesh.faces[f].normal);
        for (const Edge& edge : edges[f]) {
            const float angle = degreesBetween(edge.normal, p);
            // The strict comparison lets the first edge win a tie.
            if (angle < best) {
                best = angle;
                bestType = edge.type;
            }
        }
    }
    return bestType == type;
}

bool InitialShapeSelectors::matches(std::int32_t t, const Vector3f& p) const {
    if (t < 1 || t > 7)
        throw std::runtime_error("Illegal street selector!");
    // For a unit p this rejects directions within 11.25 degrees of the vertical, whose projection
    // into a level face says little.
    if (std::fabs(p.y) > comp::C11)
        return false;
    // These two accept any edge of the wanted sort within 12.5 degrees, not just the closest, so
    // one direction can satisfy both.
    if (t == 1 || t == 2) {
        const bool street = t == 1;
        for (std::size_t f = 0; f < edges.size(); ++f) {
            const Vector3f q = projectToFace(p, mesh.faces[f].normal);
            for (const Edge& edge : edges[f]) {
                if ((edge.type == StreetEdgeType::STREET) == street && degreesBetween(edge.normal, q) < STREET_ANGLE)
                    return true;
            }
        }
        return false;
    }
    if (t == 7)
        return isClosestEdgeType(p, StreetEdgeType::LEFT) || isClosestEdgeType(p, StreetEdgeType::RIGHT);
    // Casts 3 to 6 straight to the edge type, so the enumeration's values must stay in step with
    // the selector numbers.
    return isClosestEdgeType(p, static_cast<StreetEdgeType>(t));
}

bool testStreetSelector(OperationContext& context, std::int32_t selector, const Vector3f& o) {
    if (selector < comp::STREET_FIRST || selector > comp::STREET_LAST)
        throw std::domain_error("Illegal selector");
    // Shifts 41 to 47 onto the 1 to 7 that matches accepts.
    if (const InitialShapeSelectors* selectors = context.initialShapeSelectors())
        return selectors->matches(selector - 40, o);
    // Ties count as dominant, so (0.7, 0, 0.7) passes both 43 and 46. Height competes too: (0.6,
    // 0.8, 0) passes 42 and 47 but none of 43 to 46.
    const auto dominant = [&o](float value) {
        return std::fabs(value) >= std::fabs(o.x) && std::fabs(value) >= std::fabs(o.y) &&
               std::fabs(value) >= std::fabs(o.z);
    };
    switch (selector) {
    case 41:
        return false;
    case 42:
    case 47:
        return std::fabs(o.y) <= comp::C11;
    case 43:
        return o.z > 0 && dominant(o.z);
    case 44:
        return o.z < 0 && dominant(o.z);
    case 45:
        return o.x < 0 && dominant(o.x);
    default:
        return o.x > 0 && dominant(o.x);
    }
}

} // namespace core::ops
