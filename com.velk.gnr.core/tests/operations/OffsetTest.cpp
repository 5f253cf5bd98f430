// The offset operation against the fake context: inside and border faces, thresholds, holes,
// repairs and the selector that keeps nothing.

#include "RoofTestSupport.h"

#include "operations/polygon/Offset.h"

#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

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
using OffsetSelector = srb::sel::Selector<"OffsetSelector">;

// Sums over the meshes, so the expected areas hold however a result is spread across them. With
// holes the tests expect the net area: the hole test below wants 48 for an 8 x 8 face with a 4 x 4
// opening.
double geometryArea(const util::Geometry& g) {
    double a = 0;
    for (std::size_t i = 0; i < g.getMeshCount(); ++i)
        a += g.getMesh(i).getArea();
    return a;
}

// Counts entries in the face lists. A hole is itself an entry in such a list, so this equals the
// number of surfaces only for geometry without holes, as in the box test.
std::size_t faceCount(const util::Geometry& g) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < g.getMeshCount(); ++i)
        n += g.getMesh(i).faces.size();
    return n;
}

// Closes the warning list of every failure row, after the messages that give the cause. The lists
// are compared whole, so its place at the end matters.
const std::wstring FAILED = L"Rule 'Lot()V': offset failed.";

} // namespace

// With -1 each side of the square moves in by 1, so the inside is 8 x 8 = 64 and the border ring
// is 100 - 64 = 36. "all" keeps both parts and so the full 100. The scope follows what is kept:
// the border still reaches the old outline and stays 10 wide, while the inside alone shrinks the
// scope to 8.
TEST(Offset, InsideAndBorderOfASquare) {
    struct Case {
        const char* name;
        OffsetSelector selector;
        double area;
        Vector3f scope;
    };
    const std::vector<Case> cases = {
        {"all", OffsetSelector::of("all"), 100, {10, 0, 10}},
        {"inside", OffsetSelector::of("inside"), 64, {8, 0, 8}},
        {"border", OffsetSelector::of("border"), 36, {10, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
        FakeOperationContext context(*shape);
        core::ops::offset(context, -1.0, c.selector);
        EXPECT_TRUE(context.warnings.empty());
        EXPECT_TRUE(context.errors.empty());
        EXPECT_NEAR(geometryArea(*shape->geometry), c.area, 1e-3);
        EXPECT_NEAR(shape->scopeSize.x, c.scope.x, 1e-4f);
        EXPECT_NEAR(shape->scopeSize.y, c.scope.y, 1e-4f);
        EXPECT_NEAR(shape->scopeSize.z, c.scope.z, 1e-4f);
        // The overload with a selector leaves exactly one snapshot, whichever part is kept. The
        // assert stops the test before the element access, which would be undefined on an empty
        // vector.
        ASSERT_EQ(context.snapshots.size(), 1u);
        EXPECT_EQ(context.snapshots[0], L"");
    }
}

// Pins that leaving out the selector differs from "all" only in the snapshot. Vertices and corner
// indices are compared exactly, without tolerance, so both overloads must give their output in the
// same order.
TEST(Offset, WithoutSelectorGivesTheGeometryOfAllAndNoSnapshot) {
    auto plain = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
    FakeOperationContext plainContext(*plain);
    core::ops::offset(plainContext, -1.0);
    EXPECT_TRUE(plainContext.snapshots.empty());
    // The new geometry name shows that the offset really ran, while the mesh inside still carries
    // the lot's name.
    ASSERT_EQ(plain->geometry->getName(), "Offset Polygons");
    ASSERT_EQ(plain->geometry->getMeshCount(), 1u);
    EXPECT_EQ(plain->geometry->getMesh(0).name, "lot");

    auto all = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
    FakeOperationContext allContext(*all);
    core::ops::offset(allContext, -1.0, OffsetSelector::of("all"));
    const Mesh& a = plain->geometry->getMesh(0);
    const Mesh& b = all->geometry->getMesh(0);
    EXPECT_EQ(a.vertices, b.vertices);
    // The loop runs over the faces of a but also indexes those of b, so the counts must agree
    // first.
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t f = 0; f < a.faces.size(); ++f)
        EXPECT_EQ(a.faces[f].indices, b.faces[f].indices);
}

TEST(Offset, DistancesBelowTheThresholdDoNothing) {
    // The threshold lies between 0.0005 and 0.0008 and applies to the absolute distance, as
    // -0.0005 is ignored too. No case warns: a tiny distance is a silent no-op.
    for (const double d : {0.0005, -0.0005, 0.0008}) {
        SCOPED_TRACE(d);
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
        const util::GeometryPtr before = shape->geometry;
        FakeOperationContext context(*shape);
        core::ops::offset(context, d);
        EXPECT_TRUE(context.warnings.empty());
        // Identity of the geometry object tells whether anything was done. The two 0.0005 cases
        // must keep the object; 0.0008 makes the right side false, so there a new one is expected.
        EXPECT_EQ(shape->geometry.get() == before.get(), d < 0.0008);
    }
}

TEST(Offset, BoxFacesAreOffsetApartInTheirOwnPlanes) {
    std::vector<std::vector<Vector3f>> rings;
    // Corners 0 to 3 are the bottom at y = 0 and 4 to 7 lie above them at y = 2. The index rows
    // below wind each side so that its normal points out of the box; the first row, for instance,
    // gives a normal along -y.
    const Vector3f p[8] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 2, 0}, {2, 2, 0}, {2, 2, 2}, {0, 2, 2}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    for (const auto& f : faces)
        rings.push_back({p[f[0]], p[f[1]], p[f[2]], p[f[3]]});
    auto shape = lotShape(lotMesh(rings));
    FakeOperationContext context(*shape);
    core::ops::offset(context, -0.5, OffsetSelector::of("inside"));
    EXPECT_TRUE(context.warnings.empty());
    // One 1 x 1 inside square per side, none sharing an edge with another side's.
    EXPECT_EQ(faceCount(*shape->geometry), 6u);
    // Each 2 x 2 side loses 0.5 at all four edges, leaving 1 x 1, and six of them make 6. The
    // scope is still 2 wide because the squares on x = 0 and x = 2 stay in those planes.
    EXPECT_NEAR(geometryArea(*shape->geometry), 6.0, 1e-3);
    EXPECT_NEAR(shape->scopeSize.x, 2.0f, 1e-4f);
}

