/*
 * Checks the split of a solid or a flat face into slices along a scope axis. Each test places
 * geometry in a Recorder under a scope size of its choice, builds a split tree and calls splitXYZ;
 * operation sequence 0 records each child as it runs, and sequence 1 returns the attribute w for
 * leaves whose size is computed. Geometry is compared in object coordinates, so piece and scope
 * are tested together. Further tests cover refusals, the width limit, the random numbers drawn
 * from the parent, local edits, and the tracker and stack after an exception.
 */
#include "operations/split/SplitXYZ.h"

#include "builtins/SplitNodeBuiltins.h"
#include "derivation/SRLEnvironment.h"
#include "gnrtest/FakeOperationContext.h"
#include "localedits/SRTracker.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;
using Context = gnrtest::FakeOperationContext;
using NodePtr = std::shared_ptr<GC::SSplitNode>;
using List = std::vector<std::uint32_t>;

// --- split trees: parts run operation sequence 0 unless told otherwise ---

NodePtr part(std::int32_t scale, double size, std::int32_t opSeq = 0) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), false, 0));
    node->opSeq = opSeq;
    return node;
}
// The leaf's size is the return value of sequence valueOpSeq rather than a constant. opSeq is, as
// in part(), what the finished child runs, so the two numbers usually differ.
NodePtr computedPart(std::int32_t scale, std::int32_t valueOpSeq, std::int32_t opSeq) {
    auto node = std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(scale, GC::SplitValue::fromOpSeq(valueOpSeq), false, 0));
    node->opSeq = opSeq;
    return node;
}
// With repeat set, the children are laid out again and again to fill the group's own size. A root
// made by parts() has size 0 and no repeat and only holds its leaves.
NodePtr group(std::int32_t scale, double size, bool repeat, std::vector<NodePtr> children) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), repeat, 1));
    for (auto& child : children)
        GC::addSplitNode(node, std::move(child));
    return node;
}
NodePtr parts(const std::vector<double>& sizes) {
    std::vector<NodePtr> children;
    for (double s : sizes)
        children.push_back(part(GC::ABS, s));
    return group(GC::ABS, 0, false, std::move(children));
}

// --- geometry ---

