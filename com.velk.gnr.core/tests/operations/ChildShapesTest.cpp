/*
 * Exercises two helpers: one files a mesh into a list, by slot or split per outer face, the other
 * turns such a list into a child shape and runs an operation sequence on it. The list tests work
 * on a local MeshList alone. The child tests go through a fixture whose sequence 0 copies what it
 * finds on the context's stack into a record. The checks read that record after the call, because
 * the child exists just while its sequence runs. Expected random numbers are recomputed here from
 * the generator's constants.
 */
#include "ChildMeshes.h"

#include "operations/OperationSupport.h"

#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"
#include "shape/ShapeRandom.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using core::Shape;
using core::ShapeRandom;
using util::HOLE_GROUP_END;
using util::Mesh;
using util::Vector3f;
using MeshList = std::vector<std::unique_ptr<Mesh>>;
using Indices = std::vector<std::uint32_t>;
using childtest::box;
using childtest::squares;

// One step of the linear congruential generator, written out again so that the tests compare
// against their own arithmetic and share just the constants with ShapeRandom.
std::uint32_t step(std::uint32_t s) {
    return (ShapeRandom::MULTIPLIER * s + ShapeRandom::INCREMENT) % ShapeRandom::MODULUS;
}
// Takes the parent's state after its step, not before: a parent at 4711 gives its first child the
// seed childSeed(step(4711)).
std::uint32_t childSeed(std::uint32_t advancedParentState) {
    return (advancedParentState + ShapeRandom::CHILD_SEED_OFFSET) % ShapeRandom::MODULUS;
}

// --- addMeshToChildList ----------------------------------------------------------------------------

TEST(ChildShapesTest, BySlotMergesOneSlotAndLeavesTheOthersEmpty) {
    MeshList list;
    // The arguments after the mesh are the slot, the slot count and the switch for filing by slot.
    // The empty list grows to the full count at once, with null in the unused slots.
    core::ops::addMeshToChildList(list, squares({{0, 0, 1}}), 1, 3, true);
    ASSERT_EQ(list.size(), 3u);
    // Kept so that the check after the second call can tell appending into this mesh from
    // replacing it.
    const Mesh* first = list[1].get();
    core::ops::addMeshToChildList(list, squares({{3, 0, 1}, {5, 0, 1}}), 1, 3, true);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[2], nullptr);
    ASSERT_EQ(list[1].get(), first); // appended into the mesh already there
    EXPECT_EQ(list[1]->faces.size(), 3u);
    EXPECT_EQ(list[1]->vertices.size(), 12u);
    // This is the second square of the second mesh. Its own indices 4 to 7 are moved up by the 4
    // vertices that were already in the slot.
    EXPECT_EQ(list[1]->faces[2].indices, (Indices{8, 9, 10, 11}));

    // Another slot of the same list; a slot outside the count is refused and the mesh consumed.
    core::ops::addMeshToChildList(list, squares({{7, 0, 1}}), 2, 3, true);
    ASSERT_NE(list[2], nullptr);
    EXPECT_EQ(list[2]->faces.size(), 1u);
    // With a count of 3 the valid slots are 0 to 2, so slot 3 is the first one refused; the list
    // must not grow on the way out.
    EXPECT_THROW(core::ops::addMeshToChildList(list, squares({{0, 0, 1}}), 3, 3, true), std::out_of_range);
    EXPECT_EQ(list.size(), 3u);
}

TEST(ChildShapesTest, PerFaceSplitsMeshesOfTwoOrMoreOuterFacesKeepingHoles) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> squares;
        Indices holes;
        std::vector<std::size_t> faceCounts; // per mesh of the list
        bool unchanged;                      // the given mesh itself is in the list
    };
    // A group of the hole table is an outer face, its holes and the end mark. In the last case {0,
    // 4, end} makes face 4 a hole of face 0, which leaves four outer faces and so four meshes, the
    // first with 2 faces.
    const Case cases[] = {
        {"one face", {{0, 0, 1}}, {}, {1}, true},
        {"a face and its hole", {{0, 0, 3}, {1, 1, 1}}, {0, 1, HOLE_GROUP_END}, {2}, true},
        {"three faces", {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}}, {}, {1, 1, 1}, false},
        {"five faces, the last a hole of the first",
         {{0, 0, 3}, {4, 0, 1}, {6, 0, 1}, {8, 0, 1}, {1, 1, 1}},
         {0, 4, HOLE_GROUP_END},
         {2, 1, 1, 1},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = squares(c.squares, c.holes);
        // The call takes ownership of the mesh and may replace it, so this address is just
        // compared, never dereferenced.
        const Mesh* given = mesh.get();
        MeshList list;
        core::ops::addMeshToChildList(list, std::move(mesh), 0, 1, false);
        ASSERT_EQ(list.size(), c.faceCounts.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->faces.size(), c.faceCounts[i]) << i;
        EXPECT_EQ(list.front().get() == given, c.unchanged);
    }
    // The face with its hole: outer ring first, the hole table of the new mesh.
    MeshList list;
    core::ops::addMeshToChildList(list, squares({{0, 0, 3}, {4, 0, 1}, {1, 1, 1}}, {0, 2, HOLE_GROUP_END}), 0, 1,
                                  false);
    ASSERT_EQ(list.size(), 2u);
    // The hole was face 2 of the given mesh and is face 1 of the split one, so the table has to be
    // renumbered, not copied. Vertices 0 to 3 are the outer ring and vertex 4 is the hole's first
    // corner, at x = 1.
    EXPECT_EQ(list[0]->holes, (Indices{0, 1, HOLE_GROUP_END}));
    EXPECT_EQ(list[0]->vertices.size(), 8u);
    EXPECT_EQ(list[0]->vertices[4].x, 1.0f);
    EXPECT_TRUE(list[1]->holes.empty());
    EXPECT_EQ(list[1]->vertices[0].x, 4.0f);
}

