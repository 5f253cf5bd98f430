/*
 * Checks that aligning, rotating and mirroring a scope changes the frames but leaves geometry and
 * trim planes in place in object coordinates. The main test applies each edit to a freshly placed
 * shape and also to one shape that carries the earlier edits along, comparing transformed points
 * before and after. Further tests pin exact frames and sizes on small shapes, the handling of
 * empty geometry and unsupported selectors, the sizing of a scope from an asset, and the
 * projection and completion of axis frames. Rotation angles are in degrees.
 */
#include "util/tests/mesh/MeshTestSupport.h"

#include "operations/scope/ScopeEdits.h"
#include "shape/AxisFrame.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/TrimPlane.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using core::Shape;
using meshtest::expectNear;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

Matrixf rotation(float x, float y, float z) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, x, y, z);
    return r;
}

Vector3f apply(const Matrixf& m, const Vector3f& v) {
    Vector3f r;
    Matrixf::transformPoint(m, v, r);
    return r;
}

Vector3f turn(const Matrixf& m, const Vector3f& v) {
    Vector3f r;
    Matrixf::transformVector(m, v, r);
    return r;
}

// A square plate with a square hole and a tilted quad beside it, in a moved and turned pivot and
// scope, with a non-default fit box and a trim plane.
Shape placedShape() {
    // The plate faces up, its hole is wound the other way, and the last array makes face 1 a hole
    // of face 0. The frames below use unequal, non-zero values so that a swapped axis or a lost
    // sign shows in the points.
    const std::vector<Vector3f> v{{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {1, 0, 1}, {1, 0, 2},
                                  {2, 0, 2}, {2, 0, 1}, {5, 0, 0}, {6, 1, 0}, {6, 2, 2}, {5, 1, 2}};
    std::vector<Mesh::Polygon> faces{Mesh::Polygon({0, 3, 2, 1}), Mesh::Polygon({4, 7, 6, 5}),
                                     Mesh::Polygon({8, 9, 10, 11})};
    auto mesh = std::make_unique<Mesh>("m", v, faces, std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(*mesh);
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    s.pivotPosition = {3, -1, 2};
    s.pivotRotation = {10, 25, -15};
    s.scopeTranslation = {0.5f, 1, -2};
    s.scopeRotation = {-20, 40, 5};
    s.scopeSize = {2, 3, 1.5f};
    Geometry::setFitBox(s.geometry, {0.5f, 0.8f, 1}, {0.2f, 0.1f, 0});
    const std::vector<Vector3f> planeVertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0.5f}};
    s.trimPlanes.push_back(std::make_shared<util::TrimPlane>("t", Vector3f{0, 0, 0}, Vector3f{1, 0, 0}, planeVertices,
                                                             Mesh::Polygon({0, 1, 2, 3})));
    return s;
}

// Every vertex and trim-plane corner in object coordinates.
std::vector<Vector3f> objectPoints(const Shape& s) {
    // Geometry passes through fit, scope and pivot, trim planes through the pivot alone, so an
    // edit that moves the pivot has to rewrite the planes too. The order is fixed, mesh vertices
    // before planes, which lets results be compared by index.
    Matrixf m;
    s.getScopeToWorldTrafo(m);
    Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
    std::vector<Vector3f> out;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        for (const Vector3f& v : s.geometry->getMesh(i).vertices)
            out.push_back(apply(m, v));
    }
    Matrixf pivot;
    s.getPivotTrafo(pivot);
    for (const auto& plane : s.trimPlanes) {
        for (const Vector3f& v : plane->vertices)
            out.push_back(apply(pivot, v));
    }
    return out;
}

