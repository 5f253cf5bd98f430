#pragma once

// Components of a shape's geometry (vertices, edges, face edges, faces, meshes, material groups,
// holes) with their flags and normals, and the geometric test behind every component selector.
// Components refer to the scope-metric meshes they were taken from; the caller keeps those
// meshes alive longer than the components.
#include "operations/OperationContext.h"
#include "shape/Shape.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/MeshEdges.h"
#include "util/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace core::ops {

// What a component is (the values of the rule language's CompSelector).
enum class ComponentKind : std::int32_t { V = 0, E = 1, FE = 2, F = 3, G = 4, M = 5, H = 6 };

// Flag bits of a component.
enum ComponentFlag : std::uint32_t {
    COMPONENT_BORDER = 1,
    COMPONENT_INSIDE = 2,
    COMPONENT_EAVE = 4,
    COMPONENT_HIP = 8,
    COMPONENT_VALLEY = 16,
    COMPONENT_RIDGE = 32,
};

// The selector values of the rule language's Comp enumeration that the code names.
namespace comp {
inline constexpr std::int32_t IDX = 0;
inline constexpr std::int32_t ALL = 12;
inline constexpr std::int32_t BORDER = 13;
inline constexpr std::int32_t INSIDE = 14;
inline constexpr std::int32_t EAVE = 15;
inline constexpr std::int32_t RIDGE = 18;
inline constexpr std::int32_t OBJECT_FIRST = 19;
inline constexpr std::int32_t OBJECT_LAST = 29;
inline constexpr std::int32_t WORLD_FIRST = 30;
inline constexpr std::int32_t WORLD_LAST = 40;
inline constexpr std::int32_t STREET_FIRST = 41;
inline constexpr std::int32_t STREET_LAST = 47;

// Slope and roof thresholds, compared as floats.
inline constexpr float C11 = 0.98078528f;   // cos 11.25 degrees
inline constexpr float C79 = 0.19509032f;   // cos 78.75 degrees
inline constexpr float C101 = -0.19509032f; // cos 101.25 degrees
inline constexpr float C169 = -0.98078528f; // cos 168.75 degrees
inline constexpr float S10 = 0.17364818f;   // sin 10 degrees
inline constexpr float K10 = 0.98480775f;   // cos 10 degrees
inline constexpr float MIN_EDGE_LENGTH = 0.0008f;
inline constexpr float MIN_EDGE_LENGTH_SQUARED = 6.3999994e-7f;

inline bool usesBorderInside(std::int32_t s) {
    return s == BORDER || s == INSIDE;
}
inline bool usesRoofEdges(std::int32_t s) {
    return s >= EAVE && s <= RIDGE;
}
inline bool usesObjectNormal(std::int32_t s) {
    return (s >= OBJECT_FIRST && s <= OBJECT_LAST) || (s >= STREET_FIRST && s <= STREET_LAST);
}
inline bool usesWorldNormal(std::int32_t s) {
    return s >= WORLD_FIRST && s <= WORLD_LAST;
}
} // namespace comp

class Component;
using ComponentList = std::vector<std::unique_ptr<Component>>;
using MeshList = std::vector<std::unique_ptr<util::Mesh>>;

class Component {
public:
    virtual ~Component() = default;
    // A new child shape of the parent for the component, or null when its geometry is unusable.
    virtual std::unique_ptr<Shape> createShape(Shape& parent, double trimPlaneSize, util::MeshEdgesCache& cache) = 0;
    // Normal matrices (inverse transposes of scope-to-object / scope-to-world frames).
    virtual void setObjectNormal(const util::Matrixf& normalMatrix) = 0;
    virtual void setWorldNormal(const util::Matrixf& normalMatrix) = 0;
    // Whether the Comp selector selects the component. Throws std::runtime_error for 0 and
    // values above 47 (and whatever the street test throws).
    virtual bool matches(OperationContext& context, std::int32_t selector) const = 0;

    std::uint32_t flags = 0;
};

// One primitive of a mesh, or a polygon of its own (vertices, edges) over the mesh's vertices.
class SingleComponent final : public Component {
public:
    static constexpr std::uint32_t NO_INDEX = 0xFFFFFFFFu;

    SingleComponent(const util::Mesh& mesh, std::uint32_t index, std::uint32_t flags);
    SingleComponent(const util::Mesh& mesh, util::Mesh::Polygon polygon, std::uint32_t flags);