// --- addChildWithGeometry ----------------------------------------------------------------------------

struct Seen {
    Vector3f size, translation, rotation;
    // Read from the stack entry directly below the top one.
    Vector3f previousTranslation;
    std::size_t stack = 0;
    std::string name;
    std::size_t meshes = 0;
    std::array<float, 3> fitSize{}, fitOffset{};
    std::uint32_t seed = 0, state = 0, previousSeed = 0;
    // A counted reference that outlives the child. Once the child is destroyed it is the last one,
    // which is what the tests for a count of 1 rely on.
    util::GeometryPtr geometry;
};

// The parent is declared before the context, which is constructed from it. The recording sequence
// captures this, so a fixture must stay where it was built and not be copied or moved.
struct ChildFixture {
    Shape parent;
    gnrtest::FakeOperationContext context{parent};
    std::vector<Seen> seen;

    ChildFixture() {
        parent.scopeTranslation = Vector3f{1, 2, 3};
        // The quarter turn about y makes the parent's axes differ from the object axes, so a child
        // placed without the rotation ends up in the wrong spot.
        parent.scopeRotation = Vector3f{0, 90, 0};
        parent.scopeSize = Vector3f{10, 10, 10};
        context.opSeqs.push_back([this](gnrtest::FakeOperationContext& c) {
            const Shape& top = *c.topShape();
            // Needs at least two entries on the stack, which holds because the sequence runs with
            // the child pushed above the parent.
            const Shape& previous = *c.stack[c.stack.size() - 2];
            Seen s;
            s.size = top.scopeSize;
            s.translation = top.scopeTranslation;
            s.rotation = top.scopeRotation;
            s.previousTranslation = previous.scopeTranslation;
            s.stack = c.stack.size();
            s.geometry = top.geometry;
            if (top.geometry) {
                s.name = top.geometry->getName();
                s.meshes = top.geometry->getMeshCount();
                s.fitSize = top.geometry->getFitSize();
                s.fitOffset = top.geometry->getFitOffset();
            }
            s.seed = top.random.seed;
            s.state = top.random.state;
            s.previousSeed = previous.random.seed;
            seen.push_back(std::move(s));
            return 0.0;
        });
    }
};

