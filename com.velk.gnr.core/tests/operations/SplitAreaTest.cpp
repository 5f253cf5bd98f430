/*
 * Checks the split of a flat shape into children of given areas, in two layers. The conversion
 * tests call splitAreaToPolygons and polygonsToMeshes directly and inspect the polygon records
 * that pass between them. The operation tests run executeSplitArea through a Recorder: place()
 * sets the geometry and fits the scope, split() runs the operation on a tree of leaves, and
 * operation sequence 0, which the leaves name, copies each child's state into a list while that
 * child is the top shape. The assertions then read this list, the context's warnings, and the
 * stack or tracker.
 */
#include "operations/areasplit/SplitArea.h"
#include "operations/areasplit/SplitSpace.h"

#include "builtins/SplitNodeBuiltins.h"
#include "derivation/SRLEnvironment.h"
#include "gnrtest/FakeOperationContext.h"
#include "localedits/SRTracker.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/poly2d/PropertyDataVector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace p2 = util::poly2d;
using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;
using Context = gnrtest::FakeOperationContext;
using NodePtr = std::shared_ptr<GC::SSplitNode>;
using List = std::vector<std::uint32_t>;

// opSeq is the index into the context's opSeqs that the child of this leaf runs. The default 0 is
// the sequence a Recorder registers in its constructor, so such children end up in
// Recorder::children.
NodePtr part(std::int32_t scale, double size, std::int32_t opSeq = 0) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), false, 0));
    node->opSeq = opSeq;
    return node;
}
// Takes the children by value and moves them into the node, so callers can pass a braced list. The
// last createSplitNode argument is 1 here and 0 in part(): nodes made with 1 are the ones that
// receive children. List order is the order of the pieces along the axis.
NodePtr group(std::vector<NodePtr> children, bool repeat = false, std::int32_t scale = GC::ABS) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(0), repeat, 1));
    for (auto& child : children)
        GC::addSplitNode(node, std::move(child));
    return node;
}
NodePtr parts(const std::vector<double>& sizes) {
    std::vector<NodePtr> children;
    for (double s : sizes)
        children.push_back(part(GC::ABS, s));
    return group(std::move(children));
}

