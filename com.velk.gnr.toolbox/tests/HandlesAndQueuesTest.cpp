/*
 * Checks how handles, queued commands, mesh caches and errors behave in the picker and the
 * intersector, nearly all on one thread. The tests create handles, queue adds, boxes, moves or
 * disposals, let processQueue or a query apply them, then look at the state through the
 * implementation classes. Creating a handle takes effect at once, whereas the other changes wait
 * for the queue to run, so many checks hinge on whether a run has happened between two calls.
 * Outputs are preset to -7 where a test has to show that a query wrote nothing.
 */
#include "ToolboxTestSupport.h"

#include "OctreePicker.h"
#include "TriIntersector.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>

namespace {

using namespace toolboxtest;
using toolbox::OctreePicker;
using toolbox::TriIntersector;

constexpr float HUGE_F = std::numeric_limits<float>::max();

// The picker or the intersector under its exported interface, and its implementation.
struct Objects {
    std::unique_ptr<Picker> picker{Picker::createPicker()};
    std::unique_ptr<Intersector> intersector{Intersector::createIntersector()};
    // An unchecked cast, needed to reach findEntries, getCache and queue on the implementation
    // class. It holds as long as createPicker returns an OctreePicker.
    OctreePicker& octree() { return static_cast<OctreePicker&>(*picker); }
    TriIntersector& tri() { return static_cast<TriIntersector&>(*intersector); }
    util::Triangulator triangulator;
};

// Reads memory at the handle's value, so the handle must be live and of the kind that Record
// belongs to. The tests that deal with stale or made-up values go through getAssociatedPicker and
// getAssociatedIntersector instead.
template <class Record> const Record& recordOf(std::uint64_t handle) {
    return *reinterpret_cast<const Record*>(handle);
}

// The vertices of mesh moved through m, as runs of x, y, z floats, the layout of
// TriangleMesh::vertices. A vertex (1, 0, 0) under translation(10, 20, 30) gives 11, 20, 30.
// Callers compare the result for exact equality, so inputs are best kept to values that floats
// hold exactly.
std::vector<float> positions(const util::Mesh& mesh, const Floats16& m) {
    std::vector<float> out;
    for (const auto& v : mesh.vertices) {
        const Point p = apply(m, {v.x, v.y, v.z});
        out.insert(out.end(), {float(p[0]), float(p[1]), float(p[2])});
    }
    return out;
}

// A command that throws when applied, to stand for an allocation failure in the middle of a run.
template <class Object, class Base> class ThrowingCommand final : public Base {
public:
    ThrowingCommand() : Base(0, 0) {}
    void execute(Object&) override { throw std::runtime_error("applying failed"); }
};

} // namespace

