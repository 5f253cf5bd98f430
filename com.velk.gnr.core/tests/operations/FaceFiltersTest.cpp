/*
 * Checks face selection by numeric selector, both as queries that only read (area, presence) and
 * as an edit that cuts a shape down to its selected faces. install() puts a mesh into a Shape and
 * a FakeOperationContext is built on that shape. The ops functions reach the shape through the
 * context, so results are read back from the shape and messages from the context's warnings and
 * errors. The last test turns solids at random and checks that selectors 1 to 6 cover their faces
 * without gap or overlap.
 */
#include "operations/component/FaceFilters.h"
#include "operations/OperationSupport.h"

#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/TestMeshes.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using core::Shape;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;
namespace ops = core::ops;

using gnrtest::meshOf;

// Nine unit quads in the plane y = 0 on 4 x 4 vertices. Neighbours use the same vertex indices, so
// the middle quad has a neighbour on each side while the other eight touch the rim.
std::unique_ptr<Mesh> grid3() {
    std::vector<Vector3f> v;
    for (std::uint32_t z = 0; z <= 3; ++z)
        for (std::uint32_t x = 0; x <= 3; ++x)
            v.push_back({float(x), 0, float(z)});
    std::vector<List> faces;
    for (std::uint32_t z = 0; z < 3; ++z)
        for (std::uint32_t x = 0; x < 3; ++x) {
            // A row holds four vertices: x = 1, z = 1 gives a = 5 and the quad 5, 9, 10, 6. It
            // runs along +z first and then +x, so its normal points to +y.
            const std::uint32_t a = z * 4 + x;
            faces.push_back({a, a + 4, a + 5, a + 1});
        }
    return meshOf(v, faces);
}

// The shape holding the mesh (in scope coordinates), its scope fitted to it.
void install(Shape& shape, std::unique_ptr<Mesh> mesh) {
    ops::installScopeMetric(shape, util::GeometryPtr(new util::Geometry("test", std::move(mesh))));
}