Mesh meshOf(const std::vector<Vector3f>& v, const std::vector<List>& faces) {
    std::vector<Mesh::Polygon> polygons;
    for (const List& f : faces)
        polygons.emplace_back(f);
    Mesh m("m", v, polygons);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The box [o, o + s] with outward faces over shared vertices.
Mesh box(const Vector3f& s, const Vector3f& o = {0, 0, 0}) {
    // Vertices 0 to 3 go round the z0 side and 4 to 7 round the z1 side in the same order, so
    // vertex k + 4 lies behind vertex k. That makes the face lists below easy to check for outward
    // winding.
    const float x0 = o.x, y0 = o.y, z0 = o.z, x1 = o.x + s.x, y1 = o.y + s.y, z1 = o.z + s.z;
    return meshOf({{x0, y0, z0},
                   {x1, y0, z0},
                   {x1, y1, z0},
                   {x0, y1, z0},
                   {x0, y0, z1},
                   {x1, y0, z1},
                   {x1, y1, z1},
                   {x0, y1, z1}},
                  {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {5, 1, 2, 6}, {0, 4, 7, 3}});
}

// Texture coordinates in set 0: u = x / 10, v = y / 3 at every corner.
Mesh withUVs(Mesh m) {
    // One coordinate per vertex, so the vertex indices double as UV indices. The slice table
    // expects a box with UVs to be cut, whereas the same box without them takes the prism
    // shortcut.
    for (const Vector3f& p : m.vertices)
        m.uvSets[0].push_back(util::Vector2f{p.x / 10.0f, p.y / 3.0f});
    for (Mesh::Polygon& f : m.faces)
        f.uvIndices[0] = f.indices;
    return m;
}

// The prism over the triangle (0, 0), (10, 0), (0, 3) in x-y, 10 deep along z.
Mesh wedge() {
    // The height at x is 3 (1 - x / 10): 2.4 at x = 2 and 1.5 at x = 5, the heights expected of
    // the second and third slices when the scope is fitted. The volume is 10 x 3 / 2 x 10 = 150.
    return meshOf({{0, 0, 0}, {10, 0, 0}, {0, 3, 0}, {0, 0, 10}, {10, 0, 10}, {0, 3, 10}},
                  {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
}

// The rectangle 10 x 3 in the plane z = 0.
Mesh facade() {
    return meshOf({{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {0, 3, 0}}, {{0, 1, 2, 3}});
}

GeometryPtr geometryOf(std::vector<Mesh> meshes) {
    std::vector<std::unique_ptr<Mesh>> owned;
    for (Mesh& m : meshes)
        owned.push_back(std::make_unique<Mesh>(m));
    return GeometryPtr(new Geometry("test", std::move(owned)));
}

// The geometry's transform into object coordinates, in float.
util::Matrixf toObject(const Shape& s) {
    util::Matrixd m = util::Matrixd::identity();
    s.getGeometryTrafo(m);
    util::Matrixf f;
    for (std::size_t i = 0; i < 16; ++i)
        f.m[i] = static_cast<float>(m.m[i]);
    return f;
}

// Minimum and maximum corner of the geometry in object coordinates.
std::array<float, 6> objectBox(const Shape& s) {
    // Every vertex goes through the child's transform first, so the box tells where the geometry
    // lands and not how it is stored. The inverted starting values let the first vertex set both
    // ends.
    const util::Matrixf m = toObject(s);
    std::array<float, 6> b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        for (const Vector3f& v : s.geometry->getMesh(i).vertices) {
            Vector3f p;
            util::Matrixf::transformPoint(m, v, p);
            const float c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                b[a] = std::min(b[a], c[a]);
                b[3 + a] = std::max(b[3 + a], c[a]);
            }
        }
    }
    return b;
}

// The enclosed volume in object coordinates (fan triangles), as a magnitude.
double objectVolume(const Shape& s) {
    // Each triangle adds the signed volume of the tetrahedron it forms with the origin. The sum is
    // the enclosed volume only for a closed surface, so adding up the children also shows that cut
    // pieces are closed at the cuts. A mirrored scope turns the sign round, hence the magnitude.
    const util::Matrixf m = toObject(s);
    double sum = 0.0;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        const Mesh& mesh = s.geometry->getMesh(i);
        for (const Mesh::Polygon& f : mesh.faces) {
            std::vector<Vector3f> p;
            for (std::uint32_t k : f.indices) {
                Vector3f q;
                util::Matrixf::transformPoint(m, mesh.vertices[k], q);
                p.push_back(q);
            }
            // A face with n corners gives n - 2 triangles around corner 0. Testing k + 1 against
            // the size, and not subtracting from it, keeps an empty face from wrapping round.
            for (std::size_t k = 1; k + 1 < p.size(); ++k)
                sum += double(Vector3f::dot(p[0], util::cross(p[k], p[k + 1]))) / 6.0;
        }
    }
    return std::fabs(sum);
}

// What a child looked like when its sequence ran.
struct Child {
    Vector3f size;
    Vector3f translation;
    // Kept for comparing addresses with the parent's geometry; it is not followed after the
    // child's sequence has ended.
    const Geometry* geometry = nullptr;
    std::array<float, 6> box{};
    double volume = 0.0;
    std::int32_t index = -1;
    std::int32_t total = -1;
    std::uint32_t seed = 0;
    double w = 0.0; // the attribute "w" (1 unless edited)
};

// Operation sequence 0 records the top shape (the child); 1 is the value sequence "w".
struct Recorder {
    Shape shape;
    Context context{shape};
    std::vector<Child> children;

    // The order of the two registrations fixes the numbers: the recorder is 0, the value sequence
    // 1. A test that registers another one gets 2.
    Recorder() {
        context.opSeqs.push_back([this](Context& c) {
            const Shape& s = *c.topShape();
            // Filled in the declaration order of Child, so a new field has to be added at the same
            // place in both.
            Child child{s.scopeSize,  s.scopeTranslation, s.geometry.get(), objectBox(s),           objectVolume(s),
                        s.splitIndex, s.splitTotal,       s.random.seed,    c.floatOf(s, L"w", 1.0)};
            children.push_back(child);
            return 0.0;
        });
        context.opSeqs.push_back([](Context& c) { return c.floatOf(*c.topShape(), L"w", 1.0); });
    }
    // Unlike a fit to the geometry, this sets the scope size as given. The tests need that for
    // negative sizes, for a scope with depth around a flat face, and for a null geometry.
    void place(GeometryPtr g, const Vector3f& size) {
        shape.setGeometry(std::move(g));
        shape.scopeSize = size;
    }
};

float component(const Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

struct Expected {
    float start; // translation along the axis
    Vector3f size;
};

TEST(SplitXYZTest, SlicesOfTheBox) {
    Mesh shortBox = box({10, 3, 10});
    // sharesGeometry separates the two ways to a slice. On the shortcut the children keep the
    // parent's geometry object and differ only in scope; otherwise each gets a piece of its own.
    struct Case {
        const char* name;
        std::vector<Mesh> meshes;
        Vector3f scope;
        bool adjust;
        std::vector<double> leaves;
        bool sharesGeometry; // the prism shortcut
        std::vector<Expected> children;
        double volume; // summed over the children
        float lastEnd; // where the last child's geometry ends along x (object coordinates)
    };
    const Vector3f S{10, 3, 10};
    // The cross-section is 3 x 10 = 30, so volumes follow from lengths. Leaves that end at 9.99
    // leave a gap too wide to close, giving 299.7. A gap of 0.0005 goes to the last child when the
    // geometry is cut, but the shortcut keeps the leaf sizes, giving 9.9995 x 30 = 299.985. The
    // two boxes with a gap hold 60 + 150 = 210.
    const std::vector<Case> cases = {
        {"box: prism shortcut",
         {box(S)},
         S,
         true,
         {2, 3, 5},
         true,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {5, 3, 10}}},
         300,
         10},
        {"box with UVs, adjust: cut",
         {withUVs(box(S))},
         S,
         true,
         {2, 3, 5},
         false,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {5, 3, 10}}},
         300,
         10},
        {"box with UVs, noAdjust: cut",
         {withUVs(box(S))},
         S,
         false,
         {2, 3, 5},
         false,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {5, 3, 10}}},
         300,
         10},
        {"wedge, adjust: scopes fit the pieces",
         {wedge()},
         S,
         true,
         {2, 3, 5},
         false,
         {{0, {2, 3, 10}}, {2, {3, 2.4f, 10}}, {5, {5, 1.5f, 10}}},
         150,
         10},
        {"wedge, noAdjust: scopes keep the slices",
         {wedge()},
         S,
         false,
         {2, 3, 5},
         false,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {5, 3, 10}}},
         150,
         10},
        {"leaves short by 0.01: the rest is dropped",
         {withUVs(box(S))},
         S,
         true,
         {2, 3, 4.99},
         false,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {4.99f, 3, 10}}},
         299.7,
         9.99f},
        {"leaves short by 0.0005: the last takes the rest",
         {withUVs(box(S))},
         S,
         true,
         {2, 3, 4.9995},
         false,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {5, 3, 10}}},
         300,
         10},
        {"same without adjust",
         {withUVs(box(S))},
         S,
         false,
         {2, 3, 4.9995},
         false,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {5, 3, 10}}},
         300,
         10},
        {"prism, leaves short by 0.0005: sizes are the leaves",
         {box(S)},
         S,
         true,
         {2, 3, 4.9995},
         true,
         {{0, {2, 3, 10}}, {2, {3, 3, 10}}, {5, {4.9995f, 3, 10}}},
         299.985,
         9.9995f},
        {"flat facade: no depth on the shortcut",
         {facade()},
         {10, 3, 0.5f},
         true,
         {2, 3, 5},
         true,
         {{0, {2, 3, 0}}, {2, {3, 3, 0}}, {5, {5, 3, 0}}},
         0,
         10},
        {"negative size: towards it, cut",
         {box(S)},
         {-10, 3, 10},
         true,
         {2, 3, 5},
         false,
         {{-0.0f, {-2, 3, 10}}, {-2, {-3, 3, 10}}, {-5, {-5, 3, 10}}},
         300,
         -10},
        {"negative size without adjust",
         {box(S)},
         {-10, 3, 10},
         false,
         {2, 3, 5},
         false,
         {{-0.0f, {-2, 3, 10}}, {-2, {-3, 3, 10}}, {-5, {-5, 3, 10}}},
         300,
         -10},
        {"a slice missing the geometry: no child, no gap",
         {box({2, 3, 10}), box({5, 3, 10}, {5, 0, 0})},
         S,
         true,
         {2, 3, 5},
         false,
         {{0, {2, 3, 10}}, {5, {5, 3, 10}}},
         210,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.place(geometryOf(c.meshes), c.scope);
        // The pointer and the translation are saved before the split, to show afterwards that the
        // parent was neither replaced nor moved.
        const Geometry* parentGeometry = r.shape.geometry.get();
        const Vector3f parentTranslation = r.shape.scopeTranslation;
        const NodePtr tree = parts(c.leaves);
        core::ops::splitXYZ(r.context, 0, c.adjust, *tree);

        EXPECT_TRUE(r.context.warnings.empty());
        ASSERT_EQ(r.children.size(), c.children.size());
        double volume = 0.0;
        for (std::size_t i = 0; i < c.children.size(); ++i) {
            SCOPED_TRACE("child " + std::to_string(i));
            const Child& got = r.children[i];
            const Expected& want = c.children[i];
            // The scope is neither rotated nor moved in this test, so the slice's start along x is
            // the child's translation itself.
            EXPECT_NEAR(got.translation.x, want.start, 1e-5f);
            EXPECT_EQ(got.translation.y, 0.0f);
            EXPECT_EQ(got.translation.z, 0.0f);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(component(got.size, a), component(want.size, a), 1e-4f) << "axis " << a;
            EXPECT_EQ(got.geometry == parentGeometry, c.sharesGeometry);
            EXPECT_EQ(got.index, static_cast<std::int32_t>(i));
            // The total is the number of children made. In the case with a missed slice that is 2,
            // although the tree has three leaves.
            EXPECT_EQ(got.total, static_cast<std::int32_t>(c.children.size()));
            volume += got.volume;
        }
        // The geometry lands where the slices are: from the scope origin to the last end.
        const float first = std::min(r.children.front().box[0], r.children.front().box[3]);
        // Under a negative scope the slices run towards -x, so the last one ends at its minimum
        // and the first one starts at its maximum, which is 0.
        const float last = c.lastEnd < 0 ? r.children.back().box[0] : r.children.back().box[3];
        EXPECT_NEAR(c.lastEnd < 0 ? r.children.front().box[3] : first, 0.0f, 1e-4f);
        EXPECT_NEAR(last, c.lastEnd, 1e-4f);
        EXPECT_NEAR(volume, c.volume, 1e-3);
        // The parent is untouched.
        EXPECT_EQ(r.shape.geometry.get(), parentGeometry);
        EXPECT_EQ(r.shape.scopeTranslation.x, parentTranslation.x);
        EXPECT_EQ(r.context.stack.size(), 1u);
    }
}

