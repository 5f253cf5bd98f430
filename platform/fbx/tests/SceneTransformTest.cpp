// The node transform chain against a reference written here (points moved step by step), and the
// decomposition of affine matrices.

#include "fbxrec/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace fbxrec;

namespace {

Vec3 add(Vec3 a, Vec3 b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 sub(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 mul(Vec3 a, Vec3 s) {
    return {a[0] * s[0], a[1] * s[1], a[2] * s[2]};
}

// Rotates p about one axis by degrees (right-handed).
Vec3 turn(Vec3 p, int axis, double degrees) {
    // Degrees become radians here because the standard trigonometric functions expect them.
    const double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    // The two other axes are taken cyclically, which keeps the turn right-handed for all three.
    // For axis 2 they are x and y, so turning (1, 0, 0) by 90 degrees gives (0, 1, 0).
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    // Works on a copy: the coordinate along the axis carries over, and both formulas below still
    // read the unturned values.
    Vec3 q = p;
    q[static_cast<std::size_t>(i)] = c * p[static_cast<std::size_t>(i)] - s * p[static_cast<std::size_t>(j)];
    q[static_cast<std::size_t>(j)] = s * p[static_cast<std::size_t>(i)] + c * p[static_cast<std::size_t>(j)];
    return q;
}

// Euler rotation: the order names the axes in the sequence they act on the point.
Vec3 euler(Vec3 p, Vec3 deg, const char* order) {
    // The letter minus 'X' gives 0, 1 or 2, so an order may hold only X, Y and Z. Angles are
    // looked up by axis, not by place in the string: "ZXY" starts with deg[2].
    for (const char* c = order; *c; ++c)
        p = turn(p, *c - 'X', deg[static_cast<std::size_t>(*c - 'X')]);
    return p;
}

Vec3 eulerInverse(Vec3 p, Vec3 deg, const char* order) {
    // Undoes the turns last one first with negated angles; reversing only the signs would not
    // invert a rotation about several axes. The order must have three letters.
    for (int k = 2; k >= 0; --k)
        p = turn(p, order[k] - 'X', -deg[static_cast<std::size_t>(order[k] - 'X')]);
    return p;
}

// Indexed by the node's rotationOrder, so the sequence of the names has to match those values, 0
// to 5.
const char* kOrderNames[] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX"};

// The chain applied to a point from the right: scaling about its pivot, scaling offset, the
// rotation about its pivot with post- and pre-rotation, rotation offset, translation; geometric
// transforms act first of all.
Vec3 reference(const Node& n, Vec3 p, bool geometric) {
    // Geometric rotation uses XYZ whatever the node's own rotation order is.
    if (geometric)
        p = add(euler(mul(p, n.geometricScaling), n.geometricRotation, "XYZ"), n.geometricTranslation);
    // Moving the pivot to the origin and back keeps it fixed under scaling. With pivot (1, 5, 0)
    // and scaling (2, 1, 1), the point (0, 0, 0) goes to (-1, -5, 0), then (-2, -5, 0), then (-1,
    // 0, 0).
    p = sub(p, n.scalingPivot);
    p = mul(p, n.lclScaling);
    p = add(p, n.scalingPivot);
    p = add(p, n.scalingOffset);
    p = sub(p, n.rotationPivot);
    // Post-rotation enters as its inverse, before the local rotation. Only the local rotation
    // follows rotationOrder; pre- and post-rotation stay in XYZ.
    p = eulerInverse(p, n.postRotation, "XYZ");
    p = euler(p, n.lclRotation, kOrderNames[n.rotationOrder]);
    p = euler(p, n.preRotation, "XYZ");
    // Pairs with the subtraction above. For pivot (1, 0, 0) and 90 degrees about Z, the origin
    // becomes (-1, 0, 0), then (0, -1, 0), and ends at (1, -1, 0).
    p = add(p, n.rotationPivot);
    p = add(p, n.rotationOffset);
    return add(p, n.lclTranslation);
}

// Filled by position in the table below, so reordering or inserting a field silently shifts values
// of the same type into other roles.
struct ChainCase {
    const char* what;
    Vec3 t, r, s, roff, rp, soff, sp, pre, post;
    int order;
    Vec3 gt, gr, gs;
};

} // namespace

TEST(FbxSceneTransform, ChainMatchesTheReferenceInEveryCase) {
    const Vec3 O{}, I{1, 1, 1};
    // Most rows switch on one link of the chain, so a failure names the link at fault.
    // "everything" uses all of them at once, with a negative scale and a non-default order, to
    // expose links applied in the wrong sequence.
    const ChainCase cases[] = {
        {"identity", O, O, I, O, O, O, O, O, O, 0, O, O, I},
        {"translate rotate scale", {1, 2, 3}, {10, 20, 30}, {2, 3, 4}, O, O, O, O, O, O, 0, O, O, I},
        {"rotation pivot", O, {0, 0, 90}, I, O, {1, 0, 0}, O, O, O, O, 0, O, O, I},
        {"scaling pivot", O, O, {2, 1, 1}, O, O, O, {1, 5, 0}, O, O, 0, O, O, I},
        {"offsets", {1, 0, 0}, {0, 45, 0}, I, {0, 2, 0}, O, {0, 0, 3}, O, O, O, 0, O, O, I},
        {"pre-rotation", O, {0, 30, 0}, I, O, O, O, O, {-90, 0, 0}, O, 0, O, O, I},
        {"post-rotation", O, {15, 0, 0}, I, O, O, O, O, O, {0, 0, 40}, 0, O, O, I},
        {"order XZY", O, {10, 20, 30}, I, O, O, O, O, O, O, 1, O, O, I},
        {"order YZX", O, {10, 20, 30}, I, O, O, O, O, O, O, 2, O, O, I},
        {"order YXZ", O, {10, 20, 30}, I, O, O, O, O, O, O, 3, O, O, I},
        {"order ZXY", O, {10, 20, 30}, I, O, O, O, O, O, O, 4, O, O, I},
        {"order ZYX", O, {10, 20, 30}, I, O, O, O, O, O, O, 5, O, O, I},
        {"everything",
         {1, -2, 3},
         {33, -12, 71},
         {1, -2, 0.5},
         {0.5, 0, 1},
         {1, 2, 3},
         {-1, 0, 2},
         {3, 2, 1},
         {5, 6, 7},
         {-8, 9, 10},
         4,
         {1, 1, 0},
         {0, 90, 0},
         {2, 2, 2}},
        {"geometric only", O, O, I, O, O, O, O, O, O, 0, {4, 5, 6}, {30, 0, 60}, {1, 3, 1}},
    };
    Manager manager;
    for (const ChainCase& c : cases) {
        Node* n = manager.create<Node>(c.what);
        n->lclTranslation = c.t, n->lclRotation = c.r, n->lclScaling = c.s;
        n->rotationOffset = c.roff, n->rotationPivot = c.rp, n->scalingOffset = c.soff, n->scalingPivot = c.sp;
        n->preRotation = c.pre, n->postRotation = c.post, n->rotationOrder = c.order;
        n->geometricTranslation = c.gt, n->geometricRotation = c.gr, n->geometricScaling = c.gs;
        // The right-hand factor acts on the point first, hence geometric last in the product.
        // These nodes have no parent, so the global transform is just the node's own chain, which
        // is all the reference models.
        const Matrix4 global = n->globalTransform() * n->geometricTransform();
        // The origin and the three unit points determine an affine map completely; the fifth point
        // mixes all axes as a cross-check.
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{-2, 3, 5}}) {
            const Vec3 got = global.transformPoint(p), want = reference(*n, p, true);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], 1e-12) << c.what;
        }
    }
}

