/*
 * Cuts meshes into vertices, edges, faces, holes or groups of faces, tests these against numbered
 * selectors, and builds shapes from them. getScopeMetricMeshes makes the meshes, extractComponents
 * fills a list that points into them, setComponentNormals adds normals in object and world axes,
 * and matching and shape building follow. A component keeps a bare pointer to its mesh, so the
 * mesh list must outlive the components. Merging empties the component list it is given, and null
 * entries in a list are passed over when normals are set or components merged.
 */
#include "operations/component/Components.h"

#include "operations/OperationSupport.h"
#include "operations/component/ComponentShapes.h"
#include "operations/component/StreetSelectors.h"
#include "operations/scope/AlignToGeometry.h"
#include "shape/AxisFrame.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/EdgeMap.h"
#include "util/FaceView.h"
#include "util/Geometry.h"
#include "util/Shader.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexNormals.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

constexpr const char* MERGED_GEOMETRY_NAME = "from comp split";
constexpr float RAD_TO_DEG = 57.29578f;

Vector3f normalizedOrUp(Vector3f v) {
    float length = 0;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

// Dominant-axis tests; ties pass.
bool plusX(const Vector3f& n) {
    // The strict sign test makes a zero vector fail, while (1, 1, 0) passes as plusX and as plusY.
    return n.x > 0 && std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z);
}
bool minusX(const Vector3f& n) {
    return n.x < 0 && std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z);
}
bool plusY(const Vector3f& n) {
    return n.y > 0 && std::fabs(n.y) >= std::fabs(n.x) && std::fabs(n.y) >= std::fabs(n.z);
}
bool minusY(const Vector3f& n) {
    return n.y < 0 && std::fabs(n.y) >= std::fabs(n.x) && std::fabs(n.y) >= std::fabs(n.z);
}
bool plusZ(const Vector3f& n) {
    return n.z > 0 && std::fabs(n.z) >= std::fabs(n.x) && std::fabs(n.z) >= std::fabs(n.y);
}
bool minusZ(const Vector3f& n) {
    return n.z < 0 && std::fabs(n.z) >= std::fabs(n.x) && std::fabs(n.z) >= std::fabs(n.y);
}

// vertical, horizontal, aslant, nutant, side (offsets 0 to 4) on a y component.
bool slope(std::int32_t offset, float v) {
    // Offsets 1 and 4 divide the values at C11 without gap or overlap. Offsets 2 and 3 depend on
    // the sign and exclude their lower bound, so v equal to C79 counts for offset 0 and not for
    // offset 2.
    switch (offset) {
    case 0:
        return std::fabs(v) <= comp::C79;
    case 1:
        return std::fabs(v) > comp::C11;
    case 2:
        return comp::C79 < v && v <= comp::C11;
    case 3:
        return comp::C169 < v && v <= comp::C101;
    default:
        return std::fabs(v) <= comp::C11;
    }
}

[[noreturn]] void unknownSelector(OperationContext& context, std::int32_t selector) {
    const std::string rule = context.ruleName();
    const std::string text = "Rule '" + rule + "' : unknown component selector " + std::to_string(selector) + ".";
    throw std::runtime_error(text);
}

