// The footprint operation against the fake context: projections, merges, holes and refusals.

#include "PolygonBooleanSeam.h"
#include "RoofTestSupport.h"

#include "operations/polygon/Footprint.h"

#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"
#include "util/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using core::Shape;
using gnrtest::FakeOperationContext;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using roofstest::reversedRectangle;
using roofstest::SEP;
using util::Mesh;
using util::Vector3f;
using Rings = std::vector<std::vector<Vector3f>>;

// The closed box [0, 2] x [0, 3] x [0, 4], faces wound outward.
Rings box() {
    // Corners 0 to 3 lie at y = 0 and corners 4 to 7 lie 3 above them in the same order.
    const Vector3f p[8] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 4}, {0, 0, 4}, {0, 3, 0}, {2, 3, 0}, {2, 3, 4}, {0, 3, 4}};
    // Bottom first, then top, then the four sides. The top runs 4, 7, 6, 5, against the bottom's
    // order, so that both point away from the box.
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    Rings rings;
    for (const auto& f : faces)
        rings.push_back({p[f[0]], p[f[1]], p[f[2]], p[f[3]]});
    return rings;
}

// Filled by position in the case table, so {1, 1, 4, 96} means one outer face, one hole, four
// corners, area 96. Changing the field order would change the meaning of the rows.
struct Outline {
    std::size_t outer = 0;   // outer faces
    std::size_t holes = 0;   // hole faces
    std::size_t corners = 0; // corners of the first outer face
    double area = 0;
};

// Reduces a result mesh to the few numbers the cases compare, so that they don't depend on vertex
// order or on which corner a ring starts at.
Outline outlineOf(const Mesh& mesh) {
    Outline o;
    const Mesh::HoleMap holes(mesh.holes);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        // getOuter gives the face around a hole, or a negative value for a face that is not a
        // hole.
        if (holes.getOuter(static_cast<std::uint32_t>(f)) >= 0) {
            ++o.holes;
            continue;
        }
        // The count is tested before it is raised, so the corners come from the first outer face
        // and later ones leave them alone.
        if (o.outer++ == 0)
            o.corners = mesh.faces[f].indices.size();
    }
    o.area = mesh.getArea();
    return o;
}

} // namespace