// Ids count from 1 within one object and separately for each kind, so handles of different objects
// can share id 1; what tells them apart is the record's address and its owner.
TEST(ToolboxHandles, IdsPerObjectOwnersAndQueueSizes) {
    Objects a;
    Objects b;
    const std::uint64_t p1 = a.picker->createHandle();
    const std::uint64_t p2 = a.picker->createHandle();
    const std::uint64_t i1 = a.intersector->createHandle();
    const std::uint64_t i2 = a.intersector->createHandle();
    const std::uint64_t other = b.intersector->createHandle();
    EXPECT_EQ(recordOf<OctreePicker::HandleRecord>(p1).id, 1u);
    EXPECT_EQ(recordOf<OctreePicker::HandleRecord>(p2).id, 2u);
    EXPECT_EQ(recordOf<TriIntersector::HandleRecord>(i1).id, 1u);
    EXPECT_EQ(recordOf<TriIntersector::HandleRecord>(i2).id, 2u);
    EXPECT_EQ(recordOf<TriIntersector::HandleRecord>(other).id, 1u) << "ids are per object";
    EXPECT_EQ(recordOf<OctreePicker::HandleRecord>(p1).owner, a.picker.get()) << "the owner comes first";
    EXPECT_EQ(Picker::getAssociatedPicker(p2), a.picker.get());
    EXPECT_EQ(Intersector::getAssociatedIntersector(i1), a.intersector.get());
    EXPECT_EQ(Intersector::getAssociatedIntersector(other), b.intersector.get());
    // A handle of one kind is no handle of the other.
    EXPECT_EQ(Picker::getAssociatedPicker(i1), nullptr);
    EXPECT_EQ(Intersector::getAssociatedIntersector(p1), nullptr);

    // Queue sizes count commands, not handles, and drop to 0 after a run or a query.
    const auto cube = boxMesh({0, 0, 0}, {1, 1, 1});
    const Floats16 m = identity();
    EXPECT_EQ(a.picker->getQueueSize(), 0u);
    a.picker->addEntry(p1, 7, {cube.get()}, m.data());
    a.picker->addEntry(p1, 8, {cube.get()}, m.data());
    EXPECT_TRUE(a.picker->relocateEntry(p1, 1, 0, 0));
    EXPECT_TRUE(a.picker->dispose(p2));
    EXPECT_EQ(a.picker->getQueueSize(), 4u);
    a.picker->processQueue();
    EXPECT_EQ(a.picker->getQueueSize(), 0u);
    a.picker->relocateEntry(p1, 1, 0, 0);
    float distance = 0;
    const float o[3] = {0.5f, 0.5f, -5}, d[3] = {0, 0, 1};
    a.picker->getDistanceToShape(p1, 7, o, d, &distance, nullptr);
    EXPECT_EQ(a.picker->getQueueSize(), 0u) << "a query applies the queue";

    a.intersector->addEntry(i1, *cube, m.data(), a.triangulator);
    a.intersector->setOABBox(i1, *cube, a.triangulator);
    a.intersector->relocateHandle(i1, 1, 2, 3);
    a.intersector->dispose(i2);
    EXPECT_EQ(a.intersector->getQueueSize(), 4u);
    // Asking about i2 is enough to run its waiting disposal along with the other three commands.
    EXPECT_FALSE(a.intersector->intersects(i2, m.data(), false));
    EXPECT_EQ(a.intersector->getQueueSize(), 0u);
    for (int k = 0; k < 3; ++k)
        a.intersector->relocateHandle(i1, 1, 0, 0);
    EXPECT_EQ(a.intersector->getQueueSize(), 3u);
    a.intersector->processQueue();
    EXPECT_EQ(a.intersector->getQueueSize(), 0u);
}

TEST(ToolboxHandles, ClearedQueuesApplyNothing) {
    Objects s;
    const auto cube = boxMesh({0, 0, 0}, {1, 1, 1});
    const Floats16 m = identity();

    // After an add: the handle has no entries, so a later relocate does nothing.
    const std::uint64_t p = s.picker->createHandle();
    s.picker->addEntry(p, 1, {cube.get()}, m.data());
    s.picker->clearQueue();
    EXPECT_EQ(s.picker->getQueueSize(), 0u);
    // Clearing the queue drops the add but not the handle, so this relocation is queued for a live
    // handle and finds nothing to move when it runs.
    s.picker->relocateEntry(p, 5, 0, 0);
    s.picker->processQueue();
    EXPECT_EQ(s.octree().findEntries(p), nullptr);

    // After a dispose: the record and the entry stay.
    const std::uint64_t i = s.intersector->createHandle();
    s.intersector->addEntry(i, *cube, m.data(), s.triangulator);
    s.intersector->processQueue();
    s.intersector->dispose(i);
    // The record is freed when the disposal is applied, not when it is queued. Dropping the
    // command therefore leaves the handle usable, with its one part in place.
    s.intersector->clearQueue();
    s.intersector->processQueue();
    EXPECT_EQ(Intersector::getAssociatedIntersector(i), s.intersector.get());
    ASSERT_NE(s.tri().findEntry(i), nullptr);
    EXPECT_EQ(s.tri().findEntry(i)->parts.size(), 1u);

    s.picker->addEntry(p, 1, {cube.get()}, m.data());
    s.picker->processQueue();
    s.picker->dispose(p);
    s.picker->clearQueue();
    EXPECT_EQ(Picker::getAssociatedPicker(p), s.picker.get());
    ASSERT_NE(s.octree().findEntries(p), nullptr);
    EXPECT_EQ(s.octree().findEntries(p)->entries.size(), 1u);
}