// n is the normal in scope axes, o in object axes and w in world axes. o and w are usable only
// after setComponentNormals was asked for them, which split does when a case has such a selector.
bool matchesSingle(OperationContext& context, std::int32_t s, const Vector3f& n, const Vector3f& o, const Vector3f& w,
                   std::uint32_t flags) {
    if (s == comp::ALL)
        return true;
    if (s >= 1 && s <= 6) {
        const Shape* shape = context.topShape();
        // A negative scope size turns the axis round, so the opposite test applies: with size.x =
        // -2 the normal (1, 0, 0) matches selector 3 instead of 4. Without a top shape the sizes
        // count as positive.
        const Vector3f size = shape != nullptr ? shape->scopeSize : Vector3f{1, 1, 1};
        switch (s) {
        case 1:
            return size.z < 0 ? minusZ(n) : plusZ(n);
        case 2:
            return size.z < 0 ? plusZ(n) : minusZ(n);
        case 3:
            return size.x < 0 ? plusX(n) : minusX(n);
        case 4:
            return size.x < 0 ? minusX(n) : plusX(n);
        case 5:
            return size.y < 0 ? minusY(n) : plusY(n);
        default:
            return size.y < 0 ? plusY(n) : minusY(n);
        }
    }
    if (s >= 7 && s <= 11)
        return slope(s - 7, n.y);
    switch (s) {
    case 13:
        return (flags & COMPONENT_BORDER) != 0;
    case 14:
        return (flags & COMPONENT_INSIDE) != 0;
    case 15:
        return (flags & COMPONENT_EAVE) != 0;
    case 16:
        return (flags & COMPONENT_HIP) != 0;
    case 17:
        return (flags & COMPONENT_VALLEY) != 0;
    case 18:
        return (flags & COMPONENT_RIDGE) != 0;
    case 19:
        return plusZ(o);
    case 20:
        return minusZ(o);
    case 21:
        return minusX(o);
    case 22:
        return plusX(o);
    case 23:
        return plusY(o);
    case 24:
        return minusY(o);
    case 30:
        return minusZ(w);
    case 31:
        return plusZ(w);
    case 32:
        return plusX(w);
    case 33:
        return minusX(w);
    case 34:
        return plusY(w);
    case 35:
        return minusY(w);
    default:
        break;
    }
    if (s >= 25 && s <= 29)
        return slope(s - 25, o.y);
    if (s >= 36 && s <= 40)
        return slope(s - 36, w.y);
    if (s >= comp::STREET_FIRST && s <= comp::STREET_LAST)
        return testStreetSelector(context, s, o);
    unknownSelector(context, s);
}

// Hole faces of a mesh by its hole table (empty when it has none).
struct HoleFaces {
    explicit HoleFaces(const Mesh& mesh) {
        if (mesh.holes.empty())
            return;
        for (const util::HoleGroup& group : util::HoleGroups(mesh))
            holes.insert(group.holes.begin(), group.holes.end());
    }
    bool contains(std::uint32_t face) const { return !holes.empty() && holes.count(face) != 0; }
    std::unordered_set<std::uint32_t> holes;
};

std::uint32_t faceBorderFlags(const util::EdgeMap& connectivity, const Mesh& mesh, const Mesh::HoleMap& holeMap,
                              std::uint32_t face) {
    if (util::hasBoundaryEdge(connectivity, mesh.faces[face].indices))
        return COMPONENT_BORDER;
    // A hole with a boundary edge makes its outer face a border face too, since the hole is not
    // listed as a component beside it.
    if (const std::vector<std::uint32_t>* holes = holeMap.getHoles(face)) {
        for (std::uint32_t h : *holes) {
            if (h < mesh.faces.size() && util::hasBoundaryEdge(connectivity, mesh.faces[h].indices))
                return COMPONENT_BORDER;
        }
    }
    return COMPONENT_INSIDE;
}

} // namespace

// --- SingleComponent ---

SingleComponent::SingleComponent(const Mesh& mesh, std::uint32_t index, std::uint32_t flags_)
    : mMesh(&mesh), mIndex(index) {
    flags = flags_;
}

// For components that are no entry of the mesh, such as a vertex with an averaged normal. The
// polygon is owned here, and NO_INDEX tells that there is no source face to look up.
SingleComponent::SingleComponent(const Mesh& mesh, Mesh::Polygon polygon, std::uint32_t flags_)
    : mPolygon(std::make_unique<Mesh::Polygon>(std::move(polygon))), mMesh(&mesh), mIndex(NO_INDEX) {
    flags = flags_;
}

// An owned polygon comes first, then the mesh's faces, edges or points, whichever is the first
// non-empty array; mIndex counts in that array. An index out of range throws std::out_of_range.
const Mesh::Polygon& SingleComponent::getPolygon() const {
    if (mPolygon)
        return *mPolygon;
    if (!mMesh->faces.empty())
        return mMesh->faces.at(mIndex);
    if (!mMesh->edges.empty())
        return mMesh->edges.at(mIndex);
    return mMesh->points.at(mIndex);
}

// Copies the mesh's polygon on first use, so that changes stay out of the mesh other components
// share. From then on appendPolygonWithHoles adds no holes for this component.
Mesh::Polygon& SingleComponent::getMutablePolygon() {
    if (!mPolygon)
        mPolygon = std::make_unique<Mesh::Polygon>(getPolygon());
    return *mPolygon;
}