TEST(SplitXYZTest, NoAdjustPlacesThePieceInsideTheSlice) {
    Recorder r;
    r.place(geometryOf({wedge()}), {10, 3, 10});
    const NodePtr tree = parts({2, 3, 5});
    // With adjust off the third scope stays 3 high while the piece reaches only 1.5. If the piece
    // were stretched to fill its scope, the maximum y below would be 3.
    core::ops::splitXYZ(r.context, 0, false, *tree);
    ASSERT_EQ(r.children.size(), 3u);
    // The last piece spans y 0 to 1.5 of a slice 3 high.
    EXPECT_NEAR(r.children[2].box[4], 1.5f, 1e-5f);
    EXPECT_NEAR(r.children[2].box[0], 5.0f, 1e-5f);
    EXPECT_NEAR(r.children[2].box[3], 10.0f, 1e-5f);
}

TEST(SplitXYZTest, SlicesMoveAlongTheRotatedScopeAxis) {
    for (const bool withTextures : {false, true}) {
        SCOPED_TRACE(withTextures ? "cut" : "prism");
        Recorder r;
        // The two geometries send the same split down both paths, the cut and the prism shortcut,
        // and the expected places are the same for each.
        r.place(geometryOf({withTextures ? withUVs(box({10, 3, 10})) : box({10, 3, 10})}), {10, 3, 10});
        r.shape.scopeRotation = Vector3f{0, 90, 0}; // scope x runs along -z
        r.shape.scopeTranslation = Vector3f{1, 2, 3};
        const NodePtr tree = parts({2, 3, 5});
        core::ops::splitXYZ(r.context, 0, true, *tree);
        ASSERT_EQ(r.children.size(), 3u);
        const float starts[3] = {0, 2, 5};
        // Scope x runs along -z, so the starts 0, 2 and 5 are subtracted from the parent's z: 3, 1
        // and -2. x and y stay at the parent's values.
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(r.children[i].translation.x, 1.0f, 1e-5f);
            EXPECT_NEAR(r.children[i].translation.y, 2.0f, 1e-5f);
            EXPECT_NEAR(r.children[i].translation.z, 3.0f - starts[i], 1e-5f);
            EXPECT_NEAR(r.children[i].box[5], 3.0f - starts[i], 1e-4f); // the slice's near end in z
        }
    }
}

