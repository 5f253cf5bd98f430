#pragma once

#include "values/OperandStack.h"
#include "shape/ShapeRandom.h"
#include "shapeattributes/AttributeStore.h"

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
// geometry and material may be shared and are changed only through private copies.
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
    ~Shape();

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

    // --- frames on faces, edges and points (ShapeAlign.cpp); m maps the mesh's coordinates
    // into pivot coordinates; up axis 1 puts the normal on y, 2 on z, -1 and -2 are used for
    // hole faces. Every builder answers false, changing nothing, for a degenerate primitive ---
    // The Euler angles (and, when out is given, T(scope translation) times the axes) of the
    // frame with y = n and x the scope's x axis (else its y axis) projected into n's plane.
    void getFaceAlignedTrafo(const util::Vector3f& n, util::Vector3f& angles, util::Matrixf* out) const;
    // Pivot at the edge's first corner, x along the edge; scope (edge length, 0, 0).
    bool alignToEdge(const std::vector<util::Vector3f>& vertices, const util::Matrixf& m,
                     const util::Mesh::Polygon& edgePrimitive, std::int32_t upAxis);
    // Pivot at the point with the normal on the up axis; with usePivotAxis the former pivot's
    // axes give the other directions. Zero scope.
    bool alignToPoint(const std::vector<util::Vector3f>& vertices, const util::Matrixf& m,
                      const util::Mesh::Polygon& pointPrimitive, bool usePivotAxis, std::int32_t upAxis);
    // Pivot at a corner of edge e, x along the edge, the normal on the up axis; the scope is the
    // face's rectangle with the given depth (plus the face's own thickness).
    bool alignToFace(const util::Mesh& mesh, const util::Matrixf& m, std::uint32_t face, std::uint32_t edge,
                     std::int32_t upAxis, float depth);
    // Aligns to the face (edge 0, y up, depth |depth|; a negative depth turns the frame 180
    // degrees about x), maps the points into the new scope frame and re-expresses the trim
    // planes. Throws util::Matrixf::SingularMatrixException for a singular scope frame.
    bool setScopeFromFaceAndMapPoints(const util::Mesh& mesh, const util::Matrixf& m, std::uint32_t face,
                                      std::vector<util::Vector3f>& points, float depth);
    // Puts the pivot on a face and edge (mode and selectors as the rule operation passes them),
    // an edge or a point of the geometry, all meshes counted as one, and fits the scope around
    // the geometry, which keeps its place. applyReference takes the geometry through pivot,
    // scope and fit into object coordinates; without it the geometry's coordinates are object
    // coordinates. False, with the shape unchanged, when nothing could be aligned.
    bool alignScopeToGeometry(std::int32_t upAxis, std::int32_t mode, std::int32_t faceArg, std::int32_t edgeArg,
                              const util::Matrixf& world, bool applyReference);
    // Places the scope on the single face of a lot (y up) and rebuilds the mesh, per corner, in
    // the new pivot frame as the geometry "initFromLot". A zero-area lot is only reported.
    void initFromLot();

    // --- scope edits (ShapeScopeEdits.cpp); the geometry keeps its place in object coordinates,
    // the trim planes are re-expressed. w is the world rotation of the initial shape (object
    // directions into world-oriented ones) ---
    // Scope along the world axes: the world-aligned box of the geometry, the pivot at its
    // minimum corner.
    void alignScopeToWorldAxes(const util::Matrixf& w);
    // Selector (x 0, y 1, z 2, object$x 3 ... object$xyz 6, world$x 7 ... world$xyz 10): the
    // selected axis becomes exactly the reference frame's axis, the others follow the scope.
    // Throws util::RuntimeErrorST "unsupported axis!" for any other selector.
    void alignScopeToAxes(std::int32_t selector, const util::Matrixf& w);
    // Axes xy 0, yx 1, xz 2, zx 3, yz 4, zy 5: the first named axis along the long side of the
    // smallest rectangle around the geometry's points in that plane. Without a direction (no
    // primitive, or all points equal) nothing changes.
    void alignScopeToGeometryBBox(std::int32_t axes);
    // Adds the angles (degrees) to the scope rotation and refits the scope around the geometry.
    void rotateScope(float rx, float ry, float rz);
    // Flips the flagged scope axes: the origin moves to the opposite face, the size turns
    // negative.
    void mirrorScope(bool x, bool y, bool z);
    // Gives the scope axes thinner than 1e-4 sizes from the asset's extent, scaled like the
    // given axes; when two or three were missing, the asset's anchor (or its origin) is put on
    // the scope origin along them.
    void adaptScopeSizeToAsset(const util::Vector3f& extent, const std::optional<util::Vector3d>& anchor);

    // Moves the pivot to a corner of the scope (wrapped into 0 ... 7) and turns it onto the scope
    // axes permuted by the orientation (1 xyz, 2 yzx, 3 zxy) and flipped into the box; the scope
    // starts at the pivot with a non-negative, permuted size, the geometry keeps its place and the
    // trim planes are re-expressed (ShapePivot.cpp).
    void setPivot(std::int32_t orientation, std::int32_t corner);

    // Cuts the geometry at the trim planes that trimHorizontal and trimVertical let apply, keeps
    // the inner side and refits the scope (ShapeTrim.cpp). Trimmed away, the geometry becomes
    // one empty mesh "empty asset after trim" and the size 0.
    void trim();

    // --- components (ShapeComponents.cpp); the source mesh is in the parent's scope axes,
    // unscaled, relative to the scope origin ---
    // The shape of one face, edge or point of the source: a copy of the parent with a new seed,
    // placed on the primitive, holding it as the geometry "from component split"; with b > 0 a
    // face also gets a trim plane of half-width b through every edge it shares with another
    // face. Null for a degenerate primitive; util::RuntimeErrorST for one without vertices.
    static std::unique_ptr<Shape> polyToShape(Shape& parent, const util::Mesh& source,
                                              const util::Mesh::Polygon& primitive, std::uint32_t face, double b,
                                              util::MeshEdgesCache& cache);
    // The bounded plane half-way between face f and its neighbour across the edge (a, c), carried
    // by d; null without a neighbour or when the two faces fold flat onto each other.
    static std::shared_ptr<util::TrimPlane> makeTrimPlane(const util::Mesh& mesh, std::uint32_t face, std::uint32_t a,
                                                          std::uint32_t c, const util::Matrixf& d, double b,
                                                          util::MeshEdgesCache& cache);

    // --- geometry queries and edits (ShapeGeometryEdits.cpp); world maps object coordinates to
    // world coordinates ---
    // Height (y extent) of the geometry placed by world, pivot, scope and fit; 0 when not
    // positive or without meshes.
    double getHeight(const util::Matrixf& world) const;
    // maxSlope 0, azimuth 1 (degrees from north (0, 0, -1), clockwise towards +x), zenith 2;
    // -1 for any other selector.
    double getGeometryAngle(std::int32_t selector, const util::Matrixf& world) const;
    // Each edit first gives the shape a private geometry.
    void softenNormals(double creaseAngle);
    void reverseNormals();
    // Every mesh gets the empty shader's material and loses its face materials; the shape's own
    // material stays.
    void resetMaterials();

    // Extrudes every face into a closed prism (ShapeExtrude.cpp). Modes: 0 world x, 1 world y,
    // 2 world y with a flat top, 3 world z, 4 each face's normal, 5 each vertex's averaged
    // normal; w is the world rotation for modes 0 to 3. The scope turns its y axis along the
    // extrusion and is fitted to the prisms. False with the error text when no mesh has a face
    // or the distance is not finite; a distance too small changes nothing (true). Throws
    // std::invalid_argument for another mode and util::Matrixf::SingularMatrixException for a
    // singular frame; the shape is unchanged when it throws.
    bool extrude(double distance, const util::Matrixf& w, std::wstring* error, std::int32_t mode);

    // The shape's position in the shape tree: 0 for the top shape, then the index of each shape
    // among its parent's children (their count when it is missing); empty for a null shape.
    static void getTreePath(const Shape* shape, std::vector<std::int32_t>& out);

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
    srb::OperandStack pendingArgs;
    Shape* parent = nullptr;
    std::vector<Shape*> children;
    std::int32_t depth = -1;

private:
    // The common end of the alignments: the pivot takes orientation n (angles its Euler angles)
    // at the new scope origin; the scope keeps no translation or rotation of its own.
    void reanchorScope(const util::Matrixf& n, const util::Vector3f& angles, bool alwaysTransform);

    struct Seeded {
        std::uint32_t seed;
    };
    Shape(const Shape& other, Seeded seeded);
};

} // namespace core