// Appends the polygon and, for a face of the mesh, its holes; faceOf grows in step with polygons.
// A hole group is written as outer face, holes, end mark: with 3 polygons already there, a face
// with two holes adds the table entries 3, 4, 5 and HOLE_GROUP_END. The entries index the new
// polygon list, not the source mesh.
void SingleComponent::appendPolygonWithHoles(const Mesh::HoleMap& holeMap, std::vector<Mesh::Polygon>& polygons,
                                             std::vector<std::uint32_t>& holeTable,
                                             std::vector<std::uint32_t>& faceOf) const {
    const std::uint32_t outer = static_cast<std::uint32_t>(polygons.size());
    polygons.push_back(getPolygon());
    faceOf.push_back(mIndex);
    if (mPolygon || mMesh->faces.empty())
        return;
    const std::vector<std::uint32_t>* holes = holeMap.getHoles(mIndex);
    if (holes == nullptr || holes->empty())
        return;
    holeTable.push_back(outer);
    for (std::uint32_t h : *holes) {
        if (h >= mMesh->faces.size())
            continue;
        holeTable.push_back(static_cast<std::uint32_t>(polygons.size()));
        polygons.push_back(mMesh->faces[h]);
        faceOf.push_back(h);
    }
    holeTable.push_back(util::HOLE_GROUP_END);
}

std::unique_ptr<Shape> SingleComponent::createShape(Shape& parent, double trimPlaneSize, util::MeshEdgesCache& cache) {
    return polyToShape(parent, *mMesh, getPolygon(), mIndex, trimPlaneSize, cache);
}

void SingleComponent::setObjectNormal(const Matrixf& normalMatrix) {
    // The matrix may change the length, so the result is normalised. The dominant-axis tests would
    // work without that, but the slope limits need unit length.
    mObjectNormal = normalizedOrUp(mapVector(normalMatrix, getPolygon().normal));
}

void SingleComponent::setWorldNormal(const Matrixf& normalMatrix) {
    mWorldNormal = normalizedOrUp(mapVector(normalMatrix, getPolygon().normal));
}

bool SingleComponent::matches(OperationContext& context, std::int32_t selector) const {
    return matchesSingle(context, selector, getPolygon().normal, mObjectNormal, mWorldNormal, flags);
}

// --- GroupedComponent ---

std::unique_ptr<Shape> GroupedComponent::createShape(Shape& parent, double /*trimPlaneSize*/,
                                                     util::MeshEdgesCache& /*cache*/) {
    // Passes true for a new seed, unlike a merging case of the split, and leaves the group without
    // members.
    return makeMergedShape(parent, true, members);
}

void GroupedComponent::setObjectNormal(const Matrixf& normalMatrix) {
    for (auto& member : members) {
        if (member)
            member->setObjectNormal(normalMatrix);
    }
}

void GroupedComponent::setWorldNormal(const Matrixf& normalMatrix) {
    for (auto& member : members) {
        if (member)
            member->setWorldNormal(normalMatrix);
    }
}

// One matching member is enough, so a group with border and inside faces matches both selectors.
// The group's own combined flags are not consulted, and a group without members matches nothing,
// not even ALL.
bool GroupedComponent::matches(OperationContext& context, std::int32_t selector) const {
    for (const auto& member : members) {
        if (member && member->matches(context, selector))
            return true;
    }
    return false;
}

// Moves the single components out, through nested groups as well, so that the list it fills
// receives no group and its entries can be cast to SingleComponent.
void GroupedComponent::flattenInto(ComponentList& out) {
    for (auto& member : members) {
        if (!member)
            continue;
        if (auto* group = dynamic_cast<GroupedComponent*>(member.get()))
            group->flattenInto(out);
        else
            out.push_back(std::move(member));
    }
    members.clear();
}

// --- meshes and extraction ---