// holes lists face indices: an outer face, the faces that are its holes, then
// util::HOLE_GROUP_END. The faces are made from vertex indices alone, so updateFaceNormals must
// run before the mesh is used; the direction and planarity checks under test depend on how faces
// are oriented.
Mesh meshOf(const std::vector<Vector3f>& v, const std::vector<List>& faces, std::vector<std::uint32_t> holes = {},
            const char* name = "m") {
    std::vector<Mesh::Polygon> polygons;
    for (const List& f : faces)
        polygons.emplace_back(f);
    Mesh m(name, v, polygons, holes);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The horizontal rectangle [0, w] x [0, d] in x-z, facing up (or down).
Mesh lot(float w, float d, bool up = true, const char* name = "m") {
    // The order 0, 3, 2, 1 walks along +z first and then +x, and z cross x is +y, so the face
    // looks up. The reverse order looks down.
    return meshOf({{0, 0, 0}, {w, 0, 0}, {w, 0, d}, {0, 0, d}}, {up ? List{0, 3, 2, 1} : List{0, 1, 2, 3}}, {}, name);
}

// A 6 x 4 lot with the hole [2, 4] x [1, 3], UVs u = x / 6, v = z / 4 in set 0.
Mesh lotWithHole() {
    // Face 1 winds against face 0, as a hole must, and the table {0, 1, end} assigns it to face 0.
    // The net area is 6 x 4 - 2 x 2 = 20, the number the hole tests split and compare.
    Mesh m = meshOf({{0, 0, 0}, {6, 0, 0}, {6, 0, 4}, {0, 0, 4}, {2, 0, 1}, {4, 0, 1}, {4, 0, 3}, {2, 0, 3}},
                    {{0, 3, 2, 1}, {4, 5, 6, 7}}, {0, 1, util::HOLE_GROUP_END});
    for (const Vector3f& p : m.vertices)
        m.uvSets[0].push_back({p.x / 6.0f, p.z / 4.0f});
    // One UV was pushed per vertex in vertex order, so the vertex indices serve as UV indices
    // unchanged.
    for (Mesh::Polygon& f : m.faces)
        f.uvIndices[0] = f.indices;
    return m;
}

GeometryPtr geometryOf(std::vector<Mesh> meshes) {
    std::vector<std::unique_ptr<Mesh>> owned;
    for (Mesh& m : meshes)
        owned.push_back(std::make_unique<Mesh>(m));
    return GeometryPtr(new Geometry("test", std::move(owned)));
}

// Double to float element by element, because Mesh's transforming constructor is given a float
// matrix. getGeometryTrafo writes into the identity passed to it.
util::Matrixf toObject(const Shape& s) {
    util::Matrixd m = util::Matrixd::identity();
    s.getGeometryTrafo(m);
    util::Matrixf f;
    for (std::size_t i = 0; i < 16; ++i)
        f.m[i] = static_cast<float>(m.m[i]);
    return f;
}

// A copy of values, taken while the child is on the stack, so the assertions don't depend on the
// child shape living on after its sequence. The -1 defaults differ from any index or total the
// tests expect. box holds minimum x, y, z and then maximum x, y, z, and trackerNode is only
// compared, never followed.
struct Child {
    Vector3f size;
    Vector3f translation;
    double area = 0.0;
    std::array<float, 6> box{};
    std::int32_t index = -1;
    std::int32_t total = -1;
    std::size_t meshes = 0;
    std::vector<std::string> names;
    std::vector<std::uint32_t> holes; // of mesh 0
    std::string geometryName;
    const void* trackerNode = nullptr;
};

// shape is declared before context because the context is constructed from it. The registered
// lambda holds this, so a Recorder has to stay where it was built.
struct Recorder {
    Shape shape;
    Context context{shape};
    std::vector<Child> children;

    Recorder() {
        context.opSeqs.push_back([this](Context& c) {
            const Shape& s = *c.topShape();
            Child child;
            child.size = s.scopeSize;
            child.translation = s.scopeTranslation;
            child.index = s.splitIndex;
            child.total = s.splitTotal;
            child.geometryName = s.geometry->getName();
            child.meshes = s.geometry->getMeshCount();
            // An inverted box: the first vertex replaces both the minimum and the maximum on every
            // axis.
            child.box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
            const util::Matrixf m = toObject(s);
            for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
                // Area and box are measured on a copy carried through the child's transform, so a
                // wrong scope size or translation shows up even when the piece itself was cut
                // correctly.
                const Mesh placed(s.geometry->getMesh(i), m);
                child.area += placed.getArea();
                child.names.push_back(placed.name);
                for (const Vector3f& p : placed.vertices) {
                    const float q[3] = {p.x, p.y, p.z};
                    for (int a = 0; a < 3; ++a) {
                        child.box[a] = std::min(child.box[a], q[a]);
                        child.box[3 + a] = std::max(child.box[3 + a], q[a]);
                    }
                }
            }
            child.holes = s.geometry->getMesh(0).holes;
            child.trackerNode = c.trackerPtr ? c.trackerPtr->current : nullptr;
            children.push_back(child);
            return 0.0;
        });
    }
    // The order matters: the scope is fitted to the geometry set just before, which makes leaf
    // sizes equal to areas of the mesh as written in the test.
    void place(GeometryPtr g) {
        shape.setGeometry(std::move(g));
        shape.fitScopeToGeometry();
    }
    void split(const NodePtr& tree, bool adjust = true, int axis = 0) {
        core::ops::executeSplitArea(context, axis, adjust, *tree);
    }
};

// The conversion hands back raw pointers. Deleting them in a destructor also frees them when a
// failed ASSERT leaves the test early.
struct OwnedList {
    p2::MultiPolygonList list;
    ~OwnedList() {
        for (p2::MultiPolygon* r : list)
            delete r;
    }
};

const p2::MultiPolygon::Positions& positions(const p2::MultiPolygon& r) {
    return *dynamic_cast<const p2::MultiPolygon::Positions*>(r.vertices.column(p2::positionColumnId));
}

// --- conversion ---