void expectNear(const Vector3f& a, const Vector3f& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(ChildShapesTest, ChildScopeIsTheMeshesBoxAlongTheParentsAxes) {
    ChildFixture f;
    MeshList meshes;
    meshes.push_back(box({2, 0, 3}, {4, 1, 5}));
    meshes.push_back(nullptr); // skipped
    meshes.push_back(box({3, 0.5f, 6}, {3.5f, 1, 7}));
    core::ops::addChildWithGeometry(f.context, 0, std::move(meshes), "Child");
    ASSERT_EQ(f.seen.size(), 1u);
    const Seen& s = f.seen[0];
    // The two boxes together span x 2 to 4, y 0 to 1 and z 3 to 7, hence the size (2, 1, 4).
    expectNear(s.size, {2, 1, 4});
    // (2, 0, 3) turned 90 degrees about y is (3, 0, -2), added to the parent's origin.
    expectNear(s.translation, {4, 2, 1});
    expectNear(s.rotation, {0, 90, 0});
    expectNear(s.previousTranslation, s.translation);
    // The parent plus two entries for the child, both with the same translation.
    EXPECT_EQ(s.stack, 3u);
    EXPECT_EQ(s.name, "Child");
    EXPECT_EQ(s.meshes, 2u);
    EXPECT_EQ(s.fitSize, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(s.fitOffset, (std::array<float, 3>{0, 0, 0}));
    // The meshes stay in the parent's scope coordinates; the fit maps them onto the child's.
    EXPECT_EQ(s.geometry->getBoundingBox(), (std::array<float, 6>{2, 0, 3, 4, 1, 7}));

    // The parent is untouched, the stack is back and the child is gone (only the test holds the
    // geometry now).
    expectNear(f.parent.scopeTranslation, {1, 2, 3});
    expectNear(f.parent.scopeSize, {10, 10, 10});
    EXPECT_EQ(f.context.stack.size(), 1u);
    EXPECT_EQ(s.geometry->getRefCount(), 1);
}

TEST(ChildShapesTest, MeshesWithoutVerticesKeepTheParentsScope) {
    // No mesh, one and two meshes without vertices: there is no box to derive a scope from, so the
    // parent's values come through unchanged and are compared exactly.
    const std::vector<std::vector<std::string>> cases{{}, {"empty"}, {"empty", "empty"}};
    for (const auto& names : cases) {
        SCOPED_TRACE(names.size());
        ChildFixture f;
        MeshList meshes;
        for (const auto& n : names)
            meshes.push_back(std::make_unique<Mesh>(n, util::Material()));
        core::ops::addChildWithGeometry(f.context, 0, std::move(meshes), "Empty");
        ASSERT_EQ(f.seen.size(), 1u);
        EXPECT_EQ(f.seen[0].size, (Vector3f{10, 10, 10}));
        EXPECT_EQ(f.seen[0].translation, (Vector3f{1, 2, 3}));
        EXPECT_EQ(f.seen[0].meshes, names.size());
        EXPECT_EQ(f.seen[0].fitSize, (std::array<float, 3>{1, 1, 1}));
    }
}

TEST(ChildShapesTest, EachChildStepsTheParentOnceAndItselfOnceBeforeItsSequence) {
    ChildFixture f;
    f.parent.random.reseed(4711);
    for (int i = 0; i < 2; ++i) {
        MeshList meshes;
        meshes.push_back(box({0, 0, 0}, {1, 1, 1}));
        core::ops::addChildWithGeometry(f.context, 0, std::move(meshes), "Child");
    }
    ASSERT_EQ(f.seen.size(), 2u);
    std::uint32_t parentState = 4711;
    for (const Seen& s : f.seen) {
        // The parent's state runs on from child to child, so the second child's seed comes from
        // step(step(4711)). Each child then steps once itself, and the entry below it is seeded
        // from that stepped state.
        parentState = step(parentState);
        EXPECT_EQ(s.seed, childSeed(parentState));
        EXPECT_EQ(s.state, step(s.seed));
        EXPECT_EQ(s.previousSeed, childSeed(s.state));
    }
    EXPECT_EQ(f.parent.random.state, parentState);
    // Stepping moves the state alone; the seed keeps the value given to reseed.
    EXPECT_EQ(f.parent.random.seed, 4711u);
}

TEST(ChildShapesTest, ASequenceThatThrowsLeavesTheStackAndDestroysTheChild) {
    ChildFixture f;
    util::GeometryPtr held;
    // The fixture already registered sequence 0, so this one gets index 1, the index passed to the
    // call below.
    f.context.opSeqs.push_back([&held](gnrtest::FakeOperationContext& c) -> double {
        held = c.topShape()->geometry;
        throw std::runtime_error("in the sequence");
    });
    MeshList meshes;
    meshes.push_back(box({0, 0, 0}, {1, 1, 1}));
    EXPECT_THROW(core::ops::addChildWithGeometry(f.context, 1, std::move(meshes), "Child"), std::runtime_error);
    EXPECT_EQ(f.context.stack.size(), 1u);
    EXPECT_EQ(f.context.topShape(), &f.parent);
    ASSERT_TRUE(held);
    // Unwinding must have released the child's own reference, which leaves the one in held.
    EXPECT_EQ(held->getRefCount(), 1);
}

TEST(ChildShapesTest, WithoutACurrentShapeNothingRuns) {
    ChildFixture f;
    // Removes the parent that the context was constructed with, so there is no top shape to derive
    // a child from. The call must throw before it reaches the sequence.
    f.context.stack.clear();
    MeshList meshes;
    meshes.push_back(box({0, 0, 0}, {1, 1, 1}));
    EXPECT_THROW(core::ops::addChildWithGeometry(f.context, 0, std::move(meshes), "Child"), std::runtime_error);
    EXPECT_TRUE(f.seen.empty());
}

} // namespace