    std::unique_ptr<Shape> createShape(Shape& parent, double trimPlaneSize, util::MeshEdgesCache& cache) override;
    void setObjectNormal(const util::Matrixf& normalMatrix) override;
    void setWorldNormal(const util::Matrixf& normalMatrix) override;
    bool matches(OperationContext& context, std::int32_t selector) const override;

    // The own polygon, else the mesh's face, edge or point at the index.
    const util::Mesh::Polygon& getPolygon() const;
    // The own polygon, made from the mesh's primitive first when there is none (the index stays).
    util::Mesh::Polygon& getMutablePolygon();
    // Appends the polygon and, for a face with holes in the mesh's hole table, its holes to
    // `polygons`, recording the group (outer, holes..., -1) in `holeTable`; `faceOf` receives the
    // source face of every polygon appended (the index, or none for an own polygon).
    void appendPolygonWithHoles(const util::Mesh::HoleMap& holeMap, std::vector<util::Mesh::Polygon>& polygons,
                                std::vector<std::uint32_t>& holeTable, std::vector<std::uint32_t>& faceOf) const;

    const util::Mesh& mesh() const { return *mMesh; }
    std::uint32_t index() const { return mIndex; }
    bool hasOwnPolygon() const { return mPolygon != nullptr; }
    const util::Vector3f& objectNormal() const { return mObjectNormal; }
    const util::Vector3f& worldNormal() const { return mWorldNormal; }

private:
    std::unique_ptr<util::Mesh::Polygon> mPolygon;
    const util::Mesh* mMesh;
    util::Vector3f mObjectNormal{0, 0, 0};
    util::Vector3f mWorldNormal{0, 0, 0};
    std::uint32_t mIndex;
};

// Components taken together (a mesh, a material); matches when one member does.
class GroupedComponent final : public Component {
public:
    std::unique_ptr<Shape> createShape(Shape& parent, double trimPlaneSize, util::MeshEdgesCache& cache) override;
    void setObjectNormal(const util::Matrixf& normalMatrix) override;
    void setWorldNormal(const util::Matrixf& normalMatrix) override;
    bool matches(OperationContext& context, std::int32_t selector) const override;
    // Moves the members, groups replaced by their members, to the end of the list.
    void flattenInto(ComponentList& out);

    ComponentList members;
};

// Clears the list; one copy per mesh of the shape's geometry through the scope-size matrix
// times its fit transform, or nothing when no mesh has a face, an edge or a point.
void getScopeMetricMeshes(const Shape& shape, MeshList& out);

// Clears `out` and appends the components of every mesh for the kind (0 to 6); comp(h) reverses
// the meshes first. std::runtime_error "Unknown comp set selector." for other kinds.
void extractComponents(std::int32_t kind, MeshList& meshes, ComponentList& out, bool withBorderInside,
                       bool withRoofEdges);
void extractVertexComponents(const util::Mesh& mesh, ComponentList& out, bool withBorderInside);
void extractEdgeComponents(const util::Mesh& mesh, ComponentList& out, bool withRoofEdges);
void extractFaceEdgeComponents(const util::Mesh& mesh, ComponentList& out, bool withBorderInside);
void extractFaceComponents(const util::Mesh& mesh, ComponentList& out, bool withBorderInside, bool withPrimitives);
void extractHoleComponents(const util::Mesh& mesh, ComponentList& out);

// A group taking over every entry of the list (left empty), flags the OR of theirs.
std::unique_ptr<GroupedComponent> groupComponents(ComponentList& list);

// The shape's scope frame without its size (pivot, scope position and rotation): scope
// coordinates into object coordinates.
util::Matrixf scopeToObject(const Shape& shape);
// The scope-to-object frame of the shape and, with the object rotation before it, the
// scope-to-world frame, as normal matrices.
util::Matrixf objectNormalMatrix(const Shape& shape);
util::Matrixf worldNormalMatrix(const Shape& shape, const util::Matrixf& objectRotation);
// Sets the object and/or world normals of every component.
void setComponentNormals(ComponentList& components, const Shape& shape, const util::Matrixf& objectRotation,
                         bool objectNormals, bool worldNormals);

// Consumes the components (null entries skipped) and appends one mesh per source mesh, in order
// of first appearance: points, lines or faces with the holes, normals, UVs and materials of the
// source, unused vertices removed.
void mergeComponentsToMeshes(MeshList& out, ComponentList& components);

// The shape of a group: a child copy of the parent (its generator advances), no trim planes,
// the merged members as the geometry "from comp split", the scope fitted and aligned to it.
std::unique_ptr<Shape> makeMergedShape(Shape& parent, bool advanceSeed, ComponentList& members);

} // namespace core::ops
