#pragma once

#include "shape/ShapeRandom.h"
#include "shapeattributes/AttributeStore.h"
#include "values/RuleArguments.h"

#include "util/BasicCubeMesh.h"
#include "util/GeometryPtr.h"
#include "util/Material.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/MeshEdges.h"
#include "util/TrimPlane.h"
#include "util/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {

// A shape of a shape tree: an oriented box (the scope) in a local frame (the pivot), the
// geometry in that box, a material, trim planes, component and split indices, the pending rule
// call and a private random generator. A shape belongs to one derivation on one thread; its
// geometry and material may be shared and are changed only through private copies. Operations
// on shapes are free functions of core::ops (operations/).
class Shape {
public:
    // Unit scope at the origin, the default cube geometry, the empty shader's material, seed
    // 1234.
    Shape();
    // A copy with the parent's seed (snapshots, the start of a derivation).
    Shape(const Shape& other);
    // A copy; with advanceSeed the parent's generator steps once and the copy is seeded from
    // its new state, so that siblings differ and a replay repeats. Tree links, id, tree state
    // and pending arguments are not copied.
    Shape(Shape& parent, bool advanceSeed);
    Shape& operator=(const Shape&) = delete;
    // The room of the children list stays with the thread for its next shapes' children.
    ~Shape();

    // A tree makes and frees its shapes by the hundred on the thread that derives it: each
    // thread keeps up to 256 freed ones (about a tree's) for the next (not under the
    // sanitizers, which check every allocation).
    static void* operator new(std::size_t size);
    static void operator delete(void* shape, std::size_t size) noexcept;

    // Room for more children (growing as push_back would), taken from a list dropped before on
    // this thread when the shape has none.
    void reserveChildren(std::size_t more);

    // The shape takes the geometry (null is accepted).
    void setGeometry(util::GeometryPtr g) { geometry = std::move(g); }
    // Moves the scope origin by v given in the scope's (unscaled) axes.
    void translateScope(const util::Vector3f& v);
    // Makes the scope the bounding box of the geometry's own coordinates and resets the fit box
    // to the unit box. A geometry without vertices leaves the scope unchanged.
    void fitScopeToGeometry();
    // Re-expresses the trim planes after a pivot change, given the former pivot frame; throws
    // util::Matrixf::SingularMatrixException when the pivot frame cannot be inverted.
    void transformTrimPlanes(const util::Matrixf& oldPivotTrafo);

    // The shape's position in the shape tree: 0 for the top shape, then the index of each shape
    // among its parent's children (their count when it is missing); empty for a null shape.
    static void getTreePath(const Shape* shape, std::vector<std::int32_t>& out);
    // Hole faces over all meshes of the geometry (0 without geometry).
    std::uint64_t getHoleCount() const;

    // T(pivot position) R(pivot rotation): pivot coordinates into object coordinates.
    void getPivotTrafo(util::Matrixf& out) const;
    // m := m x (pivot frame x scope matrix, in float, widened) x fit matrix of the geometry
    // (widened): geometry coordinates into object coordinates.
    void getGeometryTrafo(util::Matrixd& m) const;
    util::Vector3f scopeSize{1, 1, 1};
    util::Vector3f scopeTranslation{0, 0, 0};
    util::Vector3f scopeRotation{0, 0, 0}; // Euler degrees
    util::Vector3f pivotPosition{0, 0, 0};
    util::Vector3f pivotRotation{0, 0, 0}; // Euler degrees

    // T(scope translation) R(scope rotation) S(scope size): the unit cube onto the scope in
    // pivot coordinates. Size components closer to 0 than 1e-5 are pushed to +-1e-5 so that the
    // matrix stays invertible.
    void getScopeTrafo(util::Matrixf& out) const;
    // S(scope size), clamped the same way.
    void getScopeSizeTrafo(util::Matrixf& out) const;
    // Face area of the geometry once fitted and scaled to the scope (holes subtracted): its area
    // in world space, whatever the pivot, the scope rotation and the orientation. 0 without
    // geometry or meshes.
    double getWorldArea() const;
    // The pivot frame times the scope matrix: the unit cube into object coordinates.
    void getScopeToWorldTrafo(util::Matrixf& out) const;
    // The extent (min x, y, z, max x, y, z) of the unit cube placed by the scope-to-world matrix;
    // the given cube is changed.
    void getWorldScopeBox(std::array<float, 6>& box, util::BasicCubeMesh& cube) const;

    std::vector<util::Matrixf> projectionMatrices; // per UV set
    util::GeometryPtr geometry;
    util::Material material;
    std::vector<std::shared_ptr<util::TrimPlane>> trimPlanes; // in pivot coordinates
    bool trimHorizontal = false;
    bool trimVertical = true;
    std::int32_t compSelector = -1;
    std::int32_t compIndex = -1;
    std::int32_t compTotal = -1;
    std::int32_t splitIndex = -1;
    std::int32_t splitTotal = -1;
    ShapeRandom random;
    AttributeStore::SetPtr attrIndexSet;
    std::int32_t id = 0;
    std::int32_t ruleIndex = -1;
    std::int32_t treeState = 1;
    srb::RuleArguments pendingArgs;
    Shape* parent = nullptr;
    std::vector<Shape*> children;
    std::int32_t depth = -1;

private:
    struct Seeded {
        std::uint32_t seed;
    };
    Shape(const Shape& other, Seeded seeded);
};

} // namespace core