TEST(ToolboxHandles, SharedMeshesAreTriangulatedOnceAndReleasedWithTheirHandles) {
    Objects s;
    // 16 vertices: cached and kept with the transform; 15: transformed into place.
    const auto big = gridMesh(3);
    ASSERT_EQ(big->vertices.size(), 16u);
    std::vector<util::Vector3f> v(big->vertices.begin(), big->vertices.begin() + 15);
    // The first 15 grid vertices, with faces that use only indices 0 to 14: one vertex fewer than
    // the 16 with which the intersector shares a mesh.
    const auto small = gnrtest::meshOf(v, {{0, 1, 5, 4}, {4, 5, 9, 8}, {8, 9, 13, 12}, {12, 13, 14}});
    const Floats16 m = translation(10, 20, 30);
    const std::uint64_t h1 = s.intersector->createHandle();
    const std::uint64_t h2 = s.intersector->createHandle();
    s.intersector->addEntry(h1, *big, m.data(), s.triangulator);
    // The identity matrix is a temporary that is gone before the queue runs, so addEntry has to
    // take over its 16 floats during the call.
    s.intersector->addEntry(h2, *big, identity().data(), s.triangulator);
    s.intersector->addEntry(h2, *small, m.data(), s.triangulator);
    s.intersector->processQueue();
    EXPECT_EQ(s.tri().getCache().size(), 1u) << "one triangulation for both handles";
    const auto* e1 = s.tri().findEntry(h1);
    const auto* e2 = s.tri().findEntry(h2);
    ASSERT_TRUE(e1 && e2);
    ASSERT_EQ(e2->parts.size(), 2u);
    EXPECT_EQ(e1->parts[0]->mesh, e2->parts[0]->mesh);
    ASSERT_TRUE(e1->parts[0]->transform.has_value());
    EXPECT_EQ(e1->parts[0]->transform->m, m);
    EXPECT_EQ(e1->parts[0]->mesh->vertices, positions(*big, identity())) << "the shared mesh keeps its own coordinates";
    ASSERT_TRUE(e1->parts[0]->mesh->edges.has_value()) << "the intersector's meshes carry edge lists";
    // A grid of 3 x 3 squares has 4 x 3 edges in each direction, 24 in all, at two indices apiece.
    // The diagonals that triangulation adds are not in the list.
    EXPECT_EQ(e1->parts[0]->mesh->edges->size(), 2u * 24);
    EXPECT_FALSE(e2->parts[1]->transform.has_value());
    EXPECT_EQ(e2->parts[1]->mesh->vertices, positions(*small, m));
    ASSERT_TRUE(e2->parts[1]->mesh->edges.has_value());

    // The cached mesh stays while one handle holds it, and goes after both disposals and a run.
    s.intersector->dispose(h1);
    s.intersector->processQueue();
    EXPECT_EQ(s.tri().getCache().size(), 1u);
    s.intersector->dispose(h2);
    s.intersector->processQueue();
    EXPECT_EQ(s.tri().getCache().size(), 0u);

    // The picker shares its meshes the same way; a mesh an add command still holds stays cached.
    const std::uint64_t p1 = s.picker->createHandle();
    const std::uint64_t p2 = s.picker->createHandle();
    s.picker->addEntry(p1, 1, {big.get(), small.get()}, m.data());
    s.picker->processQueue();
    // Both meshes are counted, the one with 15 vertices too: unlike the intersector, the picker
    // caches small meshes and keeps their transform apart.
    EXPECT_EQ(s.octree().getCache().size(), 2u);
    // The add takes hold of the cached mesh when it is queued, and it runs before the disposal of
    // p1. At the end of the run only the mesh that p1 alone used has left the cache.
    s.picker->addEntry(p2, 1, {big.get()}, m.data());
    s.picker->dispose(p1);
    s.picker->processQueue();
    EXPECT_EQ(s.octree().getCache().size(), 1u) << "the mesh p2 holds stays";
    EXPECT_FALSE(s.octree().findEntries(p2)->entries.at(1)->meshes[0]->edges.has_value());
    s.picker->dispose(p2);
    s.picker->processQueue();
    EXPECT_EQ(s.octree().getCache().size(), 0u);
}