TEST(Offset, AHoleGrowsWithAnInwardOffset) {
    // The index list reads as outer face 0, its hole 1, then the separator that ends the group.
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10), reversedRectangle(4, 4, 6, 6)}, {0, 1, SEP}));
    FakeOperationContext context(*shape);
    core::ops::offset(context, -1.0, OffsetSelector::of("inside"));
    EXPECT_TRUE(context.warnings.empty());
    // The outline shrinks to 8 x 8 while the hole from 4 to 6 widens to 3 to 7, so 16 rather than
    // 4 is taken off.
    EXPECT_NEAR(geometryArea(*shape->geometry), 64.0 - 16.0, 1e-3);
}

TEST(Offset, FailuresWarnAndKeepTheShape) {
    struct Case {
        const char* name;
        // A function pointer instead of a mesh, because the initializer list copies its rows and a
        // unique_ptr cannot be copied. Captureless lambdas convert to it.
        std::unique_ptr<Mesh> (*mesh)();
        std::vector<std::wstring> warnings;
    };
    const std::vector<Case> cases = {
        {"a point cloud",
         [] {
             // Vertices and point entries but an empty face list. This must be told apart from the
             // mesh with nothing in it, which gets a different message.
             return std::make_unique<Mesh>(
                 "p", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}}, std::vector<Mesh::Polygon>{},
                 std::vector<Mesh::Polygon>{Mesh::Polygon(0u, Vector3f{0, 1, 0}), Mesh::Polygon(1u, Vector3f{0, 1, 0})},
                 util::Material());
         },
         {L"offset operation failed (no faces found).", FAILED}},
        {"an empty mesh",
         [] { return std::make_unique<Mesh>("e"); },
         {L"offsetPolygons failed (empty geometry).", FAILED}},
        {"a two-corner face and a self-crossing quad",
         [] {
             // The quad's first and third edges cross near x = 3.33, z = 2.67. Both faces are bad,
             // and both messages are expected, so the first bad face must not end the check.
             return gnrtest::meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 4}, {4, 0, 2}, {2, 0, 4}},
                                    {{0, 1}, {2, 3, 4, 5}});
         },
         {L"offsetPolygons failed (invalid Polygon - only 2 vertices).", L"offsetPolygons failed (polygon is complex).",
          FAILED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(c.mesh());
        const util::GeometryPtr before = shape->geometry;
        FakeOperationContext context(*shape);
        core::ops::offset(context, -0.1);
        EXPECT_EQ(context.warnings, c.warnings);
        EXPECT_EQ(shape->geometry.get(), before.get());
    }
}

