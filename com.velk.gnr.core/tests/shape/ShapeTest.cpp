/*
 * Exercises shapes from construction through copying to random draws and changes of scope,
 * geometry and trim planes. Geometry and trim planes are shared by pointer between copies and
 * replaced in the shape that changes them. A derived copy takes its random seed from the parent's
 * generator and moves that generator on, so the draws of a child depend on how many siblings were
 * made before it.
 */
#include "util/tests/mesh/MeshTestSupport.h"

#include "shape/DefaultGeometry.h"
#include "shape/Shape.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using meshtest::expectNear;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

// Shapes made on one thread and freed on others, more than a thread keeps, the threads ending
// with shapes kept: every shape made afterwards is whole, on the ending threads and here.
TEST(ShapeConcurrency, ShapesFreedOnAnyThreadAreMadeAgainWhole) {
    constexpr std::size_t kCount = 1500;
    std::vector<std::unique_ptr<core::Shape>> made(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        made[i] = std::make_unique<core::Shape>();
        // Leaves traces that a new shape must not have, so that state surviving from a freed shape
        // would be noticed later; an index from 0 up never equals the default -1.
        made[i]->compIndex = static_cast<std::int32_t>(i);
        made[i]->children.resize(3);
    }
    const auto whole = [](const core::Shape& shape) {
        return shape.compIndex == -1 && shape.children.empty() && shape.parent == nullptr &&
               shape.pendingArgs.empty() && shape.attrIndexSet != nullptr && shape.scopeSize == Vector3f{1, 1, 1};
    };
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread frees every fourth shape, 375 of the 1500, so no two threads touch the
            // same pointer.
            for (std::size_t i = t; i < kCount; i += 4)
                made[i].reset();
            for (int round = 0; round < 3; ++round) {
                // All 600 shapes of a round live together and are freed at its end, so later
                // rounds can meet memory dirtied by earlier ones.
                std::vector<std::unique_ptr<core::Shape>> again;
                for (int i = 0; i < 600; ++i) {
                    again.push_back(std::make_unique<core::Shape>());
                    faults[t] += whole(*again.back()) ? 0 : 1;
                    again.back()->compIndex = i;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
    for (int i = 0; i < 1000; ++i) {
        const auto shape = std::make_unique<core::Shape>();
        ASSERT_TRUE(whole(*shape)) << i;
        const core::Shape copy(*shape);
        ASSERT_TRUE(whole(copy)) << i;
    }
}

TEST(ShapeTest, Defaults) {
    const core::Shape shape;
    EXPECT_EQ(shape.scopeSize, (Vector3f{1, 1, 1}));
    EXPECT_EQ(shape.scopeTranslation, (Vector3f{0, 0, 0}));
    EXPECT_EQ(shape.pivotRotation, (Vector3f{0, 0, 0}));
    EXPECT_EQ(shape.geometry.get(), core::defaultShapeGeometry().get());
    EXPECT_EQ(shape.geometry->getBoundingBox(), (std::array<float, 6>{0, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(shape.geometry->isClosedSurface());
    EXPECT_EQ(shape.material, util::Material());
    EXPECT_TRUE(shape.trimVertical);
    EXPECT_FALSE(shape.trimHorizontal);
    EXPECT_EQ(shape.compSelector, -1);
    EXPECT_EQ(shape.splitTotal, -1);
    EXPECT_EQ(shape.random.seed, 1234u);
    EXPECT_EQ(shape.random.state, 1234u);
    ASSERT_NE(shape.attrIndexSet, nullptr);
    EXPECT_EQ(shape.ruleIndex, -1);
    EXPECT_EQ(shape.treeState, 1);
    EXPECT_EQ(shape.depth, -1);
    EXPECT_EQ(shape.parent, nullptr);
}

TEST(ShapeTest, CopiesAdvanceTheParentsSeed) {
    core::Shape parent;
    parent.id = 7;
    parent.treeState = 0;
    parent.ruleIndex = 3;
    parent.pendingArgs.pushFloat(2.5);
    const core::Shape child(parent, true);
    // (4096 * 1234 + 150889) mod 714025 = 207178; (207178 + 188179) mod 714025 = 395357.
    EXPECT_EQ(parent.random.state, 207178u);
    EXPECT_EQ(parent.random.seed, 1234u);
    EXPECT_EQ(child.random.seed, 395357u);
    EXPECT_EQ(child.random.state, 395357u);
    // A derived copy starts with its own id, treeState and empty pending arguments, but keeps
    // ruleIndex and shares geometry and attribute set with the parent.
    EXPECT_EQ(child.id, 0);
    EXPECT_EQ(child.treeState, 1);
    EXPECT_EQ(child.ruleIndex, 3);
    EXPECT_TRUE(child.pendingArgs.empty());
    EXPECT_EQ(child.geometry.get(), parent.geometry.get());
    EXPECT_EQ(child.attrIndexSet, parent.attrIndexSet);

    // The parent's state moves on again, from 207178 to 490277, which by the formula above gives
    // this copy the seed 678456 instead of 395357.
    const core::Shape sibling(parent, true);
    EXPECT_NE(sibling.random.seed, child.random.seed);

    const std::uint32_t state = parent.random.state;
    // With false the copy takes over the parent's seed and leaves the parent's sequence
    // undisturbed.
    const core::Shape snapshot(parent, false);
    EXPECT_EQ(snapshot.random.seed, 1234u);
    EXPECT_EQ(parent.random.state, state);
    const core::Shape plainCopy(parent);
    EXPECT_EQ(plainCopy.random.seed, 1234u);
}

TEST(ShapeRandomTest, UniformAndGaussianDraws) {
    core::Shape shape;
    // The draw is the new state divided by the modulus: 207178 / 714025 is about 0.290155.
    EXPECT_NEAR(shape.random.uniform(), 0.29016f, 5e-6f);
    EXPECT_EQ(shape.random.state, 207178u);

    // From seed 1234: pairs 5 and 6 are rejected (g >= 1) and still move the state on.
    core::ShapeRandom r(1234);
    const double expected[] = {1.0095004686716322,   -1.1350130606783324, 0.5315455227527153,  0.2295622223387923,
                               -0.08186208298923248, -1.4477912069197885, 0.29642799851345103, 1.0088550134180139,
                               1.3566195309769,      1.3484749543644057,  0.3078836596755252,  -0.9935897737307187};
    for (double e : expected)
        EXPECT_NEAR(r.gaussian(0.0, 1.0), e, 1e-6);

    // A second generator with the same seed is needed to meet the same draws again. Mean and
    // deviation are applied to the standard draw: 10 + 2 * 1.0095 is about 12.019.
    core::ShapeRandom shifted(1234);
    EXPECT_NEAR(shifted.gaussian(10.0, 2.0), 10.0 + 2.0 * expected[0], 2e-6);
    EXPECT_NEAR(shifted.gaussian(10.0, 2.0), 10.0 + 2.0 * expected[1], 2e-6);
}

TEST(ShapeRandomTest, ReplayRepeatsAndSiblingsDiffer) {
    const auto draws = [](std::uint32_t seed) {
        core::Shape root;
        root.random.reseed(seed);
        std::vector<double> out;
        for (int i = 0; i < 3; ++i) {
            // Making the child moves the root's generator; the draws below use the child's own.
            // Elements 0 and 3 of the result are thus the first draws of two siblings.
            core::Shape child(root, true);
            out.push_back(child.random.uniform());
            out.push_back(child.random.gaussian(0, 1));
            out.push_back(child.random.gaussian(0, 1));
        }
        return out;
    };
    const std::vector<double> first = draws(99);
    EXPECT_EQ(first, draws(99));
    EXPECT_NE(first[0], first[3]);
    EXPECT_NE(first, draws(100));
}

TEST(ShapeTest, TranslateScope) {
    core::Shape shape;
    shape.translateScope({1, 2, 3});
    EXPECT_EQ(shape.scopeTranslation, (Vector3f{1, 2, 3}));
    shape.scopeTranslation = {0, 0, 0};
    shape.scopeRotation = {0, 90, 0};
    shape.translateScope({1, 0, 0});
    // The move follows the scope's own axes: turned by 90 degrees about y, its x axis points along
    // -z. Rounding in the rotation calls for a tolerance here.
    expectNear(shape.scopeTranslation, Vector3f{0, 0, -1});
}

// Builds a geometry from two corner points without polygons, which is enough to give it a bounding
// box.
GeometryPtr boxGeometry(const Vector3f& lo, const Vector3f& hi) {
    const std::vector<Vector3f> v = {lo, hi};
    return GeometryPtr(new Geometry("box", std::make_unique<Mesh>("m", v, std::vector<Mesh::Polygon>{})));
}

TEST(ShapeTest, FitScopeToGeometry) {
    core::Shape shape;
    shape.scopeTranslation = {10, 0, 0};
    GeometryPtr g = boxGeometry({2, 0, 1}, {5, 0, 4});
    Geometry::setFitBox(g, {2, 2, 2}, {1, 0, 0});
    shape.setGeometry(g);
    g.reset();
    shape.fitScopeToGeometry();
    // The size is the extent of the vertices, 5 - 2 = 3 and 4 - 1 = 3, with 0 for the flat y. The
    // scope moves to their lower corner, 10 + 2 = 12 in x; the fit box set above has no part in
    // this.
    EXPECT_EQ(shape.scopeSize, (Vector3f{3, 0, 3}));
    EXPECT_EQ(shape.scopeTranslation, (Vector3f{12, 0, 1}));
    EXPECT_TRUE(Geometry::hasDefaultFitBox(shape.geometry));

    // Without vertices the scope stays; the fit box is still reset.
    core::Shape empty;
    GeometryPtr none(new Geometry("none", std::vector<std::unique_ptr<Mesh>>{}));
    Geometry::setFitBox(none, {2, 2, 2}, {0, 0, 0});
    empty.setGeometry(none);
    empty.fitScopeToGeometry();
    EXPECT_EQ(empty.scopeSize, (Vector3f{1, 1, 1}));
    EXPECT_EQ(empty.scopeTranslation, (Vector3f{0, 0, 0}));
    EXPECT_TRUE(Geometry::hasDefaultFitBox(empty.geometry));

    // The shared default cube is copied before its fit box changes.
    core::Shape cube;
    cube.fitScopeToGeometry();
    EXPECT_EQ(cube.geometry.get(), core::defaultShapeGeometry().get()); // the box was already default
    // The call replaces the shape's pointer with one to a copy, so the cube used by other shapes
    // keeps its default fit box.
    Geometry::setFitBox(cube.geometry, {3, 3, 3}, {0, 0, 0});
    EXPECT_NE(cube.geometry.get(), core::defaultShapeGeometry().get());
    EXPECT_TRUE(Geometry::hasDefaultFitBox(core::defaultShapeGeometry()));
}

TEST(ShapeTest, TransformTrimPlanes) {
    core::Shape shape;
    Matrixf singular{};
    shape.transformTrimPlanes(singular); // no planes: nothing happens

    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto plane = std::make_shared<util::TrimPlane>("t", Vector3f{0, 0, 0}, Vector3f{1, 0, 0}, v,
                                                   util::Mesh::Polygon({0, 1, 2, 3}));
    shape.trimPlanes.push_back(plane);
    core::Shape copy(shape);
    Matrixf oldPivot;
    // The old pivot transform has to be read before pivotPosition changes, because the planes are
    // converted from the old pivot's coordinates to the new one's.
    shape.getPivotTrafo(oldPivot);
    shape.pivotPosition = {5, 0, 0};
    shape.transformTrimPlanes(oldPivot);
    ASSERT_EQ(shape.trimPlanes.size(), 1u);
    EXPECT_NE(shape.trimPlanes[0], plane);
    EXPECT_EQ(copy.trimPlanes[0], plane); // shared planes are never changed in place
    // The point stays where it was in space: x = 1 seen from the old pivot is 1 - 5 = -4 seen from
    // the new one.
    expectNear(shape.trimPlanes[0]->vertices[1], Vector3f{-4, 0, 0});
    expectNear(shape.trimPlanes[0]->pointB, Vector3f{-4, 0, 0});
    expectNear(plane->vertices[1], Vector3f{1, 0, 0});
}

} // namespace