TEST(SplitAreaConversionTest, DirectionCheckAndProjectedAxis) {
    // Axis 1 is y, at right angles to the lot whichever way it faces. The test pins that the
    // upward lot is refused, while for the downward one the split direction becomes x, that is (1,
    // 0).
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "facing up" : "facing down");
        Shape shape;
        shape.setGeometry(geometryOf({lot(3, 2, up)}));
        shape.fitScopeToGeometry();
        OwnedList records;
        util::Vector2<double> direction;
        util::Matrixf m;
        std::wstring message;
        const bool ok = core::ops::splitAreaToPolygons(shape, 1, records.list, direction, m, message, 0.0f);
        if (up) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, L"operation failed: split direction too close to surface normal.");
            EXPECT_TRUE(records.list.empty());
            continue;
        }
        ASSERT_TRUE(ok);
        ASSERT_EQ(records.list.size(), 1u);
        EXPECT_EQ(direction.x, 1.0);
        EXPECT_EQ(direction.y, 0.0);
        // The split coordinate runs along x.
        const auto& p = positions(*records.list[0]);
        const Mesh& source = shape.geometry->getMesh(0);
        // Corner k of the record is corner k of the source face, so the comparison goes through
        // the face's index list and not through the vertex order.
        for (std::uint32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(p[k].x, source.vertices[source.faces[0].indices[k]].x, 1e-6);
        // The outer ring's area is positive even though the face looks down; its size is 3 x 2 =
        // 6.
        EXPECT_GT(records.list[0]->getRingArea(0), 0.0);
        EXPECT_NEAR(records.list[0]->getRingArea(0), 6.0, 1e-6);
    }
}

TEST(SplitAreaConversionTest, NonPlanarAndEmptyGeometry) {
    Shape shape;
    // Two faces at right angles.
    shape.setGeometry(geometryOf(
        {meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}}, {{0, 3, 2, 1}, {1, 2, 5, 4}})}));
    shape.fitScopeToGeometry();
    OwnedList records;
    util::Vector2<double> direction;
    util::Matrixf m;
    std::wstring message;
    EXPECT_FALSE(core::ops::splitAreaToPolygons(shape, 0, records.list, direction, m, message, 0.0f));
    EXPECT_EQ(message, L"operation failed: multi-face geometry is too non-planar.");
    // The same records and message are used again: the second failure has to replace the first
    // message and still add no record.
    shape.setGeometry(geometryOf({Mesh("empty")}));
    EXPECT_FALSE(core::ops::splitAreaToPolygons(shape, 0, records.list, direction, m, message, 0.0f));
    EXPECT_EQ(message, L"operation failed: empty geometry.");
    EXPECT_TRUE(records.list.empty());
}

TEST(SplitAreaConversionTest, CoplanarFacesAndTheInset) {
    // Two quads sharing the edge x = 2, 0 <= z <= 2.
    const Mesh twoQuads =
        meshOf({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {4, 0, 0}, {4, 0, 2}}, {{0, 3, 2, 1}, {1, 2, 5, 4}});
    for (const float t : {0.0f, 1e-3f}) {
        SCOPED_TRACE(t);
        Shape shape;
        shape.setGeometry(geometryOf({twoQuads}));
        shape.fitScopeToGeometry();
        OwnedList records;
        util::Vector2<double> direction;
        util::Matrixf m;
        std::wstring message;
        ASSERT_TRUE(core::ops::splitAreaToPolygons(shape, 0, records.list, direction, m, message, t));
        ASSERT_EQ(records.list.size(), 2u);
        EXPECT_EQ(records.list[0]->sourceFace, 0);
        EXPECT_EQ(records.list[1]->sourceFace, 1);
        EXPECT_EQ(records.list[0]->sourceMesh, 0u);
        EXPECT_EQ(records.list[1]->sourceMesh, 0u);
        // Along the split coordinate the first face ends at 2 less its inset, the second starts
        // at 2 plus its inset: each side moves by at most t G (G = 4).
        double firstMax = -1e30, secondMin = 1e30;
        for (std::uint32_t k = 0; k < 4; ++k) {
            firstMax = std::max(firstMax, positions(*records.list[0])[k].x);
            secondMin = std::min(secondMin, positions(*records.list[1])[k].x);
        }
        // Without an inset the coordinates must come through unchanged, hence the exact
        // comparison. With t = 1e-3 the bounds are 2 - 0.004 = 1.996 for the first face and 2.004
        // for the second, and neither may still touch 2.
        if (t == 0.0f) {
            EXPECT_EQ(firstMax, 2.0);
            EXPECT_EQ(secondMin, 2.0);
        } else {
            EXPECT_LT(firstMax, 2.0);
            EXPECT_GT(secondMin, 2.0);
            EXPECT_GE(firstMax, 2.0 - t * 4.0 - 1e-6);
            EXPECT_LE(secondMin, 2.0 + t * 4.0 + 1e-6);
        }
    }
}