void expectSamePoints(const std::vector<Vector3f>& before, const std::vector<Vector3f>& after) {
    ASSERT_EQ(before.size(), after.size());
    // The tolerance grows with the largest coordinate distance between two points: an extent of 10
    // allows 0.001. With a single point it is zero.
    float extent = 0;
    for (const Vector3f& a : before) {
        for (const Vector3f& b : before)
            extent = std::max({extent, std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        expectNear(after[i], before[i], 1e-4f * extent, "point " + std::to_string(i));
}

// The scope's axis in object coordinates.
Vector3f scopeAxis(const Shape& s, int axis) {
    // The scope rotation is applied before the pivot's, since the scope sits inside the pivot.
    // Size is ignored, so a scope mirrored through a negative size keeps its axis direction here.
    Vector3f e;
    (axis == 0 ? e.x : axis == 1 ? e.y : e.z) = 1;
    return turn(rotation(s.pivotRotation.x, s.pivotRotation.y, s.pivotRotation.z),
                turn(rotation(s.scopeRotation.x, s.scopeRotation.y, s.scopeRotation.z), e));
}

struct Edit {
    std::string name;
    std::function<void(Shape&)> run;
    std::function<void(const Shape&)> check; // may be empty
};

std::vector<Edit> allEdits(const Matrixf& w) {
    // The lambdas capture by value because they outlive this function; references to its locals
    // would dangle once the list is returned.
    std::vector<Edit> edits;
    // w turns object into world directions, so its inverse expresses a world axis in the object
    // coordinates that scopeAxis returns.
    const Matrixf wInverse = Matrixf::invertOrThrow(w);
    for (int selector = 0; selector <= 10; ++selector) {
        edits.push_back(
            {"alignScopeToAxes " + std::to_string(selector),
             [=](Shape& s) { core::ops::alignScopeToAxes(s, static_cast<core::ops::AxesSelector>(selector), w); },
             [=](const Shape& s) {
                 // The new orientation and origin go into the pivot, which leaves the scope
                 // without rotation or translation.
                 EXPECT_EQ(s.scopeRotation, (Vector3f{0, 0, 0}));
                 EXPECT_EQ(s.scopeTranslation, (Vector3f{0, 0, 0}));
                 if (selector == 6 || selector == 10)
                     return;
                 // Reduces the selector to 0, 1 or 2 for x, y or z: 4 becomes 1 as an object axis,
                 // 8 becomes 1 as a world axis. Selectors 6 and 10 have returned above without an
                 // axis check.
                 const int axis = selector <= 2 ? selector : selector <= 5 ? selector - 3 : selector - 7;
                 Vector3f expected;
                 (axis == 0 ? expected.x : axis == 1 ? expected.y : expected.z) = 1;
                 const bool world = selector <= 2 || selector >= 7;
                 // In world orientation for the world selectors, else in object axes.
                 expectNear(world ? scopeAxis(s, axis) : scopeAxis(s, axis),
                            world ? turn(wInverse, expected) : expected, 1e-5f, "selected axis");
             }});
    }
    edits.push_back({"alignScopeToWorldAxes", [=](Shape& s) { core::ops::alignScopeToWorldAxes(s, w); }, {}});
    for (int axes = 0; axes <= 5; ++axes)
        edits.push_back(
            {"alignScopeToGeometryBBox " + std::to_string(axes),
             [=](Shape& s) { core::ops::alignScopeToGeometryBBox(s, static_cast<core::ops::BBoxAxes>(axes)); },
             {}});
    for (const Vector3f& r : {Vector3f{0, 90, 0}, Vector3f{30, -45, 12}, Vector3f{0, 0, 180}})
        edits.push_back({"rotateScope", [=](Shape& s) { core::ops::rotateScope(s, r.x, r.y, r.z); }, {}});
    // Bit 0 mirrors x, bit 1 y and bit 2 z, so 5 mirrors x and z. Zero is left out because it
    // would mirror nothing.
    for (int flags = 1; flags < 8; ++flags)
        edits.push_back({"mirrorScope " + std::to_string(flags),
                         [=](Shape& s) { core::ops::mirrorScope(s, flags & 1, flags & 2, flags & 4); },
                         {}});
    return edits;
}

TEST(ScopeEdits, GeometryAndTrimPlanesStayInPlace) {
    for (const Matrixf& w : {Matrixf::identity(), rotation(0, 35, 0), rotation(15, -70, 20)}) {
        const std::vector<Edit> edits = allEdits(w);
        // Lives across the loop, so each edit also meets the frames and sizes left by earlier
        // ones. Its reference points are taken anew before each edit, so the tolerance applies per
        // step and not to the whole chain.
        Shape chained = placedShape();
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.name);
            Shape s = placedShape();
            const std::vector<Vector3f> before = objectPoints(s);
            e.run(s);
            expectSamePoints(before, objectPoints(s));
            if (e.check)
                e.check(s);
            // The same edits one after another.
            const std::vector<Vector3f> chainBefore = objectPoints(chained);
            e.run(chained);
            expectSamePoints(chainBefore, objectPoints(chained));
        }
    }
}

TEST(ScopeEdits, AlignToWorldAxes) {
    Shape s;
    s.scopeRotation = {0, 30, 0};
    s.scopeSize = {2, 1, 1};
    core::ops::alignScopeToAxes(s, core::ops::AxesSelector::WORLD_XYZ, Matrixf::identity());
    EXPECT_EQ(s.scopeRotation, (Vector3f{0, 0, 0}));
    EXPECT_EQ(s.scopeTranslation, (Vector3f{0, 0, 0}));
    expectNear(s.pivotRotation, Vector3f{0, 0, 0}, 1e-4f);
    // The corners of the turned 2 x 1 x 1 box: x from 0 to cos 30 * 2 + sin 30, z from -2 sin 30.
    const float c = std::cos(30 * util::DEG_TO_RAD_F), sn = std::sin(30 * util::DEG_TO_RAD_F);
    // The corner (2, 0, 0) turns to (1.732, 0, -1) and (0, 0, 1) to (0.5, 0, 0.866). The lowest
    // corner of the new box, (0, 0, -1), becomes the pivot position, and the size is (2.232, 1,
    // 1.866).
    expectNear(s.pivotPosition, Vector3f{0, 0, -2 * sn}, 1e-5f);
    expectNear(s.scopeSize, Vector3f{2 * c + sn, 1, 2 * sn + c}, 1e-5f);
}

TEST(ScopeEdits, AlignToYKeepsTheHorizontalScopeX) {
    // Scope x tilted upwards: y becomes vertical, x its horizontal projection.
    Shape s;
    s.scopeRotation = {0, 0, 30};
    core::ops::alignScopeToAxes(s, core::ops::AxesSelector::Y, Matrixf::identity());
    expectNear(scopeAxis(s, 1), Vector3f{0, 1, 0}, 1e-5f);
    expectNear(scopeAxis(s, 0), Vector3f{1, 0, 0}, 1e-5f);
    // A vertical scope x: the scope's z axis decides instead.
    Shape v;
    v.scopeRotation = {30, 0, 90};
    // Read before the edit overwrites the frame. With x vertical, z is horizontal, so h below is
    // about 1 and can be divided by.
    const Vector3f z = scopeAxis(v, 2);
    core::ops::alignScopeToAxes(v, core::ops::AxesSelector::Y, Matrixf::identity());
    expectNear(scopeAxis(v, 1), Vector3f{0, 1, 0}, 1e-5f);
    const float h = std::sqrt(z.x * z.x + z.z * z.z);
    expectNear(scopeAxis(v, 2), Vector3f{z.x / h, 0, z.z / h}, 1e-5f);
}

TEST(ScopeEdits, UnsupportedSelectorsThrow) {
    for (const int selector : {11, -1, 100}) {
        Shape s;
        try {
            core::ops::alignScopeToAxes(s, static_cast<core::ops::AxesSelector>(selector), Matrixf::identity());
            // Records the failure without leaving the test, so the remaining selectors are still
            // tried.
            ADD_FAILURE() << selector;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "unsupported axis!");
        }
    }
}

