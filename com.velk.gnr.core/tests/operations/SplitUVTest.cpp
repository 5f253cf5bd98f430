/*
 * Checks the split of textured walls along u. A Recorder sets the geometry and fits the scope when
 * it is built; its split() makes a flat tree of leaves and calls splitUV, with leaf sizes read
 * either as u lengths or, in unit space, as lengths on the surface. Operation sequence 0 runs once
 * per child and records its area, u range, scope size and numbering, which the tests compare with
 * cuts worked out by hand. Refused input must leave a warning, no children and the parent's
 * geometry as it was.
 */
#include "operations/uv/SplitUV.h"

#include "builtins/SplitNodeBuiltins.h"
#include "derivation/SRLEnvironment.h"
#include "gnrtest/FakeOperationContext.h"
#include "operations/OperationSupport.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Context = gnrtest::FakeOperationContext;
using NodePtr = std::shared_ptr<GC::SSplitNode>;
using List = std::vector<std::uint32_t>;
using Warnings = std::vector<std::wstring>;

NodePtr part(std::int32_t scale, double size) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), false, 0));
    node->opSeq = 0;
    return node;
}
// The root is only a container: its own size is 0, and the leaves below it, in list order, carry
// the sizes.
NodePtr parts(const std::vector<double>& sizes) {
    auto root =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::ABS, GC::SplitValue::constant(0), false, 1));
    for (double s : sizes)
        GC::addSplitNode(root, part(GC::ABS, s));
    return root;
}

// A wall quad from a to b (in x-z), 3 high, u from u0 to u1 and v 0 to 1 in set `set`.
Mesh wall(Vector3f a, Vector3f b, float u0, float u1, std::size_t set = 0) {
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(List{0, 1, 2, 3})};
    // Corners run along the bottom from a to b and back along the top. The UVs pushed below follow
    // the same order, so index k is the same corner in both lists.
    Mesh m("wall", {a, b, {b.x, 3, b.z}, {a.x, 3, a.z}}, faces);
    util::mesh::updateFaceNormals(m);
    m.uvSets[set] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
    m.faces[0].uvIndices[set] = {0, 1, 2, 3};
    return m;
}

GeometryPtr geometryOf(std::vector<Mesh> meshes) {
    std::vector<std::unique_ptr<Mesh>> owned;
    for (Mesh& m : meshes)
        owned.push_back(std::make_unique<Mesh>(m));
    return GeometryPtr(new Geometry("test", std::move(owned)));
}

// The area of the geometry as it fills the shape's scope.
double scopeArea(const Shape& s) {
    // Measured on a separate copy, so taking the area leaves the shape as it was. Tests call this
    // on the parent before and after a split.
    const GeometryPtr g = core::ops::scopeMetricCopy(s);
    double area = 0.0;
    for (std::size_t i = 0; i < g->getMeshCount(); ++i) {
        const Mesh& m = g->getMesh(i);
        for (const Mesh::Polygon& f : m.faces)
            area += util::computePolygonArea(m.vertices, f.indices, f.normal);
    }
    return area;
}

struct Child {
    double area;
    float uMin, uMax;
    Vector3f size;
    std::int32_t index, total;
};

// Operation sequence 0 records the child.
struct Recorder {
    Shape shape;
    Context context{shape};
    std::vector<Child> children;

    explicit Recorder(GeometryPtr g) {
        shape.setGeometry(std::move(g));
        shape.fitScopeToGeometry();
        context.opSeqs.push_back([this](Context& c) {
            const Shape& s = *c.topShape();
            // Filled in declaration order: area, two placeholders for the u range, size, index,
            // total. getUVRange then overwrites the placeholders with the range of component 0,
            // which is u.
            Child child{scopeArea(s), 0, 0, s.scopeSize, s.splitIndex, s.splitTotal};
            s.geometry->getUVRange(firstSet(s), 0, child.uMin, child.uMax);
            children.push_back(child);
            return 0.0;
        });
    }
    // Finds the set a child's coordinates are in, so the same recorder serves the test that splits
    // set 3. With no coordinates at all it falls back to set 0.
    static std::size_t firstSet(const Shape& s) {
        for (std::size_t set = 0; set < util::UV_SET_COUNT; ++set) {
            if (!s.geometry->getMesh(0).uvSets[set].empty())
                return set;
        }
        return 0;
    }
    // set is a double because the operation itself converts it to a set number, which the refusal
    // cases probe with 2.6 and NaN. The 0 passed to splitUV selects u.
    void split(double set, bool unitSpace, const std::vector<double>& leaves) {
        const NodePtr tree = parts(leaves);
        core::ops::splitUV(context, set, unitSpace, 0, *tree);
    }
};