TEST(FbxSceneTransform, GlobalTransformComposesWithTheParent) {
    Manager manager;
    Node* parent = manager.create<Node>("p");
    Node* child = manager.create<Node>("c");
    parent->addChild(child);
    parent->lclTranslation = {10, 0, 0};
    parent->lclScaling = {2, 2, 2};
    child->lclTranslation = {1, 0, 0};
    // The parent scales the child's offset before adding its own: 10 + 2 * 1 = 12. Ignoring the
    // parent's scaling would give 11.
    const Vec3 p = child->globalTransform().transformPoint({0, 0, 0});
    EXPECT_DOUBLE_EQ(p[0], 12.0);
}

TEST(FbxSceneTransform, DecompositionRecomposesRotationTimesScale) {
    // Includes Y angles of 90 and -90, where X and Z turns become interchangeable, and scales with
    // one or three negative factors.
    const struct {
        Vec3 t, r, s;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},         {{1, 2, 3}, {10, 20, 30}, {2, 3, 4}},
        {{-5, 0, 7}, {-170, 80, 45}, {0.1, 5, 2}}, {{0, 0, 0}, {0, 90, 0}, {1, 2, 3}},
        {{1, 1, 1}, {30, -90, 10}, {3, 3, 3}},     {{2, 0, 0}, {25, 35, -45}, {-1, 2, 3}},
        {{0, 4, 0}, {0, 0, 0}, {1, -1, 1}},        {{0, 0, 0}, {60, 10, 5}, {-2, -3, -4}},
    };
    for (const auto& c : cases) {
        const Matrix4 m = Matrix4::translation(c.t) * Matrix4::rotation(c.r) * Matrix4::scaling(c.s);
        const Decomposition d = decompose(m);
        EXPECT_TRUE(d.exact);
        // Compares matrices rather than the input angles and scales, because different triples can
        // describe the same matrix.
        const Matrix4 back =
            Matrix4::translation(d.translation) * Matrix4::rotation(d.rotation) * Matrix4::scaling(d.scaling);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(back.m[static_cast<std::size_t>(i)], m.m[static_cast<std::size_t>(i)], 1e-9) << i;
        // A mirroring matrix must yield a mirroring scale: (-1, 2, 3) has the product -6. Which
        // axis carries the sign is left open.
        EXPECT_EQ(d.scaling[0] * d.scaling[1] * d.scaling[2] < 0, m.determinant3() < 0);
    }
}