TEST(SplitAreaConversionTest, HolesUVsAndTheWayBack) {
    Mesh m = lotWithHole();
    // UV set 3 on the hole only.
    m.uvSets[3] = {{0.5f, 0.25f}};
    // All four hole corners share the single coordinate of set 3. The outer face has no indices in
    // that set, and its rows in the column are expected to read 0.
    m.faces[1].uvIndices[3] = {0, 0, 0, 0};
    Shape shape;
    shape.setGeometry(geometryOf({m, lot(1, 1, true, "second")}));
    shape.fitScopeToGeometry();
    OwnedList records;
    util::Vector2<double> direction;
    util::Matrixf toScope;
    std::wstring message;
    ASSERT_TRUE(core::ops::splitAreaToPolygons(shape, 0, records.list, direction, toScope, message, 0.0f));
    ASSERT_EQ(records.list.size(), 2u); // the outer face of mesh 0, the face of mesh 1
    const p2::MultiPolygon& r = *records.list[0];
    // The hole gets no record of its own. It is ring 1 of its outer face's record, wound the other
    // way, which is why its area is -4.
    ASSERT_EQ(r.rings.size(), 2u);
    EXPECT_NEAR(r.getRingArea(0), 24.0, 1e-6);
    EXPECT_NEAR(r.getRingArea(1), -4.0, 1e-6);
    EXPECT_EQ(records.list[1]->sourceMesh, 1u);
    // Columns in order: positions, 3D positions, UV set 0, UV set 3.
    std::vector<std::uint32_t> ids;
    // A UV set that no face uses gets no column, so sets 1 and 2 are absent, and the id of set 3
    // is that of set 0 plus 3: 30002 + 3 = 30005.
    for (const p2::ColumnEntry& e : r.vertices.entries())
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 30000, 30002, 30005}));
    const auto* set3 = dynamic_cast<const p2::PropertyDataVector<util::Vector2<float>>*>(r.vertices.column(30005));
    ASSERT_NE(set3, nullptr);
    // Rows follow the rings: 0 to 3 are the outer corners, 4 to 7 the hole's.
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ((*set3)[k].x, 0.0f);
        EXPECT_EQ((*set3)[4 + k].x, 0.5f);
    }

    // Back: one mesh per source mesh, named after it, the hole table outer, hole, -1.
    std::vector<std::unique_ptr<Mesh>> meshes;
    core::ops::polygonsToMeshes(meshes, *shape.geometry, records.list);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->name, "m");
    EXPECT_EQ(meshes[1]->name, "second");
    EXPECT_EQ(meshes[0]->holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(meshes[0]->faces.size(), 2u);
    EXPECT_EQ(meshes[1]->faces.size(), 1u);
    // toScope is the matrix splitAreaToPolygons filled in. After applying it the area is 24 - 4 =
    // 20, so the rebuilt hole table is honoured as well.
    meshes[0]->transform(toScope);
    EXPECT_NEAR(meshes[0]->getArea(), 20.0, 1e-4);
    // Only mesh 1's record: one mesh.
    const p2::MultiPolygonList second{records.list[1]};
    // The vector still holds the two meshes of the first call; the result of one mesh shows that
    // the function replaces the contents. The list second only borrows its pointer, which records
    // still owns.
    core::ops::polygonsToMeshes(meshes, *shape.geometry, second);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->name, "second");
}

// --- the operation ---

double relative(double a, double b) {
    // The floor of 1e-30 keeps an expected value of 0 from dividing by zero. For example, 2.00001
    // against 2 gives about 5e-6.
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-30);
}

TEST(SplitAreaTest, ChildrenTakeTheirAreas) {
    Recorder r;
    r.place(geometryOf({lot(3, 2)}));
    // The lot is 2 deep, so area 2 needs a width of 1 and area 4 a width of 2: the cut lies at x =
    // 1.
    r.split(parts({2, 4}));
    EXPECT_TRUE(r.context.warnings.empty());
    ASSERT_EQ(r.children.size(), 2u);
    EXPECT_LT(relative(r.children[0].area, 2.0), 1e-5);
    EXPECT_LT(relative(r.children[1].area, 4.0), 1e-5);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.children[i].index, i);
        EXPECT_EQ(r.children[i].total, 2);
        EXPECT_EQ(r.children[i].geometryName, "from splitArea");
    }
    // Adjust: the scope is the piece's box.
    EXPECT_NEAR(r.children[0].size.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.children[1].translation.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.children[1].size.x, 2.0f, 1e-5f);
    // Only the parent is left on the stack; each child was popped after its sequence ran.
    EXPECT_EQ(r.context.stack.size(), 1u);
}