TEST(ScopeEdits, EmptyGeometry) {
    for (int selector = 0; selector <= 10; ++selector) {
        Shape s;
        s.setGeometry(GeometryPtr(new Geometry("empty", std::make_unique<Mesh>("m"))));
        s.scopeTranslation = {1, 2, 3};
        s.scopeRotation = {0, 20, 0};
        s.scopeSize = {2, 2, 2};
        // Without vertices there is no box to measure: the size collapses to zero, but the old
        // scope origin (1, 2, 3) still moves from scopeTranslation into pivotPosition.
        core::ops::alignScopeToAxes(s, static_cast<core::ops::AxesSelector>(selector), Matrixf::identity());
        EXPECT_EQ(s.scopeSize, (Vector3f{0, 0, 0})) << selector;
        expectNear(s.pivotPosition, Vector3f{1, 2, 3}, 1e-5f);
        EXPECT_EQ(s.scopeTranslation, (Vector3f{0, 0, 0}));
    }
    Shape r;
    r.setGeometry(GeometryPtr(new Geometry("empty", std::make_unique<Mesh>("m"))));
    r.scopeTranslation = {1, 2, 3};
    // With no points to refit the box around, the angles are taken over while translation and the
    // default size of 1 stay.
    core::ops::rotateScope(r, 0, 45, 0);
    EXPECT_EQ(r.scopeRotation, (Vector3f{0, 45, 0}));
    EXPECT_EQ(r.scopeTranslation, (Vector3f{1, 2, 3}));
    EXPECT_EQ(r.scopeSize, (Vector3f{1, 1, 1}));
    // Without primitives there is no rectangle: nothing changes.
    core::ops::alignScopeToGeometryBBox(r, core::ops::BBoxAxes::XY);
    EXPECT_EQ(r.scopeRotation, (Vector3f{0, 45, 0}));
    EXPECT_EQ(r.scopeTranslation, (Vector3f{1, 2, 3}));
}