TEST(Offset, HoleOutsideItsFaceIsRepairedWithOneErrorAndTheOffsetGoesOn) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10), reversedRectangle(20, 20, 22, 22)}, {0, 1, SEP}));
    FakeOperationContext context(*shape);
    core::ops::offset(context, -1.0, OffsetSelector::of("inside"));
    // The hole at 20 to 22 lies clear of the 10 x 10 face. Its removal is reported as an error,
    // not a warning, and the area is then that of the plain square: 8 x 8 = 64.
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_EQ(context.errors[0], L"Mesh 'lot' contained: 1 hole(s) outside its boundary (removed); ");
    EXPECT_NEAR(geometryArea(*shape->geometry), 64.0, 1e-3);
}

TEST(Offset, SelectorKeepingNothingRestoresGeometryAndScope) {
    // The inside of a 10 x 10 square vanishes at -6: only border faces are left.
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
    // A flat lot would get a scope height of 0 if the scope were computed anew from its geometry.
    // The odd value 3 therefore shows whether the old scope was put back.
    shape->scopeSize.y = 3;
    const util::GeometryPtr before = shape->geometry;
    const Vector3f size = shape->scopeSize, translation = shape->scopeTranslation;
    FakeOperationContext context(*shape);
    core::ops::offset(context, -6.0, OffsetSelector::of("inside"));
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0], L"Rule 'Lot()V' : no face selected, ignoring operation.");
    EXPECT_EQ(shape->geometry.get(), before.get());
    EXPECT_EQ(shape->scopeSize, size);
    EXPECT_EQ(shape->scopeTranslation, translation);
}

TEST(Offset, ResultsTakeTheFacesUVsByInterpolation) {
    auto mesh = lotMesh({rectangle(0, 0, 10, 10)});
    // One UV per vertex, linear in position: u = 0.1 x and v = 1 - 0.1 z. Linear interpolation
    // reproduces such a map at any inner point, so the new corner (1, 0, 1) must get (0.1, 0.9).
    for (const Vector3f& v : mesh->vertices)
        mesh->uvSets[0].push_back({0.1f * v.x, 1.0f - 0.1f * v.z});
    // The UVs were pushed in vertex order, so the face's corner indices serve as its UV indices
    // too.
    mesh->faces[0].uvIndices[0] = mesh->faces[0].indices;
    auto shape = lotShape(std::move(mesh));
    FakeOperationContext context(*shape);
    core::ops::offset(context, -1.0, OffsetSelector::of("inside"));
    const Mesh& result = shape->geometry->getMesh(0);
    ASSERT_EQ(result.faces.size(), 1u);
    const Mesh::Polygon& face = result.faces[0];
    // UV indices run parallel to the corner indices, and the loop reads both with the same k.
    ASSERT_EQ(face.uvIndices[0].size(), face.indices.size());
    for (std::size_t k = 0; k < face.indices.size(); ++k) {
        const Vector3f& v = result.vertices[face.indices[k]];
        const util::Vector2f uv = result.uvSets[0][face.uvIndices[0][k]];
        EXPECT_NEAR(uv.x, 0.1f * v.x, 1e-5f);
        EXPECT_NEAR(uv.y, 1.0f - 0.1f * v.z, 1e-5f);
    }
}