TEST(ToolboxHandles, RelocationMovesAfterTheTransform) {
    Objects s;
    const auto big = gridMesh(3);
    const auto cube = boxMesh({0, 0, 0}, {1, 1, 1});
    // A projective transform (bottom row not 0, 0, 0, 1) and an affine one.
    const Floats16 projective = {2, 0, 0, 0.5f, 0, 3, 0, 0.25f, 0, 0, 4, 2, 5, 6, 7, 1};
    const Floats16 affine = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    const float dx = 1, dy = -2, dz = 0.5f;
    // The expected matrix is Tr x T, with columns stored one after another: each column gains the
    // offset times its own fourth element. For the projective matrix, column 0 is (2, 0, 0, 0.5)
    // and becomes (2.5, -1, 0.25, 0.5) under the offset (1, -2, 0.5). All these numbers are exact
    // in binary, hence the comparison without a tolerance.
    const auto expectMoved = [&](const Floats16& before, const Floats16& after) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(after[4 * j], before[4 * j] + dx * before[4 * j + 3]) << j;
            EXPECT_EQ(after[4 * j + 1], before[4 * j + 1] + dy * before[4 * j + 3]) << j;
            EXPECT_EQ(after[4 * j + 2], before[4 * j + 2] + dz * before[4 * j + 3]) << j;
            EXPECT_EQ(after[4 * j + 3], before[4 * j + 3]) << j;
        }
    };

    const std::uint64_t h = s.intersector->createHandle();
    s.intersector->addEntry(h, *big, projective.data(), s.triangulator);
    s.intersector->addEntry(h, *big, affine.data(), s.triangulator);
    s.intersector->addEntry(h, *cube, identity().data(), s.triangulator);
    // Before any box only the parts move.
    s.intersector->relocateHandle(h, dx, dy, dz);
    s.intersector->processQueue();
    const TriIntersector::Entry& entry = *s.tri().findEntry(h);
    EXPECT_FALSE(entry.box);
    expectMoved(projective, entry.parts[0]->transform->m);
    expectMoved(affine, entry.parts[1]->transform->m);
    // In an affine matrix the first three columns end in 0 and gain nothing; the last ends in 1
    // and goes from (5, 6, 7) to (6, 4, 7.5).
    Floats16 translated = affine;
    translated[12] += dx;
    translated[13] += dy;
    translated[14] += dz;
    EXPECT_EQ(entry.parts[1]->transform->m, translated) << "an affine transform moves only its translation";
    EXPECT_EQ(entry.parts[0]->mesh->vertices, positions(*big, identity())) << "the cached mesh is not touched";
    // The cube has only 8 vertices, so its transform was applied to the coordinates on adding, and
    // the move goes into the vertices themselves.
    EXPECT_EQ(entry.parts[2]->mesh->vertices, positions(*cube, translation(dx, dy, dz)));

    // A second box replaces the first; a relocation moves the box's vertices.
    s.intersector->setOABBox(h, *boxMesh({0, 0, 0}, {9, 9, 9}), s.triangulator);
    s.intersector->setOABBox(h, *cube, s.triangulator);
    s.intersector->relocateHandle(h, 10, 0, 0);
    s.intersector->processQueue();
    // The x coordinates run from 10 to 11. Had the first box stayed, they would reach 19.
    EXPECT_EQ(entry.box->vertices, positions(*cube, translation(10, 0, 0)));
    EXPECT_FALSE(entry.box->edges.has_value()) << "the box carries no edge list";

    // The picker: every entry's transform T becomes Tr x T, its box and octree rebuilt.
    const std::uint64_t p = s.picker->createHandle();
    s.picker->addEntry(p, 1, {cube.get()}, projective.data());
    s.picker->addEntry(p, 2, {cube.get()}, affine.data());
    s.picker->relocateEntry(p, dx, dy, dz);
    s.picker->processQueue();
    const auto& entries = s.octree().findEntries(p)->entries;
    // The picker keeps the transform even for this cube of 8 vertices, where the intersector would
    // have folded it into the coordinates.
    expectMoved(projective, entries.at(1)->transform.m);
    EXPECT_EQ(entries.at(2)->transform.m, translated);
    // The relocation for a handle without entries does nothing.
    const std::uint64_t empty = s.picker->createHandle();
    // True means that the handle is live and the command was queued, not that something will move.
    EXPECT_TRUE(s.picker->relocateEntry(empty, 1, 1, 1));
    s.picker->processQueue();
    EXPECT_EQ(s.octree().findEntries(empty), nullptr);
    const std::uint64_t emptyI = s.intersector->createHandle();
    s.intersector->relocateHandle(emptyI, 1, 1, 1);
    s.intersector->processQueue();
    EXPECT_EQ(s.tri().findEntry(emptyI), nullptr);
}