void getScopeMetricMeshes(const Shape& shape, MeshList& out) {
    out.clear();
    if (!hasPrimitives(shape.geometry.get()))
        return;
    Matrixf size, m;
    shape.getScopeSizeTrafo(size);
    Matrixf::multiply(m, size, shape.geometry->getFitTrafo());
    const std::size_t count = shape.geometry->getMeshCount();
    out.reserve(count);
    // Each mesh is a transformed copy, so extractComponents may change it without touching the
    // shape's geometry.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(std::make_unique<Mesh>(shape.geometry->getMesh(i), m));
}

void extractVertexComponents(const Mesh& mesh, ComponentList& out, bool withBorderInside) {
    std::vector<std::vector<std::int32_t>> vertexPrimitives;
    util::mesh::getVertexPrimitives(mesh, vertexPrimitives, nullptr, nullptr);
    const Mesh::HoleMap holeMap(mesh.holes);
    std::vector<Vector3f> normals;
    util::mesh::averageFaceNormals(mesh, holeMap, vertexPrimitives, normals);
    std::vector<bool> border;
    if (withBorderInside) {
        border.assign(mesh.vertices.size(), false);
        const std::shared_ptr<const util::EdgeMap> connectivity = mesh.getConnectivity();
        // An edge used once is a boundary edge and marks both its ends. The key packs the two
        // vertex indexes in 32 bits each: 0x0000000500000002 stands for vertices 5 and 2.
        for (const auto& [key, uses] : *connectivity) {
            if (uses != 1)
                continue;
            const auto high = static_cast<std::uint32_t>(key >> 32);
            const auto low = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
            if (high < border.size())
                border[high] = true;
            if (low < border.size())
                border[low] = true;
        }
    }
    out.reserve(out.size() + mesh.vertices.size());
    for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        const std::uint32_t flags = withBorderInside ? (border[v] ? COMPONENT_BORDER : COMPONENT_INSIDE) : 0u;
        out.push_back(std::make_unique<SingleComponent>(mesh, Mesh::Polygon(v, normals[v]), flags));
    }
}

