// The scope and extrude built-ins through the dispatch: arguments popped from the operand stack,
// the entries' selector tables and checks, against the shape workers called directly.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "operations/extrude/Extrude.h"
#include "operations/scope/AlignToGeometry.h"
#include "operations/scope/ScopeEdits.h"
#include "operations/scope/SetPivot.h"
#include "rulefile/SelectorValue.h"

#include "gnrtest/LogRecorder.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

using core::Shape;
using srb::builtinId;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

using builtintest::Arg;
using builtintest::dispatch;
using builtintest::Sel;

// The hole list defaults to empty, so plain face sets can leave it out. Normals are filled in
// before the mesh is returned, so callers can hand it straight to a geometry.
std::unique_ptr<Mesh> meshOf(const std::vector<Vector3f>& v, const std::vector<std::vector<std::uint32_t>>& faces,
                             const std::vector<std::uint32_t>& holes = {}) {
    std::vector<Mesh::Polygon> f;
    for (const auto& c : faces)
        f.emplace_back(c);
    auto m = std::make_unique<Mesh>("m", v, f, holes);
    util::mesh::updateFaceNormals(*m);
    return m;
}

// A shape holding the mesh, its scope fitted to it.
Shape shapeWith(std::unique_ptr<Mesh> mesh) {
    // The shape takes ownership of the mesh through the geometry, and the scope is fitted
    // afterwards. Tests that need another scope or rotation change the fields after this call.
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    s.fitScopeToGeometry();
    return s;
}

// A quad at y = 0 from (0, 0) to (w, d) in x and z, its normal up.
Shape quad(float w, float d) {
    // The order origin, +z, +x+z, +x is what makes the normal point up. Reversing it would flip
    // the signs expected by the mirror test and turn the negative extrusion upward.
    return shapeWith(meshOf({{0, 0, 0}, {0, 0, d}, {w, 0, d}, {w, 0, 0}}, {{0, 1, 2, 3}}));
}

// A tilted solid-like surface with faces of different sizes and a hole, so that face and edge
// choices differ.
Shape mixed() {
    // The hole is the last face, index 3, and the hole list ties it to face 0. That makes index 2,
    // the triangle, the last face that is not a hole. A is the largest face even without its
    // hole's area: 16 - 4 = 12, against about 6.7 for B and 6.3 for C.
    return shapeWith(meshOf({{0, 0, 0},
                             {0, 0, 4},
                             {4, 0, 4},
                             {4, 0, 0}, // A, up
                             {10, 0, 0},
                             {10, 2, 1},
                             {13, 2, 1},
                             {13, 0, 0}, // B, slanted
                             {1, 0, 1},
                             {3, 0, 1},
                             {3, 0, 3},
                             {1, 0, 3}, // hole of A
                             {0, 0, 0},
                             {4, 0, 0},
                             {4, 3, -1}}, // C, a triangle
                            {{0, 1, 2, 3}, {4, 5, 6, 7}, {12, 13, 14}, {8, 9, 10, 11}}, {0, 3, util::HOLE_GROUP_END}));
}

// The null test sits in the loop condition, so a shape without geometry gives an empty list, the
// same as a geometry without meshes. Callers that care about the difference must compare the
// pointers themselves.
std::vector<std::vector<Vector3f>> verticesOf(const Shape& s) {
    std::vector<std::vector<Vector3f>> out;
    for (std::size_t i = 0; s.geometry && i < s.geometry->getMeshCount(); ++i)
        out.push_back(s.geometry->getMesh(i).vertices);
    return out;
}

void expectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Scope, pivot, fit box, vertices and faces equal.
void expectSameState(const Shape& a, const Shape& b) {
    // The comparison is exact, without a tolerance: both shapes are expected to have gone through
    // the same float operations from the same start, so a difference in the last bit already means
    // another path was taken.
    EXPECT_EQ(a.scopeSize, b.scopeSize);
    EXPECT_EQ(a.scopeTranslation, b.scopeTranslation);
    EXPECT_EQ(a.scopeRotation, b.scopeRotation);
    EXPECT_EQ(a.pivotPosition, b.pivotPosition);
    EXPECT_EQ(a.pivotRotation, b.pivotRotation);
    // A failed ASSERT leaves this helper but not the calling test. It keeps the lines below from
    // dereferencing a null geometry on one side; when both are null there is nothing more to
    // compare.
    ASSERT_EQ(bool(a.geometry), bool(b.geometry));
    if (!a.geometry)
        return;
    EXPECT_EQ(a.geometry->getFitSize(), b.geometry->getFitSize());
    EXPECT_EQ(a.geometry->getFitOffset(), b.geometry->getFitOffset());
    EXPECT_EQ(verticesOf(a), verticesOf(b));
    // Mesh and face counts are asserted before the loops, which index b with a's bounds.
    ASSERT_EQ(a.geometry->getMeshCount(), b.geometry->getMeshCount());
    for (std::size_t i = 0; i < a.geometry->getMeshCount(); ++i) {
        const Mesh& ma = a.geometry->getMesh(i);
        const Mesh& mb = b.geometry->getMesh(i);
        ASSERT_EQ(ma.faces.size(), mb.faces.size());
        for (std::size_t f = 0; f < ma.faces.size(); ++f)
            EXPECT_EQ(ma.faces[f].indices, mb.faces[f].indices);
    }
}