TEST(ScopeEdits, AlignToGeometryBBoxAlongTheLongSide) {
    // A 4 x 1 rectangle turned by 30 degrees in the xy plane.
    const float c = std::cos(30 * util::DEG_TO_RAD_F), sn = std::sin(30 * util::DEG_TO_RAD_F);
    std::vector<Vector3f> v;
    for (const Vector3f& p : {Vector3f{0, 0, 0}, Vector3f{4, 0, 0}, Vector3f{4, 1, 0}, Vector3f{0, 1, 0}})
        v.push_back(Vector3f{c * p.x - sn * p.y, sn * p.x + c * p.y, 0});
    // Pairs a box axes value with the scope axis expected along the long side: x for 0 and y for
    // 1.
    for (const auto& [axes, longAxis] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}) {
        Shape s;
        auto mesh = std::make_unique<Mesh>("m", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
        util::mesh::updateFaceNormals(*mesh);
        s.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
        s.fitScopeToGeometry();
        core::ops::alignScopeToGeometryBBox(s, static_cast<core::ops::BBoxAxes>(axes));
        const Vector3f along = scopeAxis(s, longAxis);
        // The dot product with the long side's direction (cos 30, sin 30) is 1 or -1 when the two
        // are parallel. Either direction is accepted, and likewise either sign of the sizes.
        EXPECT_NEAR(std::fabs(along.x * c + along.y * sn), 1.0f, 1e-5f) << axes;
        EXPECT_NEAR(std::fabs(longAxis == 0 ? s.scopeSize.x : s.scopeSize.y), 4.0f, 1e-4f) << axes;
        EXPECT_NEAR(std::fabs(longAxis == 0 ? s.scopeSize.y : s.scopeSize.x), 1.0f, 1e-4f) << axes;
    }
}

TEST(ScopeEdits, RotateAndMirror) {
    Shape cube;
    core::ops::rotateScope(cube, 0, 90, 0);
    expectNear(cube.scopeSize, Vector3f{1, 1, 1}, 1e-5f);
    EXPECT_EQ(cube.scopeRotation, (Vector3f{0, 90, 0}));

    Shape m;
    m.scopeSize = {2, 1, 1};
    const std::vector<Vector3f> before = objectPoints(m);
    core::ops::mirrorScope(m, true, false, false);
    // The scope still covers x from 0 to 2, but now starts at 2 and runs backwards, and the object
    // points must not move with it.
    EXPECT_EQ(m.scopeSize, (Vector3f{-2, 1, 1}));
    EXPECT_EQ(m.scopeTranslation, (Vector3f{2, 0, 0}));
    expectSamePoints(before, objectPoints(m));
}