// Works in two passes over a face mesh. The first makes the components with their normals and
// collects concave edges and eave vertices; the second names hips, valleys and ridges, which needs
// the eaves of the whole mesh to be known. Ready-made edges of an edge mesh are taken as they are,
// as border.
void extractEdgeComponents(const Mesh& mesh, ComponentList& out, bool withRoofEdges) {
    if (!mesh.points.empty())
        return;
    if (!mesh.edges.empty()) {
        out.reserve(out.size() + mesh.edges.size());
        for (std::uint32_t i = 0; i < mesh.edges.size(); ++i)
            out.push_back(std::make_unique<SingleComponent>(mesh, i, COMPONENT_BORDER));
        return;
    }
    if (mesh.faces.empty())
        return;
    const HoleFaces holeFaces(mesh);
    const util::MeshEdges table(mesh);
    auto faceNormal = [&](std::uint32_t f) {
        const Vector3f& n = mesh.faces[f].normal;
        return holeFaces.contains(f) ? -n : n;
    };
    const std::size_t first = out.size();
    std::unordered_set<std::uint64_t> concave;
    std::unordered_set<std::uint32_t> eaveVertices;
    out.reserve(out.size() + table.getEdges().size());
    for (const util::MeshEdges::Edge& edge : table.getEdges()) {
        const std::uint32_t a = edge.low;
        const std::uint32_t b = edge.high;
        const Vector3f d = mesh.vertices.at(b) - mesh.vertices.at(a);
        const float l = Vector3f::dot(d, d);
        // With both normals projected onto the plane across the edge, angle is the signed turn
        // from the first to the second about dh. For dh = (1, 0, 0), normals (0, 1, 0) then (0, 0,
        // 1) give +90, not concave; the other way round they give -90, concave. The limits keep
        // out flat edges and faces folded back onto each other.
        if (withRoofEdges && edge.faces.size() == 2) {
            const std::uint32_t f0 = edge.reversed ? edge.faces[1] : edge.faces[0];
            const std::uint32_t f1 = edge.reversed ? edge.faces[0] : edge.faces[1];
            const Vector3f dh = normalizedOrUp(d);
            const Vector3f n0 = faceNormal(f0);
            const Vector3f n1 = faceNormal(f1);
            const Vector3f p = n0 - dh * Vector3f::dot(dh, n0);
            const Vector3f q = n1 - dh * Vector3f::dot(dh, n1);
            const float angle = std::atan2(Vector3f::dot(dh, cross(p, q)), Vector3f::dot(p, q)) * RAD_TO_DEG;
            if (angle > -179.99f && static_cast<double>(angle) < -0.01)
                concave.insert(util::edgeKey(a, b));
        }
        // Has to come before the division by sqrt(l) below. A skipped edge leaves no gap in the
        // list, so the components after it move up.
        if (l < comp::MIN_EDGE_LENGTH_SQUARED) {
            gnrx::LogFormatter(
                gnr::LOG_DEBUG,
                "extractEdgeComponents() : edge with zero length [%f, limit = %f] encountered, ignoring.") %
                static_cast<double>(l) % static_cast<double>(comp::MIN_EDGE_LENGTH);
            continue;
        }
        Vector3f s{0, 0, 0};
        for (std::uint32_t f : edge.faces)
            s = s + faceNormal(f);
        // The sum of the face normals without its part along the edge, scaled by l, which
        // normalising removes: for d = (2, 0, 0), l = 4 and s = (1, 1, 0) it is (4, 4, 0) - (4, 0,
        // 0) = (0, 4, 0), so the normal is (0, 1, 0).
        Vector3f n = s * l - d * Vector3f::dot(d, s);
        float length = 0;
        // Two opposite face normals cancel to zero; the first face alone then gives the direction.
        if (!Vector3f::normalizeGetLength(n, length)) {
            const Vector3f n0 = faceNormal(edge.faces.front());
            n = normalizedOrUp(n0 * l - d * Vector3f::dot(d, n0));
        }
        std::uint32_t flags = edge.faces.size() == 1 ? COMPONENT_BORDER : COMPONENT_INSIDE;
        const std::uint32_t from = edge.reversed ? a : b;
        const std::uint32_t to = edge.reversed ? b : a;
        // An eave is a border edge with an upward normal and a nearly level run. The height
        // difference is divided by the true length, as l is the squared one. Both ends are
        // remembered for the second pass.
        if (withRoofEdges && flags == COMPONENT_BORDER && n.y > comp::S10 &&
            std::fabs(mesh.vertices[b].y - mesh.vertices[a].y) / std::sqrt(l) < comp::S10) {
            flags |= COMPONENT_EAVE;
            eaveVertices.insert(a);
            eaveVertices.insert(b);
        }
        out.push_back(std::make_unique<SingleComponent>(mesh, Mesh::Polygon(from, to, n), flags));
    }
    if (!withRoofEdges)
        return;
    // Starts at first because out may already hold components of earlier meshes. This function
    // adds nothing but SingleComponents, which makes the cast valid.
    for (std::size_t i = first; i < out.size(); ++i) {
        auto& component = static_cast<SingleComponent&>(*out[i]);
        if ((component.flags & COMPONENT_INSIDE) == 0)
            continue;
        Mesh::Polygon& polygon = component.getMutablePolygon();
        const float ny = polygon.normal.y;
        if (ny < 0 && std::fabs(ny) > comp::K10)
            continue;
        // Makes the edge run from its lower end to its higher one; level edges are swapped too.
        // The lookup in concave afterwards relies on edgeKey giving one key for both orders.
        if (mesh.vertices[polygon.indices[0]].y >= mesh.vertices[polygon.indices[1]].y)
            std::swap(polygon.indices[0], polygon.indices[1]);
        const std::uint32_t v0 = polygon.indices[0];
        const std::uint32_t v1 = polygon.indices[1];
        const bool isConcave = concave.count(util::edgeKey(v0, v1)) != 0;
        // An edge that touches an eave vertex is a valley if concave and a hip if not. Away from
        // the eaves it is a valley or a ridge, and edges whose normal is nearly horizontal stay
        // unnamed.
        if (eaveVertices.count(v0) != 0 || eaveVertices.count(v1) != 0) {
            component.flags |= isConcave ? COMPONENT_VALLEY : COMPONENT_HIP;
        } else {
            if (std::fabs(ny) <= comp::S10)
                continue;
            component.flags |= isConcave ? COMPONENT_VALLEY : COMPONENT_RIDGE;
        }
    }
}