TEST(ToolboxHandles, TriangulationErrorsQueueNothingAndReleaseTheCache) {
    Objects s;
    // Face 0 names face 50 as its hole, which does not exist.
    auto broken = gridMesh(3);
    broken->holes = {0, 50, util::HOLE_GROUP_END};
    // This mesh stays under 16 vertices, so the intersector's uncached path is covered as well; a
    // box has no face 9.
    auto brokenSmall = boxMesh({0, 0, 0}, {1, 1, 1});
    brokenSmall->holes = {0, 9, util::HOLE_GROUP_END};
    const Floats16 m = identity();
    const std::uint64_t h = s.intersector->createHandle();
    const std::uint64_t p = s.picker->createHandle();
    // Checks both type and text of the exception. One of another type leaves the lambda and fails
    // the test in the framework's own handler.
    const auto expectThrows = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal hole index.");
        }
    };
    // Meshes are triangulated inside the call, on the caller's thread, which is why errors surface
    // here and not from processQueue.
    expectThrows([&] { s.intersector->addEntry(h, *broken, m.data(), s.triangulator); });
    expectThrows([&] { s.intersector->addEntry(h, *brokenSmall, m.data(), s.triangulator); });
    expectThrows([&] { s.intersector->setOABBox(h, *brokenSmall, s.triangulator); });
    expectThrows([&] { s.picker->addEntry(p, 1, {broken.get()}, m.data()); });
    EXPECT_EQ(s.intersector->getQueueSize(), 0u);
    EXPECT_EQ(s.picker->getQueueSize(), 0u);
    EXPECT_EQ(s.tri().getCache().size(), 0u);
    // The caches' locks were released: another thread gets on.
    const auto good = gridMesh(4);
    // The main thread could slip through a recursive lock that it still held itself; a second
    // thread would block on it, and join would hang. The join also comes before the queue sizes
    // are read.
    std::thread([&] {
        s.intersector->addEntry(h, *good, m.data(), s.triangulator);
        s.picker->addEntry(p, 1, {good.get()}, m.data());
    }).join();
    EXPECT_EQ(s.intersector->getQueueSize(), 1u);
    EXPECT_EQ(s.picker->getQueueSize(), 1u);
}