TEST(FbxSceneTransform, DecompositionReportsShear) {
    Matrix4 m;
    // Rotation times scale keeps the matrix columns perpendicular; this entry tilts the y column
    // towards x, so no such product can match it.
    m.at(0, 1) = 0.5; // x grows with y
    EXPECT_FALSE(decompose(m).exact);
}

TEST(FbxSceneTransform, ConversionsReachEveryNodesGlobalTransform) {
    Manager manager;
    Scene* scene = manager.create<Scene>("s");
    EXPECT_EQ(scene->globalSettings().systemUnit.scaleFactor, 1.0) << "a new scene is in centimetres";
    EXPECT_TRUE(scene->globalSettings().axisSystem == AxisSystem{});
    scene->globalSettings().axisSystem = AxisSystem{2, 1, 1, -1, 0, 1}; // Z up, front -Y
    Node* a = manager.create<Node>("a");
    Node* b = manager.create<Node>("b");
    scene->rootNode()->addChild(a);
    // Nesting b under a shows whether the conversion takes effect once along the chain: applied
    // again at b, it would shrink b's offset a second time.
    a->addChild(b);
    a->lclTranslation = {0, 0, 100};
    b->lclTranslation = {100, 0, 0};

    scene->convertUnit(SystemUnit::metre());
    scene->convertAxes(AxisSystem{});
    EXPECT_EQ(scene->globalSettings().systemUnit.scaleFactor, 100.0);
    EXPECT_TRUE(scene->globalSettings().axisSystem == AxisSystem{});
    const Vec3 pa = a->globalTransform().transformPoint({0, 0, 0});
    // The point is still given in the file's centimetres. Offsets and point add up to (100, 100,
    // 100), which is (1, 1, 1) in metres, and going from Z up to Y up maps (x, y, z) to (x, z,
    // -y), giving (1, 1, -1).
    const Vec3 pb = b->globalTransform().transformPoint({0, 100, 0}); // 1 m along the file's -front
    const Vec3 wantA{0, 1, 0}, wantB{1, 1, -1};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(pa[k], wantA[k], 1e-12) << k;
        EXPECT_NEAR(pb[k], wantB[k], 1e-12) << k;
    }
    // Converting again to the same system changes nothing.
    scene->convertAxes(AxisSystem{});
    scene->convertUnit(SystemUnit::metre());
    // A second division by 100 would leave 0.01 here.
    EXPECT_NEAR(a->globalTransform().transformPoint({0, 0, 0})[1], 1.0, 1e-12);
}