void extractFaceEdgeComponents(const Mesh& mesh, ComponentList& out, bool withBorderInside) {
    if (!mesh.points.empty() || !mesh.edges.empty())
        return;
    const HoleFaces holeFaces(mesh);
    std::shared_ptr<const util::EdgeMap> connectivity;
    if (withBorderInside)
        connectivity = mesh.getConnectivity();
    // Each side of a face becomes a component, so an edge shared by two faces appears twice, each
    // time with a normal taken from its own face.
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::Polygon& face = mesh.faces[f];
        const Vector3f n = holeFaces.contains(f) ? -face.normal : face.normal;
        const std::size_t count = face.indices.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t a = face.indices[k];
            const std::uint32_t b = face.indices[(k + 1) % count];
            // The normal lies in the face's plane and points outward: for a counter-clockwise face
            // with normal (0, 0, 1), the side along (1, 0, 0) gets (0, -1, 0).
            const Vector3f normal = normalizedOrUp(cross(mesh.vertices.at(b) - mesh.vertices.at(a), n));
            std::uint32_t flags = 0;
            if (connectivity) {
                const auto it = connectivity->find(util::edgeKey(a, b));
                flags = it != connectivity->end() && it->second == 1 ? COMPONENT_BORDER : COMPONENT_INSIDE;
            }
            out.push_back(std::make_unique<SingleComponent>(mesh, Mesh::Polygon(a, b, normal), flags));
        }
    }
}

void extractFaceComponents(const Mesh& mesh, ComponentList& out, bool withBorderInside, bool withPrimitives) {
    if (!mesh.points.empty() || !mesh.edges.empty()) {
        // Meshes of lone edges or points give components for the group and material kinds, which
        // pass withPrimitives, but none for the face kind.
        if (!withPrimitives)
            return;
        const std::size_t count = !mesh.edges.empty() ? mesh.edges.size() : mesh.points.size();
        for (std::uint32_t i = 0; i < count; ++i)
            out.push_back(std::make_unique<SingleComponent>(mesh, i, COMPONENT_BORDER));
        return;
    }
    const HoleFaces holeFaces(mesh);
    std::shared_ptr<const util::EdgeMap> connectivity;
    std::unique_ptr<Mesh::HoleMap> holeMap;
    if (withBorderInside) {
        connectivity = mesh.getConnectivity();
        holeMap = std::make_unique<Mesh::HoleMap>(mesh.holes);
    }
    out.reserve(out.size() + mesh.faces.size() - holeFaces.holes.size());
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        // Holes are left out here but return with their outer face in appendPolygonWithHoles,
        // which finds them by the source face index; f must therefore stay the index in the mesh.
        if (holeFaces.contains(f))
            continue;
        const std::uint32_t flags = connectivity ? faceBorderFlags(*connectivity, mesh, *holeMap, f) : 0u;
        out.push_back(std::make_unique<SingleComponent>(mesh, f, flags));
    }
}

void extractHoleComponents(const Mesh& mesh, ComponentList& out) {
    if (!mesh.points.empty() || !mesh.edges.empty() || mesh.holes.empty())
        return;
    const HoleFaces holeFaces(mesh);
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        if (holeFaces.contains(f))
            out.push_back(std::make_unique<SingleComponent>(mesh, f, 0u));
    }
}