TEST(FaceQueryTest, AreasOfTheBoxAndOfAHoledFace) {
    Shape shape;
    shape.scopeSize = {2, 3, 4};
    gnrtest::FakeOperationContext context(shape);
    // The default geometry measures as a box of the scope's size: 8 is one 2 x 4 side, 52 is 2 *
    // (2*3 + 2*4 + 3*4).
    EXPECT_DOUBLE_EQ(ops::getSelectedArea(context, 5), 8.0);
    EXPECT_DOUBLE_EQ(ops::getSelectedArea(context, 12), 52.0);
    EXPECT_DOUBLE_EQ(ops::getSelectedArea(context, 13), 0.0); // flags are not computed here
    EXPECT_TRUE(ops::hasSelectedComponent(context, 1));
    EXPECT_FALSE(ops::hasSelectedComponent(context, 14));

    Shape holed;
    install(holed,
            meshOf({{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {0, 2, 0}, {1, 0.5f, 0}, {1, 1.5f, 0}, {3, 1.5f, 0}, {3, 0.5f, 0}},
                   {{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1, util::HOLE_GROUP_END}));
    gnrtest::FakeOperationContext holedContext(holed);
    // The 5 x 2 outer face less its 2 x 1 hole leaves 10 - 2 = 8.
    EXPECT_NEAR(ops::getSelectedArea(holedContext, 1), 8.0, 1e-6);
    EXPECT_DOUBLE_EQ(ops::getSelectedArea(holedContext, 2), 0.0);
}

TEST(FaceQueryTest, WorldNorthOfEastWestUpDownFaces) {
    Shape shape;
    // Faces facing +x, -x, +y, -y only.
    install(shape, meshOf({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
                          {{0, 3, 2, 1}, {4, 7, 6, 5}, {1, 2, 6, 7}, {0, 4, 5, 3}}));
    gnrtest::FakeOperationContext context(shape);
    // The four faces form a tube open at both z ends, so none points along z until the turn below.
    // That turn is set on the context alone, after it was built, and must still count.
    EXPECT_FALSE(ops::hasSelectedComponent(context, 30));
    EXPECT_TRUE(ops::hasSelectedComponent(context, 32));
    // Turned by 90 degrees about y in the world, the +x face faces north.
    Matrixf::fromEulerAngles(context.rotation, 0.0f, 90.0f, 0.0f);
    EXPECT_TRUE(ops::hasSelectedComponent(context, 30));
}

TEST(FaceFilterTest, InsideOfAGridKeepsTheMiddleQuad) {
    Shape shape;
    install(shape, grid3());
    gnrtest::FakeOperationContext context(shape);
    // Selector 14 takes quads with no side on the rim, which leaves one of the nine. Its four
    // vertices are kept and the other twelve dropped.
    ASSERT_TRUE(ops::keepFaces(context, 14));
    ASSERT_EQ(shape.geometry->getMeshCount(), 1u);
    EXPECT_EQ(shape.geometry->getName(), "from comp split");
    EXPECT_EQ(shape.geometry->getMesh(0).faces.size(), 1u);
    EXPECT_EQ(shape.geometry->getMesh(0).vertices.size(), 4u);
    // The scope is refitted to the kept quad, which spans 1 to 2 in x and z: size 1, moved by 1.
    EXPECT_FLOAT_EQ(shape.scopeSize.x, 1.0f);
    EXPECT_FLOAT_EQ(shape.scopeSize.z, 1.0f);
    EXPECT_FLOAT_EQ(shape.scopeTranslation.x, 1.0f);
    EXPECT_FLOAT_EQ(shape.scopeTranslation.z, 1.0f);
    EXPECT_TRUE(context.warnings.empty());

    Shape border;
    install(border, grid3());
    gnrtest::FakeOperationContext borderContext(border);
    // Selector 13 takes the other 9 - 1 = 8 quads. They still reach the whole rim, so the scope
    // stays 3 wide.
    ASSERT_TRUE(ops::keepFaces(borderContext, 13));
    EXPECT_EQ(border.geometry->getMesh(0).faces.size(), 8u);
    EXPECT_FLOAT_EQ(border.scopeSize.x, 3.0f);
}

TEST(FaceFilterTest, RefusalsLeaveTheShapeUnchanged) {
    Shape box;
    gnrtest::FakeOperationContext context(box);
    const util::Geometry* before = box.geometry.get();
    // A closed box has no open edge, so selector 13 finds nothing: a warning, not an error.
    EXPECT_FALSE(ops::keepFaces(context, 13));
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0], L"Rule 'Lot()V' : no face selected, ignoring operation.");
    // Selector 5 works for the area query but is unknown to keepFaces.
    EXPECT_FALSE(ops::keepFaces(context, 5));
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_EQ(context.errors[0], L"Rule 'Lot()V' : internal error in keepFaces, unknown selector.");
    // Keeping everything succeeds without building a new geometry, hence the same pointer below.
    EXPECT_TRUE(ops::keepFaces(context, 12));
    EXPECT_EQ(box.geometry.get(), before);

    Shape empty;
    empty.setGeometry(util::GeometryPtr(new util::Geometry("none", std::make_unique<Mesh>("empty"))));
    gnrtest::FakeOperationContext emptyContext(empty);
    // With no faces at all the call fails silently, unlike the empty selection above.
    EXPECT_FALSE(ops::keepFaces(emptyContext, 12));
    EXPECT_DOUBLE_EQ(ops::getSelectedArea(emptyContext, 12), 0.0);
    EXPECT_TRUE(emptyContext.warnings.empty() && emptyContext.errors.empty());
}

// Property: turned at random in their scope, every face of boxes and prisms is selected by
// exactly one of the six scope selectors, and their areas add up to all.
TEST(FaceQueryTest, SixScopeSelectorsPartitionTheFaces) {
    // The fixed seed repeats the same solids on each run.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const float a = size(random), b = size(random), c = size(random);
        std::unique_ptr<Mesh> mesh =
            round % 2 == 0
                ? meshOf({{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}},
                         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {5, 1, 2, 6}, {0, 4, 7, 3}})
                : meshOf({{0, 0, 0}, {a, 0, 0}, {0.3f * a, b, 0}, {0, 0, c}, {a, 0, c}, {0.3f * a, b, c}},
                         {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
        Matrixf r;
        Matrixf::fromEulerAngles(r, angle(random), angle(random), angle(random));
        mesh->transform(r);
        // Read before the mesh is moved into the shape.
        const std::size_t faces = mesh->faces.size();
        Shape shape;
        install(shape, std::move(mesh));
        gnrtest::FakeOperationContext context(shape);
        ops::ComponentList components;
        ops::MeshList meshes;
        ops::collectComponents(context, 12, components, meshes, false);
        // The solids have no holes, so each face gives one component.
        ASSERT_EQ(components.size(), faces);
        for (const auto& component : components) {
            // Counting hits per face catches a gap (0) and an overlap (2), which could cancel out
            // in the area sum below.
            int hits = 0;
            for (std::int32_t s = 1; s <= 6; ++s)
                hits += component->matches(context, s) ? 1 : 0;
            EXPECT_EQ(hits, 1);
        }
        double sum = 0.0;
        for (std::int32_t s = 1; s <= 6; ++s)
            sum += ops::getSelectedArea(context, s);
        // The tolerance grows with the area, since the sizes vary from 0.5 to 4.
        EXPECT_NEAR(sum, ops::getSelectedArea(context, 12), 1e-4 * sum);
    }
}

} // namespace