TEST(SplitAreaTest, SmallShortAndTooManyLeaves) {
    {
        SCOPED_TRACE("a leaf of size 0");
        Recorder r;
        r.place(geometryOf({lot(3, 2)}));
        // The tree clips the last leaf to what is left: 1e-7.
        r.split(group({part(GC::ABS, 2), part(GC::ABS, 3.9999999), part(GC::ABS, 1)}));
        EXPECT_EQ(r.context.warnings,
                  std::vector<std::wstring>{L"splitArea : leaf 2 has size 1e-07, too small, ignored."});
        // The ignored leaf counts in neither the children nor their total. The warning numbers
        // leaves from 0.
        ASSERT_EQ(r.children.size(), 2u);
        EXPECT_LT(relative(r.children[0].area, 2.0), 1e-5);
        EXPECT_LT(relative(r.children[1].area, 3.9999999), 1e-5);
        EXPECT_EQ(r.children[1].total, 2);
    }
    {
        SCOPED_TRACE("sizes short of the area");
        Recorder r;
        r.place(geometryOf({lot(3, 2)}));
        // The leaves use 3 of the area 6, so the last child ends at x = 3 / 2 = 1.5 and the rest
        // of the lot belongs to no child.
        r.split(parts({1, 2}));
        ASSERT_EQ(r.children.size(), 2u);
        EXPECT_LT(relative(r.children[0].area, 1.0), 1e-5);
        EXPECT_LT(relative(r.children[1].area, 2.0), 1e-5);
        EXPECT_NEAR(r.children[1].box[3], 1.5f, 1e-5f);
    }
    {
        SCOPED_TRACE("more leaves than the width");
        core::SRLEnvironment env;
        env.buildKeyTypeMap();
        env.intSettings[L"/srlenv/maxDerivationWidth"] = 2;
        const std::unique_ptr<const core::SRLSettings> settings = env.createDefaults();
        Recorder r;
        r.context.settingsPtr = settings.get();
        r.place(geometryOf({lot(3, 2)}));
        // The leaf of 1e-7 counts towards the 3, and no warning about its size appears: the width
        // check comes before leaves are dropped.
        r.split(group({part(GC::ABS, 2), part(GC::ABS, 3.9999999), part(GC::ABS, 1)}));
        EXPECT_EQ(r.context.warnings,
                  std::vector<std::wstring>{L"splitArea  results in more shapes (3) than maximum derivation width (2), "
                                            L"aborting execution of operation."});
        EXPECT_TRUE(r.children.empty());
    }
}

TEST(SplitAreaTest, NoAdjustSlabs) {
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative scope size" : "positive scope size");
        Recorder r;
        r.place(geometryOf({lot(3, 2)}));
        if (negative) {
            // The same lot under a scope of size -3 along x: it lies at x in [-3, 0].
            r.shape.scopeSize.x = -3.0f;
            r.shape.scopeTranslation.x = 0.0f;
        }
        r.split(parts({2, 4}), false);
        EXPECT_TRUE(r.context.warnings.empty());
        // Without adjust a child's scope is its whole slab. Under the negative scope the slabs run
        // from 0 towards -x: the first is [-1, 0], the second [-3, -1], with sizes -1 and -2.
        ASSERT_EQ(r.children.size(), 2u);
        const float sign = negative ? -1.0f : 1.0f;
        EXPECT_NEAR(r.children[0].translation.x, 0.0f, 1e-5f);
        EXPECT_NEAR(r.children[0].size.x, sign * 1.0f, 1e-5f);
        EXPECT_NEAR(r.children[1].translation.x, sign * 1.0f, 1e-5f);
        EXPECT_NEAR(r.children[1].size.x, sign * 2.0f, 1e-5f);
        EXPECT_NEAR(r.children[0].size.z, 2.0f, 1e-5f);
        for (const Child& c : r.children)
            EXPECT_NEAR(c.area, c.index == 0 ? 2.0 : 4.0, 2e-5);
        // The pieces land inside their slabs.
        const float lo0 = negative ? -1.0f : 0.0f;
        EXPECT_NEAR(r.children[0].box[0], lo0, 1e-5f);
        EXPECT_NEAR(r.children[0].box[3], lo0 + 1.0f, 1e-5f);
        EXPECT_NEAR(r.children[1].box[0], negative ? -3.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(r.children[1].box[3], negative ? -1.0f : 3.0f, 1e-5f);
    }
}