void extractComponents(std::int32_t kind, MeshList& meshes, ComponentList& out, bool withBorderInside,
                       bool withRoofEdges) {
    out.clear();
    switch (static_cast<ComponentKind>(kind)) {
    case ComponentKind::V:
        for (const auto& mesh : meshes)
            extractVertexComponents(*mesh, out, withBorderInside);
        return;
    case ComponentKind::E:
        for (const auto& mesh : meshes)
            extractEdgeComponents(*mesh, out, withRoofEdges);
        return;
    case ComponentKind::FE:
        for (const auto& mesh : meshes)
            extractFaceEdgeComponents(*mesh, out, withBorderInside);
        return;
    case ComponentKind::F:
        for (const auto& mesh : meshes)
            extractFaceComponents(*mesh, out, withBorderInside, false);
        return;
    case ComponentKind::G: {
        ComponentList members;
        for (const auto& mesh : meshes) {
            members.clear();
            extractFaceComponents(*mesh, members, withBorderInside, true);
            // One group per mesh, even for a mesh without components, so a group's position equals
            // its mesh's index.
            out.push_back(groupComponents(members));
        }
        return;
    }
    case ComponentKind::M: {
        // Groups in order of first appearance; equal materials meet in one group.
        std::map<util::Material, GroupedComponent*> groups;
        ComponentList members;
        for (const auto& mesh : meshes) {
            members.clear();
            extractFaceComponents(*mesh, members, withBorderInside, true);
            for (auto& member : members) {
                const auto& single = static_cast<const SingleComponent&>(*member);
                // A mesh of lone edges or points has no faces to look up, so the mesh material
                // applies to its entries.
                const util::Material& material =
                    single.mesh().faces.empty() ? mesh->material : mesh->getFaceMaterial(single.index());
                auto [it, added] = groups.try_emplace(material, nullptr);
                if (added) {
                    auto group = std::make_unique<GroupedComponent>();
                    // The bare pointer stays valid while out grows, because the vector moves its
                    // unique_ptrs and not the groups themselves.
                    it->second = group.get();
                    out.push_back(std::move(group));
                }
                it->second->flags |= member->flags;
                it->second->members.push_back(std::move(member));
            }
        }
        return;
    }
    case ComponentKind::H:
        for (const auto& mesh : meshes) {
            util::mesh::reverseNormals(*mesh);
            extractHoleComponents(*mesh, out);
        }
        return;
    }
    throw std::runtime_error("Unknown comp set selector.");
}

std::unique_ptr<GroupedComponent> groupComponents(ComponentList& list) {
    auto group = std::make_unique<GroupedComponent>();
    for (const auto& member : list) {
        if (member)
            group->flags |= member->flags;
    }
    // The flags are gathered before this move takes the members away. The list ends empty, ready
    // to be refilled for the next mesh.
    group->members = std::move(list);
    list.clear();
    return group;
}

// --- normals ---

Matrixf scopeToObject(const Shape& shape) {
    // Holds pivot, translation and rotation but no scope size, which the component meshes already
    // contain.
    Matrixf m;
    shape.getPivotTrafo(m);
    Matrixf::translate(m, shape.scopeTranslation);
    Matrixf::rotateEuler(m, shape.scopeRotation);
    return m;
}

namespace {

// Normals need the cofactor matrix, not the matrix itself: for a scale of 2 in x the cofactors are
// 1, 2, 2 on the diagonal, and the normal (1, 1, 0) becomes (1, 2, 0), still square to the
// stretched plane. The translation is cleared because directions have no position. Lengths may
// change, so the setters normalise.
Matrixf normalMatrixOf(const Matrixf& m) {
    Matrixf linear = m;
    linear.m[12] = linear.m[13] = linear.m[14] = 0;
    Matrixf out;
    Matrixf::cofactors(linear, out);
    return out;
}

} // namespace

Matrixf objectNormalMatrix(const Shape& shape) {
    return normalMatrixOf(scopeToObject(shape));
}

Matrixf worldNormalMatrix(const Shape& shape, const Matrixf& objectRotation) {
    Matrixf w;
    Matrixf::multiply(w, objectRotation, scopeToObject(shape));
    return normalMatrixOf(w);
}

void setComponentNormals(ComponentList& components, const Shape& shape, const Matrixf& objectRotation,
                         bool objectNormals, bool worldNormals) {
    if (objectNormals) {
        const Matrixf n = objectNormalMatrix(shape);
        for (auto& component : components) {
            if (component)
                component->setObjectNormal(n);
        }
    }
    if (worldNormals) {
        const Matrixf n = worldNormalMatrix(shape, objectRotation);
        for (auto& component : components) {
            if (component)
                component->setWorldNormal(n);
        }
    }
}

// --- merging ---