// The L facade: u 0 to 1 over 10 units along x, then u 1 to 2 over 20 units along z.
GeometryPtr lFacade() {
    // One u unit is 10 long on the first wall and 20 on the second. Leaves of 10, 10, 10 in unit
    // space therefore cut at u = 1, then 1 + 10 / 20 = 1.5, then 2, each piece being 10 x 3 = 30
    // in area.
    return geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 1), wall({10, 0, 0}, {10, 0, 20}, 1, 2)});
}

TEST(SplitUV, TheExamples) {
    struct Case {
        const char* name;
        GeometryPtr geometry;
        bool unitSpace;
        std::vector<double> leaves;
        std::vector<float> cuts;   // the u borders of the children, from the first start
        std::vector<double> areas; // of the children, 3 high
    };
    // A wall 10 long with u from 0 to 2 has 5 units of length per u. In uvSpace a leaf of 1 is
    // thus 5 wide and 15 in area; in unit space a leaf of 4 ends at u = 4 / 5 = 0.8 with area 12.
    // The short leaves 2 and 3 end at u = 0.4 and 1.
    const Case cases[] = {
        {"uvSpace", geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 2)}), false, {1, 1}, {0, 1, 2}, {15, 15}},
        {"unitSpace", geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 2)}), true, {4, 6}, {0, 0.8f, 2}, {12, 18}},
        {"L facade", lFacade(), true, {10, 10, 10}, {0, 1, 1.5f, 2}, {30, 30, 30}},
        // Leaves short of the end: the rest belongs to no child.
        {"short", geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 2)}), true, {2, 3}, {0, 0.4f, 1}, {6, 9}},
    };
    for (const Case& c : cases) {
        Recorder r(c.geometry);
        const double parentArea = scopeArea(r.shape);
        r.split(0, c.unitSpace, c.leaves);
        EXPECT_TRUE(r.context.warnings.empty()) << c.name;
        ASSERT_EQ(r.children.size(), c.areas.size()) << c.name;
        double sum = 0.0;
        for (std::size_t i = 0; i < r.children.size(); ++i) {
            const Child& child = r.children[i];
            // cuts has one entry more than areas: child i lies between cuts[i] and cuts[i + 1].
            EXPECT_NEAR(child.area, c.areas[i], 1e-3) << c.name << " " << i;
            EXPECT_NEAR(child.uMin, c.cuts[i], 1e-5f) << c.name << " " << i;
            EXPECT_NEAR(child.uMax, c.cuts[i + 1], 1e-5f) << c.name << " " << i;
            EXPECT_EQ(child.index, static_cast<std::int32_t>(i));
            EXPECT_EQ(child.total, static_cast<std::int32_t>(c.areas.size()));
            sum += child.area;
        }
        // The children add up to the parent only when the last cut reaches the end of the wall at
        // u = 2; the short case stops at 1.
        if (c.cuts.back() == 2.0f) {
            EXPECT_NEAR(sum, parentArea, 1e-3) << c.name;
        }
        // The parent keeps its geometry.
        EXPECT_NEAR(scopeArea(r.shape), parentArea, 1e-9) << c.name;
    }
    // uvSpace children are 5 wide, unit-space ones 4 and 6.
    Recorder r(geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 2)}));
    r.split(0, true, {4, 6});
    ASSERT_EQ(r.children.size(), 2u);
    EXPECT_NEAR(r.children[0].size.x, 4.0f, 1e-4f);
    EXPECT_NEAR(r.children[1].size.x, 6.0f, 1e-4f);
}

TEST(SplitUV, TheTotalCountsOnlyPiecesWithGeometry) {
    // Two walls with a gap in u between them (0 to 1 and 2 to 3): the middle leaf cuts nothing.
    Recorder r(geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 1), wall({20, 0, 0}, {30, 0, 0}, 2, 3)}));
    // Leaf 2 becomes child 1: indices run over the pieces that exist, without a hole for the empty
    // leaf, while the u range still starts at 2.
    r.split(0, false, {1, 1, 1});
    ASSERT_EQ(r.children.size(), 2u);
    EXPECT_EQ(r.children[0].total, 2);
    EXPECT_EQ(r.children[1].index, 1);
    EXPECT_NEAR(r.children[1].uMin, 2.0f, 1e-5f);
}