TEST(SplitAreaTest, HolesAreKept) {
    Recorder r;
    r.place(geometryOf({lotWithHole()}));
    // By symmetry the cut falls at x = 3, through the hole. Each half has 3 x 4 = 12 less 1 x 2 of
    // the hole, which is 10.
    r.split(parts({10, 10})); // net area 20
    EXPECT_TRUE(r.context.warnings.empty());
    ASSERT_EQ(r.children.size(), 2u);
    EXPECT_LT(relative(r.children[0].area, 10.0), 1e-5);
    EXPECT_LT(relative(r.children[1].area, 10.0), 1e-5);
}

TEST(SplitAreaTest, SharedEdgePassesOnARetry) {
    const Mesh twoQuads =
        meshOf({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {4, 0, 0}, {4, 0, 2}}, {{0, 3, 2, 1}, {1, 2, 5, 4}});
    Recorder r;
    r.place(geometryOf({twoQuads}));
    r.split(parts({2, 6}));
    EXPECT_TRUE(r.context.warnings.empty());
    ASSERT_EQ(r.children.size(), 2u);
    // The inset (4e-8 x 4 per side at most) takes a sliver of the last child.
    EXPECT_LT(relative(r.children[0].area, 2.0), 1e-5);
    EXPECT_LT(r.children[1].area, 6.0);
    // The two quads have a combined outline of 16; an inset of at most 1.6e-7 along it removes
    // about 2.6e-6, well within 1e-4.
    EXPECT_GT(r.children[1].area, 6.0 - 1e-4);

    // A single face is not retried: a self-crossing quad with positive net area.
    Recorder single;
    // The edges cross at x = 3.2, z = 0.8. The loops have areas 6.4 and 0.4 with opposite
    // windings, so the net area is 6, exactly what the leaves ask for; the refusal is therefore
    // due to the crossing and not to the sizes.
    single.place(geometryOf({meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {4, 0, 1}}, {{0, 1, 2, 3}})}));
    single.split(parts({2, 4}));
    EXPECT_EQ(single.context.warnings, std::vector<std::wstring>{L"splitArea operation: input is self-intersecting."});
    EXPECT_TRUE(single.children.empty());
}

TEST(SplitAreaTest, EdgesPointsAndEmptyMeshes) {
    const Mesh faces = lot(3, 2);
    Mesh edges("e", {{0, 0, 0}, {1, 0, 0}}, {Mesh::Polygon(0, 1, {0, 1, 0})}, {}, util::Material());
    Mesh points("p", {{0, 0, 0}}, {}, {Mesh::Polygon(0, {0, 1, 0})}, util::Material());
    Mesh facesAndEdges = faces;
    facesAndEdges.edges.push_back(Mesh::Polygon(0, 1, {0, 1, 0}));
    const std::wstring onEdges = L"splitArea  operation is not supported on edges, aborting execution of operation.";
    const std::wstring onPoints =
        L"splitArea  operation is not supported on vertices, aborting execution of operation.";
    struct Case {
        const char* name;
        std::vector<Mesh> meshes;
        std::vector<std::wstring> warnings;
    };
    // The first mesh with edges or points decides the single warning, as the two mixed orders
    // show. Faces beside edges in one mesh don't help, and meshes with nothing in them end the
    // operation silently.
    const std::vector<Case> cases = {
        {"points only", {points}, {onPoints}},
        {"edges before points", {faces, edges, points}, {onEdges}},
        {"points before edges", {faces, points, edges}, {onPoints}},
        {"faces with edges", {facesAndEdges}, {onEdges}},
        {"nothing at all", {Mesh("a"), Mesh("b")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.shape.setGeometry(geometryOf(c.meshes));
        r.split(parts({2, 4}));
        EXPECT_EQ(r.context.warnings, c.warnings);
        EXPECT_TRUE(r.children.empty());
    }
}

// The tracker has to be in place before the split. Each child runs under a node of its own, and
// current must be back at the root when the operation returns.
TEST(SplitAreaTest, TrackerNodePerChildRestoredAfterwards) {
    Recorder r;
    core::SRTracker& tracker = r.context.withTracker();
    r.place(geometryOf({lot(3, 2)}));
    r.split(parts({2, 4}));
    ASSERT_EQ(r.children.size(), 2u);
    EXPECT_NE(r.children[0].trackerNode, nullptr);
    EXPECT_NE(r.children[0].trackerNode, r.children[1].trackerNode);
    EXPECT_EQ(tracker.current, tracker.root.get());
}

} // namespace