TEST(ToolboxHandles, DisposalReleasesRecordsAndDestructorsTheRest) {
    auto* picker = static_cast<OctreePicker*>(Picker::createPicker());
    auto* intersector = static_cast<TriIntersector*>(Intersector::createIntersector());
    const auto cube = boxMesh({0, 0, 0}, {1, 1, 1});
    util::Triangulator triangulator;
    // A handle that never got an entry still frees its record.
    const std::uint64_t bare = picker->createHandle();
    const std::uint64_t kept = picker->createHandle();
    picker->addEntry(kept, 1, {cube.get()}, identity().data());
    EXPECT_EQ(OctreePicker::Registry::liveCount(picker), 2u);
    picker->dispose(bare);
    picker->processQueue();
    EXPECT_EQ(OctreePicker::Registry::liveCount(picker), 1u);
    EXPECT_EQ(Picker::getAssociatedPicker(bare), nullptr);

    const std::uint64_t a = intersector->createHandle();
    // The returned value is dropped, so this record stays live with nobody holding its handle, and
    // the destructor has to free it. Three handles are made here and one is disposed, hence the
    // count of 2.
    intersector->createHandle();
    intersector->addEntry(a, *cube, identity().data(), triangulator);
    intersector->dispose(intersector->createHandle());
    intersector->processQueue();
    EXPECT_EQ(TriIntersector::Registry::liveCount(intersector), 2u);
    // A queued disposal is dropped with the queue, and the records still live go with the object
    // (the leak check of the sanitizer build holds it to that).
    intersector->dispose(a);
    delete picker;
    delete intersector;
    // The records are freed by now, so the answer has to come from bookkeeping outside the record
    // and not from memory at the address.
    EXPECT_EQ(Picker::getAssociatedPicker(kept), nullptr);
    EXPECT_EQ(Intersector::getAssociatedIntersector(a), nullptr);
}