TEST(ScopeEdits, AdaptScopeSizeToAsset) {
    // An asset whose box runs from (0, -1, -1.5) to (1, 1, 1.5): extent (1, 2, 3).
    auto assetShape = [](const Vector3f& size) {
        const std::vector<Vector3f> v{{0, -1, -1.5f}, {1, -1, -1.5f}, {1, 1, 1.5f}};
        Shape s;
        s.setGeometry(GeometryPtr(new Geometry(
            "asset", std::make_unique<Mesh>("m", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2})}))));
        s.scopeSize = size;
        s.scopeTranslation = {5, 5, 5};
        return s;
    };
    const Vector3f extent{1, 2, 3};
    struct Row {
        Vector3f size;
        Vector3f expected;
        bool moved;
    };
    // Zero components are open and take the asset's extent times the mean ratio of the given ones:
    // for (2, 3, 0) the ratios 2 / 1 and 3 / 2 average 1.75, so z = 3 * 1.75 = 5.25. With nothing
    // given the extent itself is used. The translation moves in the rows where both y and z were
    // open.
    const std::vector<Row> rows{{{2, 0, 0}, {2, 4, 6}, true},
                                {{2, 4, 0}, {2, 4, 6}, false},
                                {{2, 3, 0}, {2, 3, 5.25f}, false},
                                {{0, 0, 0}, {1, 2, 3}, true},
                                {{2, 3, 4}, {2, 3, 4}, false}};
    for (const Row& r : rows) {
        Shape s = assetShape(r.size);
        core::ops::adaptScopeSizeToAsset(s, extent, std::nullopt);
        expectNear(s.scopeSize, r.expected, 1e-5f);
        if (!r.moved) {
            EXPECT_EQ(s.scopeTranslation, (Vector3f{5, 5, 5}));
            continue;
        }
        // The asset's origin lands on the scope origin along the recomputed axes.
        Matrixf m;
        s.getScopeTrafo(m);
        Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
        // At size (2, 4, 6) the asset's origin lies halfway along y and z, 2 and 3 from the
        // scope's corner, so the translation must become 3 in y and 2 in z to bring it to 5.
        const Vector3f origin = apply(m, Vector3f{0, 0, 0});
        EXPECT_NEAR(origin.y, 5.0f, 1e-5f);
        EXPECT_NEAR(origin.z, 5.0f, 1e-5f);
        if (r.size.x != 0) {
            EXPECT_EQ(s.scopeTranslation.x, 5.0f);
        }
    }
    // With an anchor, the asset's anchor point lands there instead.
    Shape anchored = assetShape({2, 0, 0});
    // The anchor lies three quarters along y, 3 of 4, and one sixth along z, 1 of 6, so the
    // translation must become 2 and 4 there to bring it to 5.
    core::ops::adaptScopeSizeToAsset(anchored, extent, util::Vector3d{0.5, 0.5, -1});
    Matrixf m;
    anchored.getScopeTrafo(m);
    Matrixf::multiplyInPlace(m, anchored.geometry->getFitTrafo());
    const Vector3f anchor = apply(m, Vector3f{0.5f, 0.5f, -1});
    EXPECT_NEAR(anchor.y, 5.0f, 1e-5f);
    EXPECT_NEAR(anchor.z, 5.0f, 1e-5f);
}

TEST(AxisFrame, ProjectionAndCompletion) {
    Vector3f out;
    // Removes the part of frame axis 0 that lies along axis 1 and restores unit length: (cos 30,
    // sin 30, 0) becomes (1, 0, 0). An axis parallel to the removed direction leaves nothing,
    // hence the false below.
    EXPECT_TRUE(core::projectFrameAxis(0, 1, rotation(0, 0, 30), out));
    expectNear(out, Vector3f{1, 0, 0}, 1e-6f);
    EXPECT_FALSE(core::projectFrameAxis(1, 1, Matrixf::identity(), out));
    // Every axis: the chosen axis exact, the frame right-handed and orthonormal.
    for (int axis = 0; axis < 3; ++axis) {
        // The quarter turns cover the degenerate cases: rotation(0, 0, 90) puts frame x onto the y
        // axis, where its projection vanishes for axis 1.
        for (const Matrixf& m : {rotation(20, 30, 40), rotation(0, 0, 90), rotation(90, 0, 0)}) {
            Vector3f x, y, z;
            core::completeAxisFrame(m, axis, x, y, z);
            const Vector3f axes[3] = {x, y, z};
            Vector3f e;
            (axis == 0 ? e.x : axis == 1 ? e.y : e.z) = 1;
            EXPECT_EQ(axes[axis], e);
            Vector3f c;
            Vector3f::cross(c, x, y);
            expectNear(c, z, 1e-5f);
            EXPECT_NEAR(Vector3f::dot(x, y), 0.0f, 1e-6f);
        }
    }
    // The sevens mark untouched output: an axis outside 0 to 2 must leave the value it was given.
    Vector3f x{7, 7, 7}, y = x, z = x;
    core::completeAxisFrame(Matrixf::identity(), 3, x, y, z);
    EXPECT_EQ(x, (Vector3f{7, 7, 7}));
}

} // namespace