TEST(SplitXYZTest, ATooSmallLeafIsReportedAndSkipped) {
    Recorder r;
    r.place(geometryOf({box({10, 3, 10})}), {10, 3, 10});
    // The leaves add up to 10, but the second is below the size limit. The next slice starts where
    // the last kept one ended, at 2 and not at 2.0005, and the numbering runs over the kept slices
    // only.
    const NodePtr tree = parts({2, 0.0005, 3, 4.9995});
    core::ops::splitXYZ(r.context, 0, true, *tree);
    EXPECT_EQ(r.context.warnings,
              (std::vector<std::wstring>{L"SplitXYZ: leaf 1 has size 0.000500, too small, ignored"}));
    ASSERT_EQ(r.children.size(), 3u);
    EXPECT_EQ(r.children[1].translation.x, 2.0f); // where the kept slice before it ended
    EXPECT_EQ(r.children[2].translation.x, 5.0f);
    EXPECT_EQ(r.children[2].index, 2);
    EXPECT_EQ(r.children[2].total, 3);
}

TEST(SplitXYZTest, GeometriesThatCannotBeSplit) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    struct Case {
        const char* name;
        GeometryPtr geometry;
        std::vector<std::wstring> warnings;
    };
    // Edges and points are refused with a warning each; a mesh without content, a geometry without
    // meshes and a missing geometry end the operation without one.
    const std::vector<Case> cases = {
        {"line",
         GeometryPtr(new Geometry(
             "line", std::make_unique<Mesh>("l", v, std::vector<Mesh::Polygon>{Mesh::Polygon(0, 1, {0, 0, 1})},
                                            std::vector<Mesh::Polygon>{}, util::Material()))),
         {L"split operation on edges not supported yet, aborting execution of operation."}},
        {"points",
         GeometryPtr(
             new Geometry("points", std::make_unique<Mesh>("p", v, std::vector<Mesh::Polygon>{},
                                                           std::vector<Mesh::Polygon>{Mesh::Polygon(0, {0, 1, 0})},
                                                           util::Material()))),
         {L"split operation on vertices not supported yet, aborting execution of operation."}},
        {"empty mesh", GeometryPtr(new Geometry("empty", std::make_unique<Mesh>("e"))), {}},
        {"no mesh", GeometryPtr(new Geometry("none", std::vector<std::unique_ptr<Mesh>>{})), {}},
        {"no geometry", GeometryPtr(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.place(c.geometry, {10, 3, 10});
        const NodePtr tree = parts({2, 3, 5});
        core::ops::splitXYZ(r.context, 0, true, *tree);
        EXPECT_EQ(r.context.warnings, c.warnings);
        EXPECT_TRUE(r.children.empty());
        EXPECT_EQ(r.shape.random.state, core::ShapeRandom::DEFAULT_SEED); // nothing drawn
    }
}

TEST(SplitXYZTest, EachChildDrawsOneNumberOfTheParentDroppedOnesIncluded) {
    // From seed 1234, state = (4096 state + 150889) mod 714025 gives 207178, 490277, 487181; each
    // child's seed is (state + 188179) mod 714025.
    const std::uint32_t seeds[3] = {395357u, 678456u, 675360u};
    // The parent's state after three draws. It is the same in both blocks below, although the
    // second makes only two children.
    const std::uint32_t s2 = 487181u;
    {
        Recorder r;
        r.place(geometryOf({box({10, 3, 10})}), {10, 3, 10});
        const NodePtr tree = parts({2, 3, 5});
        core::ops::splitXYZ(r.context, 0, true, *tree);
        // Worked for the first child: 4096 x 1234 + 150889 = 5205353, less 7 x 714025 leaves
        // 207178, and adding 188179 gives the seed 395357.
        ASSERT_EQ(r.children.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(r.children[i].seed, seeds[i]) << i;
        EXPECT_EQ(r.shape.random.state, s2);
    }
    {
        // The middle slice misses the geometry: its child is not made but still draws.
        Recorder r;
        r.place(geometryOf({box({2, 3, 10}), box({5, 3, 10}, {5, 0, 0})}), {10, 3, 10});
        const NodePtr tree = parts({2, 3, 5});
        core::ops::splitXYZ(r.context, 0, true, *tree);
        ASSERT_EQ(r.children.size(), 2u);
        EXPECT_EQ(r.children[0].seed, seeds[0]);
        // The second child has the third seed, because the slice between them used up the second.
        // A slice's random numbers thus don't depend on whether its neighbours meet any geometry.
        EXPECT_EQ(r.children[1].seed, seeds[2]);
        EXPECT_EQ(r.shape.random.state, s2);
    }
}

TEST(SplitXYZTest, TheWidthLimitIsCheckedBeforeTheLeavesAreBuilt) {
    // tree is a function, so a case's nodes are built only when its turn comes in the loop. space
    // is the scope's length along x, which determines how often a repeat fits.
    struct Case {
        const char* name;
        std::function<NodePtr()> tree;
        double space;
        const wchar_t* warning;
    };
    // The counts follow from length over part size: 1000 / 1e-6 is a billion and 10000 / 1e-6 ten
    // billion, more than the 2147483647 of a 32-bit int. The number has to be worked out without
    // making the leaves, which would take far too much memory and time, and the message must still
    // show it in full.
    const std::vector<Case> cases = {
        {"100001 parts", [] { return parts(std::vector<double>(100001, 1e-4)); }, 10.0001,
         L"Split results in more shapes (100001) than maximum derivation width (100000), aborting operation!"},
        {"a billion repetitions",
         [] { return group(GC::ABS, 0, false, {group(GC::RATIO, 1, true, {part(GC::ABS, 1e-6)})}); }, 1000,
         L"Split results in more shapes (1000000000) than maximum derivation width (100000), aborting operation!"},
        {"ten billion: beyond the int range",
         [] {
             return group(GC::ABS, 0, false,
                          {group(GC::RATIO, 1, true, {group(GC::ABS, 1, true, {part(GC::ABS, 1e-6)})})});
         },
         10000,
         L"Split results in more shapes (10000000000) than maximum derivation width (100000), aborting operation!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.context.withTracker();
        r.place(geometryOf({box({10, 3, 10})}), {static_cast<float>(c.space), 3, 10});
        const NodePtr tree = c.tree();
        core::ops::splitXYZ(r.context, 0, true, *tree);
        EXPECT_EQ(r.context.warnings, (std::vector<std::wstring>{c.warning}));
        EXPECT_TRUE(r.children.empty());
        // An aborted split leaves the tracker at the node it started from.
        EXPECT_EQ(r.context.trackerPtr->current, r.context.trackerPtr->root.get());
    }
    // A lower limit from the settings.
    core::SRLEnvironment env;
    env.buildKeyTypeMap();
    env.intSettings[L"/srlenv/maxDerivationWidth"] = 2;
    // The settings object is owned here and must live as long as the context that points to it.
    const std::unique_ptr<const core::SRLSettings> settings = env.createDefaults();
    Recorder r;
    r.context.settingsPtr = settings.get();
    r.place(geometryOf({box({10, 3, 10})}), {10, 3, 10});
    const NodePtr tree = parts({2, 3, 5});
    core::ops::splitXYZ(r.context, 0, true, *tree);
    EXPECT_EQ(r.context.warnings, (std::vector<std::wstring>{L"Split results in more shapes (3) than maximum "
                                                             L"derivation width (2), aborting operation!"}));
    EXPECT_TRUE(r.children.empty());
}

TEST(SplitXYZTest, ALocalEditOfTheSecondRepetitionReachesThatChildOnly) {
    Recorder r;
    // Repetition 2 of the repeat's one part: flat index 1 below the repeat node.
    r.context.addFloatEdit(L"/shapeTree/localEdits/0;(0;0;0;1);w", 3.0);
    // The edit's path names a node in the tracker's tree, so the tracker has to exist when the
    // split runs. The reference is kept to check the current node at the end.
    core::SRTracker& tracker = r.context.withTracker();
    r.place(geometryOf({box({10, 3, 10})}), {10, 3, 10});
    // Parts as wide as "w", children recording themselves.
    const NodePtr tree = group(GC::ABS, 0, false, {group(GC::RATIO, 1, true, {computedPart(GC::ABS, 1, 0)})});
    core::ops::splitXYZ(r.context, 0, true, *tree);
    // The edited part is 3 wide and the others 1, so 10 is filled by 3 + 7 x 1, which makes 8
    // children instead of 10. The third starts at 1 + 3 = 4.
    ASSERT_EQ(r.children.size(), 8u);
    for (std::size_t i = 0; i < r.children.size(); ++i) {
        SCOPED_TRACE(i);
        // The edit has to reach both uses of w: sequence 1, which sizes the leaf, and sequence 0,
        // which reads it again on the finished child.
        EXPECT_EQ(r.children[i].w, i == 1 ? 3.0 : 1.0);
        EXPECT_NEAR(r.children[i].size.x, i == 1 ? 3.0f : 1.0f, 1e-5f);
        EXPECT_EQ(r.children[i].index, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(r.children[2].translation.x, 4.0f);
    EXPECT_EQ(r.context.warnings, std::vector<std::wstring>{});
    EXPECT_EQ(tracker.current, tracker.root.get());
    EXPECT_EQ(r.context.stack.size(), 1u);
    // Read on the parent after the split, w is still its default: the edit of the one child hasn't
    // spread upwards.
    EXPECT_EQ(r.context.floatOf(r.shape, L"w", 1.0), 1.0);
}

TEST(SplitXYZTest, AnExceptionInAChildRestoresTheTrackerNode) {
    Recorder r;
    core::SRTracker& tracker = r.context.withTracker();
    r.place(geometryOf({box({10, 3, 10})}), {10, 3, 10});
    // The Recorder already holds sequences 0 and 1, so this one is number 2, the one the second
    // leaf runs.
    r.context.opSeqs.push_back([](Context&) -> double { throw std::runtime_error("boom"); });
    const NodePtr tree = group(GC::ABS, 0, false, {part(GC::ABS, 5, 0), part(GC::ABS, 5, 2)});
    EXPECT_THROW(core::ops::splitXYZ(r.context, 0, true, *tree), std::runtime_error);
    // The first child finished before the second threw, so exactly one is recorded. Tracker node
    // and shape stack must both be put back while the exception passes through, or later
    // operations would run under the wrong node or shape.
    EXPECT_EQ(r.children.size(), 1u);
    EXPECT_EQ(tracker.current, tracker.root.get());
    EXPECT_EQ(r.context.stack.size(), 1u);
}

} // namespace