void mergeComponentsToMeshes(MeshList& out, ComponentList& components) {
    // flat owns the components until the function ends, as bySource keeps bare pointers to them.
    // Groups are dissolved first, which makes the cast to SingleComponent below valid.
    ComponentList flat;
    flat.reserve(components.size());
    for (auto& component : components) {
        if (!component)
            continue;
        if (auto* group = dynamic_cast<GroupedComponent*>(component.get()))
            group->flattenInto(flat);
        else
            flat.push_back(std::move(component));
    }
    components.clear();

    // Source meshes in order of first appearance, each with its components in list order.
    std::vector<const Mesh*> sources;
    std::unordered_map<const Mesh*, std::vector<const SingleComponent*>> bySource;
    for (const auto& component : flat) {
        const auto* single = static_cast<const SingleComponent*>(component.get());
        auto [it, added] = bySource.try_emplace(&single->mesh());
        if (added)
            sources.push_back(&single->mesh());
        it->second.push_back(single);
    }

    for (const Mesh* source : sources) {
        const std::vector<const SingleComponent*>& list = bySource[source];
        const Mesh::HoleMap holeMap(source->holes);
        std::vector<Mesh::Polygon> polygons;
        std::vector<std::uint32_t> holeTable;
        std::vector<std::uint32_t> faceOf;
        polygons.reserve(list.size());
        for (const SingleComponent* single : list)
            single->appendPolygonWithHoles(holeMap, polygons, holeTable, faceOf);
        if (polygons.empty())
            continue;

        std::unique_ptr<Mesh> mesh;
        // The first polygon decides for all polygons of the source: 1 corner makes a point mesh, 2
        // an edge mesh, any other count faces. Components of one mesh must therefore not mix these
        // sorts.
        const std::size_t corners = polygons.front().indices.size();
        if (corners == 1 || corners == 2) {
            const util::Material plain(util::Shader::getEmptyShader());
            const std::vector<Mesh::Polygon> none;
            mesh = corners == 1 ? std::make_unique<Mesh>(source->name, source->vertices, none, polygons, plain)
                                : std::make_unique<Mesh>(source->name, source->vertices, polygons, none, plain);
        } else {
            std::vector<std::vector<util::Vector2f>> uvs(source->uvSets.begin(), source->uvSets.end());
            mesh = std::make_unique<Mesh>(source->name, source->vertices, source->normals, uvs, polygons,
                                          source->material, holeTable);
            if (!source->faceMaterials.empty()) {
                // One range per change of material along the polygons; one material alone
                // becomes the mesh material.
                std::vector<util::Material> materials;
                std::vector<std::uint32_t> starts;
                // faceOf leads from a new polygon back to its source face. Materials A, A, B, A
                // give the ranges A, B, A with starts 0, 2, 3; a polygon is compared with the last
                // range alone, so a material may occur in several ranges.
                for (std::uint32_t p = 0; p < polygons.size(); ++p) {
                    const std::uint32_t face = faceOf[p];
                    const util::Material& m =
                        face == SingleComponent::NO_INDEX ? source->material : source->getFaceMaterial(face);
                    if (materials.empty() || materials.back() != m) {
                        materials.push_back(m);
                        starts.push_back(p);
                    }
                }
                if (materials.size() == 1) {
                    mesh->material = materials.front();
                } else {
                    mesh->faceMaterials = std::move(materials);
                    mesh->faceMaterialStarts = std::move(starts);
                }
            }
        }
        // The new mesh was given the source's whole vertex array; this drops what its polygons do
        // not use.
        util::mesh::removeUnusedVertices(*mesh);
        out.push_back(std::move(mesh));
    }
}

// Puts all members into one geometry on a copy of the parent and leaves members empty. The copy's
// trim planes are cleared, as they came from the parent.
std::unique_ptr<Shape> makeMergedShape(Shape& parent, bool advanceSeed, ComponentList& members) {
    auto shape = advanceSeed ? std::make_unique<Shape>(parent, true)
                             : std::make_unique<Shape>(static_cast<const Shape&>(parent));
    shape->trimPlanes.clear();
    MeshList meshes;
    mergeComponentsToMeshes(meshes, members);
    // The geometry has to be set before the scope is fitted to it, and the alignment then works on
    // the fitted scope.
    shape->setGeometry(util::GeometryPtr(new util::Geometry(MERGED_GEOMETRY_NAME, std::move(meshes))));
    shape->fitScopeToGeometry();
    alignScopeToGeometry(*shape, UpAxis::Z, 0, 0, 0, Matrixf::identity(), true);
    return shape;
}

} // namespace core::ops