Vector3f transformed(const Matrixf& m, const Vector3f& v) {
    Vector3f out;
    Matrixf::transformPoint(m, v, out);
    return out;
}

Matrixf rotationOf(const Vector3f& angles) {
    Matrixf m;
    Matrixf::fromEulerAngles(m, angles.x, angles.y, angles.z);
    return m;
}

// Every vertex in object coordinates.
std::vector<Vector3f> objectVertices(const Shape& s) {
    // Mesh vertices are stored as built, so the fit transform, which brings them into the scope,
    // is combined with the scope's own transform. Without it a test would compare raw mesh
    // coordinates with object heights. The shape must have a geometry.
    Matrixf m;
    s.getScopeToWorldTrafo(m);
    Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
    std::vector<Vector3f> out;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i)
        for (const Vector3f& v : s.geometry->getMesh(i).vertices)
            out.push_back(transformed(m, v));
    return out;
}

// A processor over a derivation context whose object rotation the tests set; the shape under
// test is pushed as the only stack entry.
class ShapeOperations : public builtintest::ShapeProcessorTest {
protected:
    // This writes into the loaded context itself. Tests pass the same matrix to the workers
    // through objectRotation(), so the dispatched call and the direct call work with one rotation.
    // It has to be set before either of them runs.
    void setObjectRotation(float x, float y, float z) {
        Matrixf::fromEulerAngles(mLoaded.context->worldRotation, x, y, z);
    }
    const Matrixf& objectRotation() const { return mLoaded.context->worldRotation; }
    // Filters the recorded rule messages by level: the tests find failures that are errors at
    // level 0 and warnings at level 1. Declaring it here hides the fixture's messages() without
    // arguments inside this class.
    std::vector<std::wstring> messages(std::int32_t level) const {
        std::vector<std::wstring> out;
        for (const auto& e : mProcessor->out().record.srlErrors)
            if (e->level == level)
                out.push_back(e->message);
        return out;
    }
};

// An id is looked up by name and descriptor together, so the two overloads of r or extrude are
// separate constants. The descriptor also fixes the order in which a test must list its arguments.
constexpr srb::BuiltinId T = builtinId("t", "(Scale,D,Scale,D,Scale,D)V");
constexpr srb::BuiltinId S = builtinId("s", "(Scale,D,Scale,D,Scale,D)V");
constexpr srb::BuiltinId R = builtinId("r", "(D,D,D)V");
constexpr srb::BuiltinId R_CENTER = builtinId("r", "(CenterSelector,D,D,D)V");
constexpr srb::BuiltinId CENTER = builtinId("center", "(AxesSelector)V");
constexpr srb::BuiltinId MIRROR = builtinId("mirror", "(Z,Z,Z)V");
constexpr srb::BuiltinId SET_PIVOT = builtinId("setPivot", "(AxisMapSelector,D)V");
constexpr srb::BuiltinId EXTRUDE = builtinId("extrude", "(D)V");
constexpr srb::BuiltinId EXTRUDE_AXIS = builtinId("extrude", "(AxisWorld,D)V");

// On an axis of old size s, a value v gives v for ABS, v * s for REL and 0 for RATIO. FLT divides
// s into a whole number of parts near s / v and gives one part; with v = 0 it gives s.
constexpr std::int32_t ABS = 0, REL = 1, FLT = 2, RATIO = 3;

} // namespace