TEST(Footprint, ProjectedUnionsOfTheCases) {
    struct Case {
        const char* name;
        Rings rings;
        // Face indices in groups: the outer face, its holes, then SEP. {0, 1, SEP} makes face 1 a
        // hole of face 0.
        std::vector<std::uint32_t> holes;
        Outline expected;
    };
    // Both roof slopes use these ridge points. Seen from above, the ridge is a line inside the 10
    // x 6 rectangle and has to vanish from the outline.
    const Vector3f ridgeA{0, 2, 3}, ridgeB{10, 2, 3};
    // Areas are those of the projection: the box gives 2 * 4 = 8 once, though top and bottom both
    // cover it, and the ring 100 - 4 = 96. The two rectangles of area 2 and 1 form an L with six
    // corners, because (0, 1) lies on a straight side and is dropped. The upright hole projects to
    // a line and cuts nothing out, so that face keeps its full 100.
    const std::vector<Case> cases = {
        {"box: sides vanish, top and bottom coincide", box(), {}, {1, 0, 4, 8}},
        {"gable roof merged at the ridge",
         {{{0, 0, 0}, ridgeA, ridgeB, {10, 0, 0}}, {ridgeA, {0, 0, 6}, {10, 0, 6}, ridgeB}},
         {},
         {1, 0, 4, 60}},
        {"two rectangles sharing an edge", {rectangle(0, 0, 2, 1), rectangle(0, 1, 1, 2)}, {}, {1, 0, 6, 3}},
        {"a ring keeps its hole", {rectangle(0, 0, 10, 10), reversedRectangle(4, 4, 6, 6)}, {0, 1, SEP}, {1, 1, 4, 96}},
        {"a vertical hole gives none",
         {rectangle(0, 0, 10, 10), {{4, 0, 5}, {6, 0, 5}, {6, 1, 5}, {4, 1, 5}}},
         {0, 1, SEP},
         {1, 0, 4, 100}},
        {"a downward face unites without merging",
         {rectangle(0, 0, 2, 1), reversedRectangle(0, 1, 1, 2)},
         {},
         {1, 0, 6, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(lotMesh(c.rings, c.holes));
        FakeOperationContext context(*shape);
        core::ops::footprint(context);
        EXPECT_TRUE(context.errors.empty());
        EXPECT_TRUE(context.warnings.empty());
        ASSERT_EQ(shape->geometry->getName(), "footprint");
        ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
        const Mesh& mesh = shape->geometry->getMesh(0);
        const Outline o = outlineOf(mesh);
        EXPECT_EQ(o.outer, c.expected.outer);
        EXPECT_EQ(o.holes, c.expected.holes);
        EXPECT_EQ(o.corners, c.expected.corners);
        EXPECT_NEAR(o.area, c.expected.area, 1e-3);
        EXPECT_EQ(mesh.name, "lot");
        // The result has new corners, so no vertex normals, texture coordinates or material are
        // expected on it.
        EXPECT_TRUE(mesh.normals.empty());
        for (const auto& set : mesh.uvSets)
            EXPECT_TRUE(set.empty());
        EXPECT_TRUE(mesh.material == util::Material());
        const Mesh::HoleMap holeMap(mesh.holes);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            // Hole rings run against their outer ring, so their normals point down while outer
            // faces point up.
            const float expectedY = holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0 ? -1.0f : 1.0f;
            EXPECT_NEAR(mesh.faces[f].normal.y, expectedY, 1e-6f);
        }
        // The outline is flat in the scope, so the refitted scope has no height.
        EXPECT_FLOAT_EQ(shape->scopeSize.y, 0.0f);
    }
}

TEST(Footprint, BoxSizesTheScopeAndFootprintOfAFootprintKeepsTheOutline) {
    auto shape = lotShape(lotMesh(box()));
    FakeOperationContext context(*shape);
    core::ops::footprint(context);
    EXPECT_FLOAT_EQ(shape->scopeSize.x, 2.0f);
    EXPECT_FLOAT_EQ(shape->scopeSize.y, 0.0f);
    EXPECT_FLOAT_EQ(shape->scopeSize.z, 4.0f);
    // Holding the pointer keeps the first result alive, so its address can't be reused and the
    // comparison below proves that a new geometry was installed.
    const util::GeometryPtr first = shape->geometry;
    core::ops::footprint(context);
    EXPECT_TRUE(context.errors.empty());
    EXPECT_NE(shape->geometry.get(), first.get());
    const Outline again = outlineOf(shape->geometry->getMesh(0));
    EXPECT_EQ(again.corners, 4u);
    EXPECT_NEAR(again.area, 8.0, 1e-4);
    EXPECT_FLOAT_EQ(shape->scopeSize.x, 2.0f);
    EXPECT_FLOAT_EQ(shape->scopeSize.z, 4.0f);
}

TEST(Footprint, ProjectsAlongTheScopesOwnYAxis) {
    // The box tilted together with its scope: its footprint stays the bottom rectangle.
    auto shape = lotShape(lotMesh(box()));
    // The mesh is in scope coordinates, so turning the scope tilts the box in space without
    // changing its vertices. A projection along the world's y axis would give another outline than
    // 2 x 4.
    shape->scopeRotation = Vector3f{30, 10, -20};
    FakeOperationContext context(*shape);
    core::ops::footprint(context);
    ASSERT_TRUE(context.errors.empty());
    EXPECT_EQ(shape->scopeRotation, (Vector3f{30, 10, -20}));
    EXPECT_NEAR(shape->scopeSize.x, 2.0f, 1e-5f);
    EXPECT_NEAR(shape->scopeSize.z, 4.0f, 1e-5f);
    EXPECT_NEAR(outlineOf(shape->geometry->getMesh(0)).area, 8.0, 1e-3);
}

TEST(Footprint, SelfCrossingProjectionEntersTheUnionUnmerged) {
    // A quad whose projection crosses itself, beside a plain rectangle sharing its edge (2, 0)-(2, 2).
    auto shape = lotShape(lotMesh({{{0, 0, 0}, {0, 1, 2}, {2, 0, 0}, {2, 0, 2}}, rectangle(2, 0, 4, 2)}));
    // Seen from above, the quad runs (0, 0), (0, 2), (2, 0), (2, 2) and crosses itself at (1, 1).
    // Its two triangles of area 1 wind in opposite ways, so its signed area is 0.
    FakeOperationContext context(*shape);
    core::ops::footprint(context);
    EXPECT_TRUE(context.errors.empty());
    ASSERT_EQ(shape->geometry->getName(), "footprint");
    // Just a lower bound: the rectangle's 2 * 2 = 4 must survive, whatever the crossing quad adds.
    EXPECT_GE(outlineOf(shape->geometry->getMesh(0)).area, 4.0 - 1e-3);
}

TEST(Footprint, RefusalsKeepTheShape) {
    struct Case {
        const char* name;
        // A function that builds the meshes, not the meshes themselves: an initializer list copies
        // its elements, and unique_ptr can't be copied.
        std::vector<std::unique_ptr<Mesh>> (*meshes)();
        std::wstring error;
    };
    const std::vector<Case> cases = {
        {"edges behind faces",
         [] {
             std::vector<std::unique_ptr<Mesh>> m;
             m.push_back(lotMesh({rectangle(0, 0, 2, 2)}));
             // A mesh with one edge and no faces. It comes second, so a check of the first mesh
             // alone would miss it.
             auto edges = std::make_unique<Mesh>("e", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}},
                                                 std::vector<Mesh::Polygon>{Mesh::Polygon(0u, 1u, Vector3f{0, 1, 0})},
                                                 std::vector<Mesh::Polygon>{}, util::Material());
             m.push_back(std::move(edges));
             return m;
         },
         L"Not supported on edges. Keeping original geometry."},
        {"points",
         [] {
             std::vector<std::unique_ptr<Mesh>> m;
             m.push_back(std::make_unique<Mesh>("p", std::vector<Vector3f>{{0, 0, 0}}, std::vector<Mesh::Polygon>{},
                                                std::vector<Mesh::Polygon>{Mesh::Polygon(0u, Vector3f{0, 1, 0})},
                                                util::Material()));
             return m;
         },
         L"Not supported on vertices. Keeping original geometry."},
        {"only vertical faces",
         [] {
             std::vector<std::unique_ptr<Mesh>> m;
             // An upright wall projects to a line, which leaves no area to build an outline from.
             m.push_back(lotMesh({{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}}));
             return m;
         },
         L"Geometry is empty. Keeping original geometry."},
        {"one unit beyond the polygon grid",
         [] {
             std::vector<std::unique_ptr<Mesh>> m;
             // Floats are 1/64 apart at this size, so the sum is exactly 131072.875 and the extra
             // unit is not lost to rounding.
             m.push_back(lotMesh({rectangle(0, 0, 10, 131071.875f + 1.0f)}));
             return m;
         },
         L"Geometry too large for footprint. Keeping original geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(c.meshes());
        // Kept as a pointer to compare identity: a refusal must leave the very same geometry in
        // place, not an equal copy.
        const util::GeometryPtr before = shape->geometry;
        const Vector3f size = shape->scopeSize;
        FakeOperationContext context(*shape);
        core::ops::footprint(context);
        // Stops the test before an empty list is indexed.
        ASSERT_EQ(context.errors.size(), 1u);
        EXPECT_EQ(context.errors[0], c.error);
        EXPECT_EQ(shape->geometry.get(), before.get());
        EXPECT_EQ(shape->scopeSize, size);
    }
}

TEST(Footprint, AFaceTheUnionGivesUpOnIsSkippedAndTheRestKept) {
    // Two separate rectangles; the union with the second fails three times.
    auto shape = lotShape(lotMesh({rectangle(0, 0, 2, 2), rectangle(5, 0, 6, 1)}));
    FakeOperationContext context(*shape);
    // The first boolean goes through and the next three fail, which makes the operation give up on
    // the second rectangle.
    polygonseam::failBooleansAfter(1, 3);
    core::ops::footprint(context);
    // The failure setting lives outside this test, so it is reset before the first ASSERT, which
    // could return early and leave it to later tests.
    polygonseam::failNextBooleans(0);
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0], L"footprint: face 1 of mesh 0 could not be united, skipped.");
    ASSERT_EQ(shape->geometry->getName(), "footprint");
    // 2 * 2 = 4 from the first rectangle; with the second one it would be 5.
    EXPECT_NEAR(outlineOf(shape->geometry->getMesh(0)).area, 4.0, 1e-4);
}