// Handles are record addresses the bridge passes back: a disposed, forged or foreign value is
// answered as no handle, and nothing reads through it.
TEST(ToolboxHandles, DisposedAndForgedHandlesAreRefused) {
    Objects s;
    Objects other;
    const auto cube = boxMesh({0, 0, 0}, {1, 1, 1});
    const Floats16 m = identity();
    const std::uint64_t disposedP = s.picker->createHandle();
    s.picker->addEntry(disposedP, 1, {cube.get()}, m.data());
    s.picker->dispose(disposedP);
    s.picker->processQueue();
    const std::uint64_t disposedI = s.intersector->createHandle();
    s.intersector->addEntry(disposedI, *cube, m.data(), s.triangulator);
    s.intersector->dispose(disposedI);
    s.intersector->processQueue();
    // A value inside a live allocation that is no record, a made-up address, 0, and a live handle
    // of another object.
    std::vector<std::uint64_t> block(8, 0x4141414141414141u);
    // The first value points to readable memory, so a lookup that read through it would not crash
    // but return a nonsense owner, which the null checks below would catch.
    const std::uint64_t forged[] = {reinterpret_cast<std::uint64_t>(block.data()), 0xdeadbeef0000u, 0};
    // Position 1 holds the live handle of the other object; the loop and the closing checks rely
    // on that place.
    std::vector<std::uint64_t> pickerHandles{disposedP, other.picker->createHandle()};
    std::vector<std::uint64_t> intersectorHandles{disposedI, other.intersector->createHandle()};
    pickerHandles.insert(pickerHandles.end(), std::begin(forged), std::end(forged));
    intersectorHandles.insert(intersectorHandles.end(), std::begin(forged), std::end(forged));

    const std::array<float, 24> corners = regionCorners(perspectiveView({0, 0, 10}, {0, 0, 0}, 60, 1, 1, 100));
    const float o[3] = {0.5f, 0.5f, -5}, d[3] = {0, 0, 1};
    for (std::uint64_t h : pickerHandles) {
        // Compared by value and not by position: the other object's handle was made after the
        // disposal and may have been given the freed address, in which case the disposed value
        // names a live handle again.
        if (h != pickerHandles[1]) {
            EXPECT_EQ(Picker::getAssociatedPicker(h), nullptr);
        }
        EXPECT_FALSE(s.picker->relocateEntry(h, 1, 0, 0));
        EXPECT_FALSE(s.picker->dispose(h));
        s.picker->addEntry(h, 1, {cube.get()}, m.data());
        std::int32_t ids[4] = {-7, -7, -7, -7};
        EXPECT_EQ(s.picker->getIntersectingShapes(h, corners.data(), m.data(), false, ids, 4), 0);
        EXPECT_EQ(ids[0], -7);
        float distance = -7, normal[3] = {-7, -7, -7};
        EXPECT_FALSE(s.picker->getDistanceToShape(h, 1, o, d, &distance, normal));
        EXPECT_EQ(distance, -7);
        EXPECT_EQ(normal[0], -7);
    }
    EXPECT_EQ(s.picker->getQueueSize(), 0u) << "nothing is queued for them";
    for (std::uint64_t h : intersectorHandles) {
        if (h != intersectorHandles[1]) {
            EXPECT_EQ(Intersector::getAssociatedIntersector(h), nullptr);
        }
        s.intersector->addEntry(h, *cube, m.data(), s.triangulator);
        s.intersector->setOABBox(h, *cube, s.triangulator);
        s.intersector->relocateHandle(h, 1, 0, 0);
        s.intersector->dispose(h);
        EXPECT_FALSE(s.intersector->intersects(h, m.data(), false));
        EXPECT_FALSE(s.intersector->intersects(h, m.data(), true));
        float out[4][3] = {{-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}};
        EXPECT_EQ(s.intersector->snap(h, m.data(), o, d, out[0], out[1], out[2], out[3]), 0);
        float distance = -7;
        EXPECT_FALSE(s.intersector->getDistanceToHandle(h, o, d, &distance, out[0]));
        const std::int32_t viewport[4] = {0, 0, 4, 4};
        const std::vector<std::int32_t> mask(16, 1);
        EXPECT_FALSE(s.intersector->lassoIntersects(h, m.data(), viewport, mask.data(), 4, 4, 0, 0));
        EXPECT_EQ(distance, -7);
        EXPECT_EQ(out[0][0], -7);
        EXPECT_EQ(out[3][2], -7);
    }
    EXPECT_EQ(s.intersector->getQueueSize(), 0u);
    // The other objects' handles are untouched.
    other.picker->processQueue();
    other.intersector->processQueue();
    EXPECT_EQ(Picker::getAssociatedPicker(pickerHandles[1]), other.picker.get());
    EXPECT_EQ(other.octree().findEntries(pickerHandles[1]), nullptr);
    EXPECT_EQ(Intersector::getAssociatedIntersector(intersectorHandles[1]), other.intersector.get());
}