TEST_F(ShapeOperations, ScopeEntriesOnThePartsEdgeCases) {
    struct Case {
        const char* name;
        Vector3f size, rotation;
        srb::BuiltinId id;
        std::vector<Arg> args;
        Vector3f expectedSize, expectedTranslation, expectedRotation;
    };
    // The expected values are worked out by hand, not taken from a worker. In the row on the old
    // size, FLT 3 on x = 4 gives 4 / 3, rounded to one part of 4; REL 2 on y = 1 gives 2; RATIO
    // gives 0. In the turned row REL 0.5 of 4 is a move of 2, which ends up as z = -2. Negative
    // sizes are kept, as ABS -1 shows.
    const std::vector<Case> cases{
        // 2 / 0.7 rounds to 3 parts of 2/3.
        {"s REL ABS FLT",
         {1.5f, 10, 2},
         {},
         S,
         {Sel{REL}, 2.0, Sel{ABS}, 3.0, Sel{FLT}, 0.7},
         {3, 3, 2.0f / 3},
         {},
         {}},
        {"s FLT 0 keeps, RATIO is 0",
         {1.5f, 10, 2},
         {},
         S,
         {Sel{FLT}, 0.0, Sel{RATIO}, 5.0, Sel{ABS}, -1.0},
         {1.5f, 0, -1},
         {},
         {}},
        // Along the scope's own x axis, which is the pivot's -z under a 90 degree turn about y.
        {"t under a y rotation",
         {4, 1, 2},
         {0, 90, 0},
         T,
         {Sel{REL}, 0.5, Sel{ABS}, 0.0, Sel{ABS}, 0.0},
         {4, 1, 2},
         {0, 0, -2},
         {0, 90, 0}},
        {"t resolves against the old size",
         {4, 1, 2},
         {},
         T,
         {Sel{FLT}, 3.0, Sel{REL}, 2.0, Sel{RATIO}, 1.0},
         {4, 1, 2},
         {4, 2, 0},
         {}},
        {"r adds", {1, 1, 1}, {10, 20, 30}, R, {1.0, 2.0, 3.0}, {1, 1, 1}, {}, {11, 22, 33}},
        {"r scopeOrigin", {4, 1, 2}, {}, R_CENTER, {Sel{1}, 0.0, 90.0, 0.0}, {4, 1, 2}, {}, {0, 90, 0}},
        // The centre (2, 0.5, 1) stays: the origin moves to (2 - 1, 0, 1 + 2).
        {"r scopeCenter", {4, 1, 2}, {}, R_CENTER, {Sel{0}, 0.0, 90.0, 0.0}, {4, 1, 2}, {1, 0, 3}, {0, 90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        // The shape has no geometry: these entries are tested on the scope alone, and must not
        // depend on a mesh being there.
        shape.scopeSize = c.size;
        shape.scopeRotation = c.rotation;
        srb::Processor& p = on(shape);
        dispatch(p, c.id, c.args);
        expectNear(shape.scopeSize, c.expectedSize, 1e-6f);
        expectNear(shape.scopeTranslation, c.expectedTranslation);
        expectNear(shape.scopeRotation, c.expectedRotation, 1e-6f);
        EXPECT_TRUE(p.out().record.srlErrors.empty());
        // An empty operand stack shows that the entry popped its selectors and numbers and left no
        // result behind.
        EXPECT_TRUE(p.operandStack.empty());
    }
}

TEST_F(ShapeOperations, CenterMeetsThePreviousShapeAlongTheSelectedAxes) {
    Shape previous;
    previous.scopeTranslation = {5, 7, 9};
    struct Case {
        const char* name;
        // The codes run x, xy, xyz, xz, y, yz, z from 0 to 6. For the turned y row the centres
        // differ by (6, 7, 9); the scope's y axis is -x, so the part along it is -6, and -6 times
        // -x is a move of (6, 0, 0).
        std::int32_t selector;
        Vector3f rotation;
        Vector3f expected; // scope translation afterwards
    };
    // Centres: previous (5.5, 7.5, 9.5); current (0.5, 0.5, 0.5), or (-0.5, 0.5, 0.5) when turned
    // 90 degrees about z, whose scope y axis is the pivot's -x.
    const std::vector<Case> cases{
        {"x", 0, {}, {5, 0, 0}},
        {"xy", 1, {}, {5, 7, 0}},
        {"xyz", 2, {}, {5, 7, 9}},
        {"xz", 3, {}, {5, 0, 9}},
        {"y", 4, {}, {0, 7, 0}},
        {"yz", 5, {}, {0, 7, 9}},
        {"z", 6, {}, {0, 0, 9}},
        {"y turned", 4, {0, 0, 90}, {6, 0, 0}},
        {"x turned", 0, {0, 0, 90}, {0, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.scopeRotation = c.rotation;
        srb::Processor& p = on(shape);
        p.predecessorShape = &previous; // the stack holds one entry: the run shape is the previous one
        dispatch(p, CENTER, {Sel{c.selector}});
        expectNear(shape.scopeTranslation, c.expected);
        EXPECT_EQ(shape.scopeSize, (Vector3f{1, 1, 1}));
        EXPECT_EQ(shape.scopeRotation, c.rotation);
    }

    // With two entries the one below is the previous shape, not the run shape.
    Shape below;
    below.scopeTranslation = {-2, 0, 0};
    Shape shape;
    srb::Processor& p = on(shape);
    p.predecessorShape = &previous;
    // The stack is rebuilt because on() has already pushed the shape, and the lower entry has to
    // go in first. The run shape is still set to the one at (5, 7, 9), so a result of (-2, 0, 0)
    // proves which of the two was used.
    p.shapeStack.clear();
    p.pushShape(&below);
    p.pushShape(&shape);
    dispatch(p, CENTER, {Sel{2}});
    expectNear(shape.scopeTranslation, {-2, 0, 0});
    // The processor belongs to the fixture and outlives this local shape, so the pointer is
    // cleared before the shape goes out of scope.
    p.predecessorShape = nullptr;
}

TEST_F(ShapeOperations, CenterWithAnUnknownSelectorLogsAndUsesAllAxes) {
    Shape previous;
    previous.scopeTranslation = {1, 2, 3};
    Shape shape;
    srb::Processor& p = on(shape);
    p.predecessorShape = &previous;
    // The recorder has to exist before the dispatch, since this warning goes to the log and not to
    // the rule messages of the shape. That is why the list of rule errors is expected to stay
    // empty.
    gnrtest::ScopedLogRecorder log;
    dispatch(p, CENTER, {Sel{-1}});
    p.predecessorShape = nullptr;
    expectNear(shape.scopeTranslation, {1, 2, 3});
    // No rule is running: the name is empty.
    EXPECT_EQ(log.lines(gnr::LOG_WARNING), std::vector<std::wstring>{L"Rule '' : Unknown center selector."});
    EXPECT_TRUE(p.out().record.srlErrors.empty());
}

TEST_F(ShapeOperations, MirrorKeepsOrReversesNormalsByTheFlagCount) {
    struct Case {
        bool x, y, z;
        bool reversed;
        float up; // the face normal's y afterwards
    };
    // On a flat quad at y = 0 mirroring y moves nothing, so three flags leave it facing down.
    for (const Case& c :
         {Case{true, false, true, false, 1}, Case{true, true, false, false, -1}, Case{true, false, false, true, 1},
          Case{true, true, true, true, -1}, Case{false, false, false, false, 1}}) {
        // The sign of the normal follows from the flat quad. Mirroring x alone turns the face down
        // and the reversal for an odd count turns it up again. Mirroring x and z cancels out, so
        // the face stays up. With x and y the count is even, nothing is reversed, and the one
        // effective mirror leaves the face down.
        SCOPED_TRACE(std::to_string(c.x) + std::to_string(c.y) + std::to_string(c.z));
        Shape shape = quad(2, 3);
        Shape sharing(shape); // holds the same geometry
        const auto before = verticesOf(shape);
        const auto indices = shape.geometry->getMesh(0).faces[0].indices;
        srb::Processor& p = on(shape);
        dispatch(p, MIRROR, {c.x, c.y, c.z});

        Shape expected = quad(2, 3);
        // With no flag set, the entry is expected to leave the geometry as it was, so the
        // reference is not mirrored either.
        if (c.x || c.y || c.z)
            Geometry::mirror(expected.geometry, c.x, c.y, c.z);
        if (c.reversed)
            Geometry::reverseNormals(expected.geometry);
        expectSameState(shape, expected);
        // Mirroring moves vertices and leaves the index order alone; reversing the normals is what
        // changes the indices. Comparing them tells the two steps apart even where the positions
        // agree.
        const auto& now = shape.geometry->getMesh(0).faces[0].indices;
        if (c.reversed)
            EXPECT_NE(now, indices);
        else
            EXPECT_EQ(now, indices);
        EXPECT_NEAR(shape.geometry->getMesh(0).faces[0].normal.y, c.up, 1e-6f);
        // The copy made before the call must still see the old vertices: the entry has to edit a
        // geometry of its own and not the one both shapes hold.
        EXPECT_EQ(verticesOf(sharing), before);
        EXPECT_EQ(shape.scopeSize, sharing.scopeSize);
    }
}

TEST_F(ShapeOperations, SetPivotRoundsAndWrapsTheCorner) {
    struct Case {
        std::int32_t axisMap;
        double corner;
        core::ops::PivotOrientation orientation;
        std::int32_t workerCorner;
    };
    using O = core::ops::PivotOrientation;
    // The corner is rounded and then wrapped into 0 to 7. So 9 becomes 1, -1 becomes 7 and -6
    // becomes 2. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const std::vector<Case> cases{
        {0, 9, O::XYZ, 1},
        {0, -1, O::XYZ, 7},
        {1, 2.5, O::YZX, 2},
        {2, 3.5, O::ZXY, 4},
        // Outside the int range: INT_MIN, which wraps to corner 0.
        {0, 1e300, O::XYZ, INT_MIN},
        {2, -6, O::ZXY, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        Shape shape = mixed();
        shape.scopeRotation = {0, 30, 0};
        // The copy is taken after the rotation is set and before the dispatch, so both calls start
        // from the same state.
        Shape expected(shape);
        srb::Processor& p = on(shape);
        dispatch(p, SET_PIVOT, {Sel{c.axisMap}, c.corner});
        core::ops::setPivot(expected, c.orientation, c.workerCorner);
        expectSameState(shape, expected);
        EXPECT_TRUE(p.out().record.srlErrors.empty());
    }
    // The INT_MIN row above compares the worker with itself. This check ties that value to corner
    // 0: INT_MIN is a multiple of 8, so the wrap leaves nothing.
    Shape byZero = mixed(), byMin = mixed();
    core::ops::setPivot(byZero, O::XYZ, 0);
    core::ops::setPivot(byMin, O::XYZ, INT_MIN);
    expectSameState(byZero, byMin);
}

TEST_F(ShapeOperations, SetPivotAndExtrudeWarnOnAnEmptyGeometry) {
    for (const srb::BuiltinId id : {SET_PIVOT, EXTRUDE, EXTRUDE_AXIS}) {
        SCOPED_TRACE(id);
        Shape shape;
        // The geometry exists but its mesh has one vertex and no faces, so this is the empty case
        // and not the null one. The scope gets unusual values afterwards, so that a partial edit
        // before the abort would show.
        shape.setGeometry(GeometryPtr(new Geometry("empty", meshOf({{1, 2, 3}}, {}))));
        shape.scopeSize = {2, 3, 4};
        shape.scopeTranslation = {1, 1, 1};
        const Shape before(shape);
        srb::Processor& p = on(shape);
        if (id == SET_PIVOT)
            dispatch(p, id, {Sel{0}, 3.0});
        else if (id == EXTRUDE)
            dispatch(p, id, {5.0});
        else
            dispatch(p, id, {Sel{4}, 5.0});
        expectSameState(shape, before);
        const std::wstring name = id == SET_PIVOT ? L"setPivot" : L"extrude";
        // The name occurs twice in the text, once as the entry's prefix and once inside the
        // message. An empty mesh is a warning, level 1, and leaves level 0 empty.
        EXPECT_EQ(messages(1), std::vector<std::wstring>{name + L"(): Processor::" + name +
                                                         L"(): empty mesh encountered, aborting execution."});
        EXPECT_TRUE(messages(0).empty());
    }
}

TEST_F(ShapeOperations, AlignmentSelectorsReachTheWorkersWithTheirCodes) {
    // A rotation other than identity makes world and object axes differ, so an entry that failed
    // to pass it on would give another result than the worker.
    setObjectRotation(0, 35, 0);
    using Worker = std::function<void(Shape&)>;
    using core::ops::UpAxis;
    // The lambda copies its parameters because it runs long after this call has returned. Kind
    // tells how the two numbers are read: 0 for face and edge indices, 1 for a face selector, 2
    // for an edge selector, 3 for both.
    const auto align = [this](UpAxis up, std::int32_t kind, std::int32_t face, std::int32_t edge) -> Worker {
        return [this, up, kind, face, edge](Shape& s) {
            core::ops::alignScopeToGeometry(s, up, kind, face, edge, objectRotation(), true);
        };
    };
    struct Case {
        std::string name;
        srb::BuiltinId id;
        std::vector<Arg> args;
        Worker worker;
    };
    const srb::BuiltinId EDGE = builtinId("alignScopeToGeometry", "(UpAxisSelector,D)V");
    const srb::BuiltinId FACE_EDGE = builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V");
    const srb::BuiltinId SEL_FACE = builtinId("alignScopeToGeometry", "(UpAxisSelector,FaceSelector,D)V");
    const srb::BuiltinId SEL_EDGE = builtinId("alignScopeToGeometry", "(UpAxisSelector,D,EdgeSelector)V");
    const srb::BuiltinId ANY = builtinId("alignScopeToGeometry", "(UpAxisSelector,FaceSelectorAny,EdgeSelector)V");
    const srb::BuiltinId AUTO = builtinId("alignScopeToGeometry", "(UpAxisSelector,Auto)V");
    // Negative codes stand for selectors. Faces: -1 auto, -2 lowest, -3 largest, -4 any, -5
    // unknown; edges: -1 lowest, -2 longest, -3 unknown. The two face selectors number their
    // values differently: 0 is largest in one and any in the other. Indices are rounded, so 2.6 is
    // edge 3, and up selector 5 falls back to y.
    std::vector<Case> cases{
        {"edge", EDGE, {Sel{0}, 2.0}, align(UpAxis::Y, 0, 0, 2)},
        {"edge zUp", EDGE, {Sel{1}, 2.6}, align(UpAxis::Z, 0, 0, 3)},
        {"edge other up", EDGE, {Sel{5}, 1.0}, align(UpAxis::Y, 0, 0, 1)},
        {"face edge", FACE_EDGE, {Sel{1}, 1.0, 3.0}, align(UpAxis::Z, 0, 1, 3)},
        // -1 is the last face that is not a hole (the triangle), not the hole after it.
        {"last non-hole face", FACE_EDGE, {Sel{0}, -1.0, 0.0}, align(UpAxis::Y, 0, 2, 0)},
        {"face largest", SEL_FACE, {Sel{0}, Sel{0}, 1.0}, align(UpAxis::Y, 1, -3, 1)},
        {"face lowest", SEL_FACE, {Sel{1}, Sel{1}, 0.0}, align(UpAxis::Z, 1, -2, 0)},
        {"face unknown", SEL_FACE, {Sel{0}, Sel{7}, 0.0}, align(UpAxis::Y, 1, -5, 0)},
        {"edge longest", SEL_EDGE, {Sel{0}, 1.0, Sel{0}}, align(UpAxis::Y, 2, 1, -2)},
        {"edge lowest", SEL_EDGE, {Sel{0}, 2.0, Sel{1}}, align(UpAxis::Y, 2, 2, -1)},
        {"edge unknown", SEL_EDGE, {Sel{1}, 0.0, Sel{-1}}, align(UpAxis::Z, 2, 0, -3)},
        {"any longest", ANY, {Sel{0}, Sel{0}, Sel{0}}, align(UpAxis::Y, 3, -4, -2)},
        {"largest lowest", ANY, {Sel{1}, Sel{1}, Sel{1}}, align(UpAxis::Z, 3, -3, -1)},
        {"lowest longest", ANY, {Sel{0}, Sel{2}, Sel{0}}, align(UpAxis::Y, 3, -2, -2)},
        {"unknown face", ANY, {Sel{0}, Sel{9}, Sel{0}}, align(UpAxis::Y, 3, -5, -2)},
        {"auto", AUTO, {Sel{0}, Sel{0}}, align(UpAxis::Y, 3, -1, 0)},
        {"auto zUp", AUTO, {Sel{1}, Sel{0}}, align(UpAxis::Z, 3, -1, 0)},
        {"to axes",
         builtinId("alignScopeToAxes", "()V"),
         {},
         [this](Shape& s) { core::ops::alignScopeToAxes(s, core::ops::AxesSelector::WORLD_XYZ, objectRotation()); }},
    };
    // The selector's value is cast straight to the worker's enum, so these rows hold the two
    // numberings together: inserting an enum value in the middle would break them.
    for (std::int32_t v = 0; v <= 10; ++v)
        cases.push_back({"axes " + std::to_string(v),
                         builtinId("alignScopeToAxes", "(AlignAxesSelector)V"),
                         {Sel{v}},
                         [this, v](Shape& s) {
                             core::ops::alignScopeToAxes(s, static_cast<core::ops::AxesSelector>(v), objectRotation());
                         }});
    for (std::int32_t v = 0; v <= 5; ++v)
        cases.push_back(
            {"bbox " + std::to_string(v),
             builtinId("alignScopeToGeometryBBox", "(AlignBBoxAxes)V"),
             {Sel{v}},
             [v](Shape& s) { core::ops::alignScopeToGeometryBBox(s, static_cast<core::ops::BBoxAxes>(v)); }});
    cases.push_back({"rotateScope", builtinId("rotateScope", "(D,D,D)V"), {10.0, 20.0, 30.0}, [](Shape& s) {
                         core::ops::rotateScope(s, 10, 20, 30);
                     }});
    cases.push_back({"mirrorScope", builtinId("mirrorScope", "(Z,Z,Z)V"), {true, false, true}, [](Shape& s) {
                         core::ops::mirrorScope(s, true, false, true);
                     }});

    // Pivot and scope both start out turned, so a worker call that dropped one of the two
    // rotations could not pass for the right one.
    Shape base = mixed();
    base.pivotRotation = {0, 0, 20};
    base.scopeRotation = {5, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies start from the untouched base, so no row sees the result of an earlier one.
        Shape shape(base), expected(base);
        srb::Processor& p = on(shape);
        dispatch(p, c.id, c.args);
        c.worker(expected);
        expectSameState(shape, expected);
        EXPECT_TRUE(p.out().record.srlErrors.empty());
    }
    // The last non-hole face differs from the first one and from the hole.
    Shape last(base), first(base);
    align(UpAxis::Y, 0, 2, 0)(last);
    align(UpAxis::Y, 0, 0, 0)(first);
    EXPECT_NE(last.pivotRotation, first.pivotRotation);
}

TEST_F(ShapeOperations, AnUnknownAxesSelectorEndsTheRun) {
    Shape shape = mixed();
    srb::Processor& p = on(shape);
    // Here an unknown value throws, unlike center, which logs a warning and goes on with all axes,
    // and unlike the face and edge selectors, which have a code for it.
    EXPECT_THROW(dispatch(p, builtinId("alignScopeToAxes", "(AlignAxesSelector)V"), {Sel{-1}}), std::exception);
}

TEST_F(ShapeOperations, EulerAngleDiffReturnsOneComponent) {
    struct Case {
        std::vector<double> angles;
        std::int32_t component;
        double expected;
    };
    // The result is the short way round: from -170 to 170 the plain difference is 340, which
    // becomes -20. The second row asks for x with the same angles and gets 0, which shows that the
    // selector picks the component.
    const std::vector<Case> cases{
        {{0, 0, -170, 0, 0, 170}, 2, -20},
        {{0, 0, -170, 0, 0, 170}, 0, 0},
        {{10, 0, 0, 30, 0, 0}, 0, 20},
        {{0, 10, 0, 0, 25, 0}, 1, 15},
    };
    Shape shape;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        srb::Processor& p = on(shape);
        std::vector<Arg> args(c.angles.begin(), c.angles.end());
        // The component is a plain integer, so the variant has to be told to hold a selector; the
        // other arguments become numbers through the range constructor.
        args.emplace_back(std::in_place_type<Sel>, c.component);
        dispatch(p, builtinId("eulerAngleDiff", "(D,D,D,D,D,D,CoordSelector)D"), args);
        // The size is asserted before the pop, because the result is expected to be the one value
        // left after the seven arguments are gone.
        ASSERT_EQ(p.operandStack.size(), 1u);
        EXPECT_NEAR(p.operandStack.popFloat(), c.expected, 1e-3);
    }
    srb::Processor& p = on(shape);
    // Component 3 lies just past z. It has to end in an exception, not in some default angle.
    EXPECT_THROW(dispatch(p, builtinId("eulerAngleDiff", "(D,D,D,D,D,D,CoordSelector)D"),
                          {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, Sel{3}}),
                 std::runtime_error);
}

TEST_F(ShapeOperations, ExtrudeModesByTheAxisTable) {
    setObjectRotation(0, 30, 10);
    using M = core::ops::ExtrusionMode;
    // world$x, world$y, world$z, x, y, z, world$up, world$up$flatTop, face$normal, vertex$normal,
    // then values outside the selector.
    const std::vector<std::pair<std::int32_t, M>> table{
        {0, M::WORLD_X},     {1, M::WORLD_Y},       {2, M::WORLD_Z},      {3, M::WORLD_X},
        {4, M::WORLD_Y},     {5, M::WORLD_Z},       {6, M::WORLD_Y},      {7, M::WORLD_Y_FLAT_TOP},
        {8, M::FACE_NORMAL}, {9, M::VERTEX_NORMAL}, {10, M::FACE_NORMAL}, {-1, M::FACE_NORMAL},
    };
    Shape base = mixed();
    base.pivotRotation = {0, 0, 15};
    for (const auto& [value, mode] : table) {
        SCOPED_TRACE(value);
        Shape shape(base), expected(base);
        srb::Processor& p = on(shape);
        dispatch(p, EXTRUDE_AXIS, {Sel{value}, 5.0});
        std::wstring error;
        // The worker reports failure through its return value. Asserting it keeps a row from
        // passing merely because both calls failed and left the shapes alike.
        ASSERT_TRUE(core::ops::extrude(expected, 5.0f, objectRotation(), &error, mode));
        expectSameState(shape, expected);
        EXPECT_TRUE(p.out().record.srlErrors.empty());
    }
    // x is world$x; the float overload is face$normal with the identity frame.
    Shape x(base), worldX(base), plain(base), normal(base);
    dispatch(on(x), EXTRUDE_AXIS, {Sel{3}, 5.0});
    dispatch(on(worldX), EXTRUDE_AXIS, {Sel{0}, 5.0});
    expectSameState(x, worldX);
    dispatch(on(plain), EXTRUDE, {5.0});
    dispatch(on(normal), EXTRUDE_AXIS, {Sel{8}, 5.0});
    expectSameState(plain, normal);
}

TEST_F(ShapeOperations, ExtrudeDistances) {
    // 0.001 on a quad: nothing, silently.
    {
        Shape shape = quad(2, 3);
        const Shape before(shape);
        srb::Processor& p = on(shape);
        dispatch(p, EXTRUDE, {0.001});
        expectSameState(shape, before);
        // Equal contents are not enough here: the pointer must be the same, so the entry may not
        // even swap in an identical copy for a distance this small.
        EXPECT_EQ(shape.geometry.get(), before.geometry.get());
        EXPECT_TRUE(p.out().record.srlErrors.empty());
    }
    // A lot spanning 3 m in height: flat top by 1 levels the tops at the highest vertex, by 10
    // 10 m above the lowest.
    for (const auto& [distance, top] : {std::pair{1.0, 3.0f}, std::pair{10.0, 10.0f}}) {
        SCOPED_TRACE(distance);
        Shape shape = shapeWith(meshOf({{0, 0, 0}, {0, 3, 10}, {10, 3, 10}, {10, 0, 0}}, {{0, 1, 2, 3}}));
        srb::Processor& p = on(shape);
        dispatch(p, EXTRUDE_AXIS, {Sel{7}, distance});
        EXPECT_TRUE(p.out().record.srlErrors.empty());
        // Heights are compared in object coordinates, since the mesh's own coordinates say nothing
        // about the height once the scope has been turned or fitted.
        const auto vertices = objectVertices(shape);
        float high = -1e30f;
        int atTop = 0;
        for (const Vector3f& v : vertices)
            high = std::max(high, v.y);
        for (const Vector3f& v : vertices)
            atTop += std::fabs(v.y - top) < 1e-4f ? 1 : 0;
        EXPECT_NEAR(high, top, 1e-4f);
        // The levelled top has four corners. The count is a lower bound because side faces may
        // bring vertices of their own at the same height.
        EXPECT_GE(atTop, 4);
    }
    // -2 on a quad facing up: a box below it, faces pointing outward, scope y along the extrusion.
    {
        Shape shape = quad(2, 3);
        srb::Processor& p = on(shape);
        dispatch(p, EXTRUDE, {-2.0});
        EXPECT_TRUE(p.out().record.srlErrors.empty());
        // The scope's y axis turns along the extrusion; mirrored, its size is negative.
        Matrixf axes;
        // Pivot rotation times scope rotation gives the scope's direction in the object. Only a
        // direction is transformed, so the translation does not matter.
        Matrixf::multiply(axes, rotationOf(shape.pivotRotation), rotationOf(shape.scopeRotation));
        Vector3f yAxis;
        Matrixf::transformVector(axes, {0, 1, 0}, yAxis);
        expectNear(yAxis, {0, -1, 0});
        EXPECT_NEAR(shape.scopeSize.y, -2, 1e-5f);
        // The box spans x 0 to 2, y -2 to 0 and z 0 to 3, which puts its centre at (1, -1, 1.5).
        const Vector3f centre{1, -1, 1.5f};
        Matrixf m;
        shape.getScopeToWorldTrafo(m);
        Matrixf::multiplyInPlace(m, shape.geometry->getFitTrafo());
        const Mesh& mesh = shape.geometry->getMesh(0);
        EXPECT_EQ(mesh.faces.size(), 6u);
        float low = 1e30f, high = -1e30f;
        for (const Mesh::Polygon& f : mesh.faces) {
            // Newell's normal of the face in object coordinates against the direction outward.
            Vector3f n{0, 0, 0}, mid{0, 0, 0};
            // The modulo closes the loop from the last corner to the first. The sum's length
            // depends on the face's area, but the test below uses just its sign.
            for (std::size_t i = 0; i < f.indices.size(); ++i) {
                const Vector3f a = transformed(m, mesh.vertices[f.indices[i]]);
                const Vector3f b = transformed(m, mesh.vertices[f.indices[(i + 1) % f.indices.size()]]);
                n = n + Vector3f{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
                mid = mid + a * (1.0f / static_cast<float>(f.indices.size()));
                low = std::min(low, a.y);
                high = std::max(high, a.y);
            }
            // For a box, the way from its centre to the middle of a face points outward, so the
            // product is positive when the winding is right. The face at y = 0 has its middle at
            // (1, 0, 1.5), so the way is (0, 1, 0) and its normal needs a positive y.
            EXPECT_GT(Vector3f::dot(n, mid - centre), 0.0f);
        }
        EXPECT_NEAR(low, -2, 1e-5f);
        EXPECT_NEAR(high, 0, 1e-5f);
    }
}

TEST_F(ShapeOperations, ExtrudeFailuresAreRuleErrors) {
    struct Case {
        const char* name;
        std::function<Shape()> make;
        double distance;
        std::wstring error;
    };
    const std::vector<Case> cases{
        {"edges only",
         [] {
             // A polygon of two indices is an edge with a given normal. The mesh is therefore not
             // empty but has no faces, which is an error at level 0, whereas the mesh with neither
             // got a warning at level 1.
             std::vector<Mesh::Polygon> edges{Mesh::Polygon(0, 1, Vector3f{0, 1, 0})};
             Shape s;
             s.setGeometry(GeometryPtr(
                 new Geometry("e", std::make_unique<Mesh>("e", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}}, edges,
                                                          std::vector<Mesh::Polygon>{}, util::Material()))));
             return s;
         },
         5.0, L"extrude(): Extrude failed : Extrude failed (no faces)."},
        // Beyond the float range the distance is infinite.
        {"too far", [] { return quad(1, 1); }, 1e300,
         L"extrude(): Extrude failed : Extrude failed (distance is not a finite number)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape = c.make();
        const Shape before(shape);
        srb::Processor& p = on(shape);
        dispatch(p, EXTRUDE, {c.distance});
        // A failed extrusion must leave the shape as it was, with no half-changed scope or
        // geometry.
        expectSameState(shape, before);
        EXPECT_EQ(messages(0), std::vector<std::wstring>{c.error});
        EXPECT_TRUE(messages(1).empty());
    }
}

TEST(ShapeOperationBuiltins, EveryIdIsBuilt) {
    // The ids are listed by number and not through builtinId, so the test also notices when an
    // entry changes its number. Further ids in the built list do no harm.
    const auto ids = srb::builtBuiltinIds();
    for (const srb::BuiltinId id :
         {474, 330, 284, 283, 32, 328, 237, 236, 436, 3, 4, 11, 5, 6, 7, 8, 9, 10, 63, 66, 65})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}