TEST(SplitUV, RefusalsLeaveTheShapeWithoutChildren) {
    const std::wstring noCoordinates =
        L"splitUV operation did not find any uv coordinates, aborting execution of operation.";
    Mesh bare = wall({10, 0, 0}, {20, 0, 0}, 0, 1);
    // The face's indices are cleared along with the set, so no index refers to a coordinate that
    // is gone. The unused mesh below does the opposite and keeps the coordinates.
    bare.uvSets[0].clear();
    bare.faces[0].uvIndices[0].clear();
    Mesh edges = wall({0, 0, 0}, {10, 0, 0}, 0, 1);
    edges.edges.emplace_back(0, 1, Vector3f{0, 1, 0});
    Mesh points = wall({0, 0, 0}, {10, 0, 0}, 0, 1);
    points.points.emplace_back(0, Vector3f{0, 1, 0});
    Mesh unused = wall({0, 0, 0}, {10, 0, 0}, 0, 1);
    unused.faces[0].uvIndices[0].clear(); // coordinates stored, none in use
    Mesh flat = wall({0, 0, 0}, {10, 0, 0}, 0, 1);
    flat.uvSets[0] = {{0, 0}, {1, 0}, {1, 0}, {0, 0}}; // no texture area: nothing to unwarp
    struct Case {
        const char* name;
        std::vector<Mesh> meshes;
        double set;
        bool unitSpace;
        std::wstring warning;
    };
    const Mesh plain = wall({0, 0, 0}, {10, 0, 0}, 0, 1);
    // The set number is rounded, so 2.6 becomes 3 and is then a legal set that this mesh lacks.
    // NaN is reported as -2147483648, the smallest 32-bit integer. In the two-mesh case one mesh
    // without coordinates is enough to refuse the whole shape.
    const Case cases[] = {
        {"set 10", {plain}, 10, false, L"splitUV operation: illegal uv set 10,  aborting execution of operation."},
        {"set -1", {plain}, -1, false, L"splitUV operation: illegal uv set -1,  aborting execution of operation."},
        {"set NaN",
         {plain},
         std::numeric_limits<double>::quiet_NaN(),
         false,
         L"splitUV operation: illegal uv set -2147483648,  aborting execution of operation."},
        {"2.6 is set 3",
         {plain},
         2.6,
         false,
         L"splitUV operation: mesh 0 has no texture coords on uv set 3,  aborting execution of operation."},
        {"second mesh",
         {plain, bare},
         0,
         false,
         L"splitUV operation: mesh 1 has no texture coords on uv set 0,  aborting execution of operation."},
        {"edges", {edges}, 0, false, L"split operation on edges not supported yet, aborting execution of operation."},
        {"points",
         {points},
         0,
         false,
         L"split operation on vertices not supported yet, aborting execution of operation."},
        {"none in use", {unused}, 0, true, noCoordinates},
        {"no area in unit space", {flat}, 0, true, noCoordinates},
    };
    for (const Case& c : cases) {
        Recorder r(geometryOf(c.meshes));
        // Compared by address: a refused split must leave the very same geometry object in the
        // shape, not an equal copy.
        const Geometry* before = r.shape.geometry.get();
        r.split(c.set, c.unitSpace, {0.5, 0.5});
        EXPECT_EQ(r.context.warnings, Warnings{c.warning}) << c.name;
        EXPECT_TRUE(r.children.empty()) << c.name;
        EXPECT_EQ(r.shape.geometry.get(), before) << c.name;
    }
    // 2.6 reaches set 3 where the coordinates are.
    Recorder three(geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 1, 3)}));
    three.split(2.6, false, {0.5, 0.5});
    EXPECT_TRUE(three.context.warnings.empty());
    EXPECT_EQ(three.children.size(), 2u);
    // The flat set splits in uvSpace, where its u range is all it needs.
    Recorder flatUV(geometryOf({flat}));
    // Only the v coordinates collapse in this mesh; u still runs from 0 to 1.
    flatUV.split(0, false, {0.5, 0.5});
    EXPECT_TRUE(flatUV.context.warnings.empty());
}

TEST(SplitUV, WidthLimitAndTooSmallLeaves) {
    core::SRLEnvironment env;
    env.buildKeyTypeMap();
    env.intSettings[L"/srlenv/maxDerivationWidth"] = 2;
    // Declared before the Recorders that point to it, so the settings outlive them.
    const std::unique_ptr<const core::SRLSettings> settings = env.createDefaults();
    {
        Recorder r(geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 2)}));
        r.context.settingsPtr = settings.get();
        r.split(0, false, {0.5, 0.5, 1});
        EXPECT_EQ(r.context.warnings, (Warnings{L"Split results in more shapes (3) than maximum derivation width "
                                                L"(2), aborting operation!"}));
        EXPECT_TRUE(r.children.empty());
    }
    {
        Recorder r(geometryOf({wall({0, 0, 0}, {10, 0, 0}, 0, 2)}));
        // The tree keeps a leaf of exactly the float 1e-8; the UV split drops it.
        r.split(0, false, {1, static_cast<double>(1e-8f), 1 - static_cast<double>(1e-8f)});
        EXPECT_EQ(r.context.warnings, (Warnings{L"SplitUV: leaf 1 has size 0.000000, too small, ignored"}));
        // The third leaf is shorter by what the second asks for, so the leaves still add up to 2.
        // With the second dropped, the remaining children cover u from 0 to 1 and from 1 to 2.
        ASSERT_EQ(r.children.size(), 2u);
        EXPECT_NEAR(r.children[1].uMin, 1.0f, 1e-5f);
        EXPECT_NEAR(r.children[1].uMax, 2.0f, 1e-5f);
    }
}

} // namespace