TEST(ToolboxHandles, QueriesOnHandlesWithoutEntriesWriteNothing) {
    Objects s;
    const Floats16 m = identity();
    const std::array<float, 24> corners = regionCorners(perspectiveView({0, 0, 10}, {0, 0, 0}, 60, 1, 1, 100));
    const float o[3] = {0.5f, 0.5f, -5}, d[3] = {0, 0, 1};
    const std::uint64_t p = s.picker->createHandle();
    std::int32_t ids[1] = {-7};
    // The handle is live here, unlike the refused ones, but without an add it has no entry, and
    // the answer is the same: nothing found, nothing written.
    EXPECT_EQ(s.picker->getIntersectingShapes(p, corners.data(), m.data(), true, ids, 1), 0);
    float distance = -7;
    EXPECT_FALSE(s.picker->getDistanceToShape(p, 0, o, d, &distance, nullptr));
    EXPECT_EQ(distance, -7);
    EXPECT_EQ(ids[0], -7);

    const std::uint64_t h = s.intersector->createHandle();
    float out[4][3] = {{-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}};
    EXPECT_FALSE(s.intersector->intersects(h, m.data(), true));
    EXPECT_EQ(s.intersector->snap(h, m.data(), o, d, out[0], out[1], out[2], out[3]), 0);
    EXPECT_FALSE(s.intersector->getDistanceToHandle(h, o, d, &distance, out[0]));
    EXPECT_EQ(distance, -7);
    // With an entry (a box, no parts) the distance query writes the largest float first.
    s.intersector->setOABBox(h, *boxMesh({5, 5, 5}, {6, 6, 6}), s.triangulator);
    // False comes back although the distance has changed, so callers must go by the return value.
    // The normal keeps its preset value.
    EXPECT_FALSE(s.intersector->getDistanceToHandle(h, o, d, &distance, out[0]));
    EXPECT_EQ(distance, HUGE_F);
    EXPECT_EQ(out[0][0], -7);
}

// A command that throws in the middle of a run is dropped; the commands after it stay queued, in
// order, ahead of those queued later, and the next run applies them.
TEST(ToolboxHandles, AFailingCommandKeepsTheRestOfTheQueue) {
    Objects s;
    const auto cube = boxMesh({0, 0, 0}, {1, 1, 1});
    const Floats16 m = identity();
    const std::uint64_t h = s.intersector->createHandle();
    s.intersector->addEntry(h, *cube, m.data(), s.triangulator);
    s.tri().queue(std::make_unique<ThrowingCommand<TriIntersector, TriIntersector::Command>>());
    s.intersector->addEntry(h, *cube, translation(5, 0, 0).data(), s.triangulator);
    s.intersector->dispose(s.intersector->createHandle());
    // The run applies the first add, drops the throwing command and passes its exception on. The
    // second add and the disposal are left, which makes the queue size 2.
    EXPECT_THROW(s.intersector->processQueue(), std::runtime_error);
    EXPECT_EQ(s.tri().findEntry(h)->parts.size(), 1u);
    EXPECT_EQ(s.intersector->getQueueSize(), 2u);
    // Lands behind the two kept commands. The cube's first vertex has x = 0; the kept add puts it
    // at 5 and this relocation at 6. Run the other way round, it would stay at 5.
    s.intersector->relocateHandle(h, 1, 0, 0);
    s.intersector->processQueue();
    const auto& parts = s.tri().findEntry(h)->parts;
    ASSERT_EQ(parts.size(), 2u);
    // The relocation queued after the failure came after the kept add.
    EXPECT_EQ(parts[1]->mesh->vertices[0], 6.0f);
    EXPECT_EQ(TriIntersector::Registry::liveCount(&s.tri()), 1u) << "the kept dispose ran";

    const std::uint64_t p = s.picker->createHandle();
    s.octree().queue(std::make_unique<ThrowingCommand<OctreePicker, OctreePicker::Command>>());
    s.picker->addEntry(p, 3, {cube.get()}, m.data());
    float distance = 0;
    const float o[3] = {0.5f, 0.5f, -5}, d[3] = {0, 0, 1};
    // A query applies the queue first, so an error in a command comes out of the query. The add
    // behind it waits, and the second query applies it and finds the shape.
    EXPECT_THROW(s.picker->getDistanceToShape(p, 3, o, d, &distance, nullptr), std::runtime_error);
    EXPECT_EQ(s.picker->getQueueSize(), 1u);
    EXPECT_TRUE(s.picker->getDistanceToShape(p, 3, o, d, &distance, nullptr));
    // The ray starts at z = -5 and meets the cube's face at z = 0, 5 units on.
    EXPECT_EQ(distance, 5.0f);
}
