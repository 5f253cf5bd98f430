/*
 * Eight producer threads and two query threads share one picker and one intersector, and the end
 * state is compared with single-thread replays. Each producer's commands are drawn up front from a
 * seed, so the same list can run twice: against the shared objects amid the contention, and
 * against fresh objects. The comparison can be exact because a producer touches no handle but its
 * own, which keeps the order of commands per handle the same in both runs. The query threads
 * assert nothing; they apply the queues at moments left to chance. Comparing starts once the
 * threads are joined and the queues processed.
 */
#include "ToolboxTestSupport.h"

#include "OctreePicker.h"
#include "TriIntersector.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace toolboxtest;
using toolbox::OctreePicker;
using toolbox::TriIntersector;

// One producer's script: operations on its own handles (index into its picker or intersector
// handles), replayed alike on the shared objects and, alone, on objects of its own.
struct Op {
    enum Kind { PICK_ADD, PICK_MOVE, PICK_DISPOSE, TRI_ADD, TRI_BOX, TRI_MOVE, TRI_DISPOSE } kind;
    std::size_t handle;
    std::size_t mesh;
    std::uint32_t id;
    Floats16 transform;
    float offset[3];
};

// Handles of each kind per producer. Handle 0 is the disposed one and handle 1 is looked up as a
// survivor, so the test needs at least two.
constexpr std::size_t HANDLES = 3;

// The seed settles the whole list. The draws inside a braced initialiser run from left to right,
// so the sequence does not depend on how a compiler orders function arguments. With 3 handles a
// script holds 6 adds, 60 random operations and 2 disposals, 68 in all.
std::vector<Op> script(unsigned seed, std::size_t meshes) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<std::size_t> handle(0, HANDLES - 1), mesh(0, meshes - 1);
    std::uniform_real_distribution<float> move(-1, 1);
    std::vector<Op> ops;
    // Every handle gets an entry first; handle 0 of each kind is disposed at the end.
    for (std::size_t h = 0; h < HANDLES; ++h) {
        ops.push_back({Op::PICK_ADD, h, mesh(rng), 1, randomTransform(rng, 5), {}});
        ops.push_back({Op::TRI_ADD, h, mesh(rng), 0, randomTransform(rng, 5), {}});
    }
    for (int i = 0; i < 60; ++i) {
        Op op{Op::PICK_ADD,
              handle(rng),
              mesh(rng),
              std::uint32_t(rng() % 4),
              randomTransform(rng, 5),
              {move(rng), move(rng), move(rng)}};
        // Draws 4 and 5 both land in the default case, so intersector moves come up about twice as
        // often as each other kind.
        switch (kind(rng)) {
        case 0:
            op.kind = Op::PICK_ADD;
            break;
        case 1:
            op.kind = Op::PICK_MOVE;
            break;
        case 2:
            op.kind = Op::TRI_ADD;
            break;
        case 3:
            op.kind = Op::TRI_BOX;
            break;
        default:
            op.kind = Op::TRI_MOVE;
            break;
        }
        ops.push_back(op);
    }
    // Disposals come last, so no operation of this script reaches handle 0 after them. Their mesh
    // index of 0 still has to be valid, since run looks the mesh up before it switches on the
    // kind.
    ops.push_back({Op::PICK_DISPOSE, 0, 0, 0, {}, {}});
    ops.push_back({Op::TRI_DISPOSE, 0, 0, 0, {}, {}});
    return ops;
}

struct Handles {
    std::vector<std::uint64_t> picker;
    std::vector<std::uint64_t> intersector;
};

// Queues a script's commands and returns the handles it made, without processing a queue itself,
// so on the replay objects the commands wait until the caller runs them. Handles are made in
// advance in a fixed order and op.handle is an index into them; that is how one script fits two
// sets of objects whose handle values differ.
Handles run(const std::vector<Op>& ops, Picker& picker, Intersector& intersector,
            const std::vector<std::unique_ptr<util::Mesh>>& meshes) {
    // One per call, so producers running at the same time do not share one through addEntry and
    // setOABBox.
    util::Triangulator triangulator;
    Handles h;
    for (std::size_t i = 0; i < HANDLES; ++i) {
        h.picker.push_back(picker.createHandle());
        h.intersector.push_back(intersector.createHandle());
    }
    for (const Op& op : ops) {
        const util::Mesh& mesh = *meshes[op.mesh];
        switch (op.kind) {
        case Op::PICK_ADD:
            picker.addEntry(h.picker[op.handle], op.id, {&mesh}, op.transform.data());
            break;
        case Op::PICK_MOVE:
            picker.relocateEntry(h.picker[op.handle], op.offset[0], op.offset[1], op.offset[2]);
            break;
        case Op::PICK_DISPOSE:
            picker.dispose(h.picker[op.handle]);
            break;
        case Op::TRI_ADD:
            intersector.addEntry(h.intersector[op.handle], mesh, op.transform.data(), triangulator);
            break;
        case Op::TRI_BOX:
            intersector.setOABBox(h.intersector[op.handle], mesh, triangulator);
            break;
        case Op::TRI_MOVE:
            intersector.relocateHandle(h.intersector[op.handle], op.offset[0], op.offset[1], op.offset[2]);
            break;
        case Op::TRI_DISPOSE:
            intersector.dispose(h.intersector[op.handle]);
            break;
        }
    }
    return h;
}

// Compares contents and not addresses, because the replay objects build meshes of their own. The
// edge lists match when both are absent or both hold the same values.
bool sameMesh(const util::TriangleMesh& a, const util::TriangleMesh& b) {
    return a.vertices == b.vertices && a.indices == b.indices && a.edges == b.edges;
}

// A failed ASSERT returns from this helper only, so the caller goes on to the next handle. Floats
// are compared exactly: equal commands in equal order have to give equal values.
void expectSamePickerState(const OctreePicker::HandleEntries* got, const OctreePicker::HandleEntries* want) {
    ASSERT_EQ(got == nullptr, want == nullptr);
    if (got == nullptr)
        return;
    ASSERT_EQ(got->entries.size(), want->entries.size());
    for (auto g = got->entries.begin(), w = want->entries.begin(); g != got->entries.end(); ++g, ++w) {
        EXPECT_EQ(g->first, w->first);
        EXPECT_EQ(g->second->transform.m, w->second->transform.m);
        ASSERT_EQ(g->second->meshes.size(), w->second->meshes.size());
        for (std::size_t i = 0; i < g->second->meshes.size(); ++i)
            EXPECT_TRUE(sameMesh(*g->second->meshes[i], *w->second->meshes[i]));
    }
    EXPECT_EQ(got->octree->getCentre(), want->octree->getCentre());
    EXPECT_EQ(got->octree->getHalfSize(), want->octree->getHalfSize());
    EXPECT_EQ(got->octree->collectValues().size(), want->octree->collectValues().size());
}

void expectSameIntersectorState(const TriIntersector::Entry* got, const TriIntersector::Entry* want) {
    ASSERT_EQ(got == nullptr, want == nullptr);
    if (got == nullptr)
        return;
    ASSERT_EQ(got->box == nullptr, want->box == nullptr);
    if (got->box) {
        EXPECT_TRUE(sameMesh(*got->box, *want->box));
    }
    // Parts are matched by position, so the order of the adds counts too.
    ASSERT_EQ(got->parts.size(), want->parts.size());
    for (std::size_t i = 0; i < got->parts.size(); ++i) {
        EXPECT_TRUE(sameMesh(*got->parts[i]->mesh, *want->parts[i]->mesh));
        ASSERT_EQ(got->parts[i]->transform.has_value(), want->parts[i]->transform.has_value());
        if (got->parts[i]->transform) {
            EXPECT_EQ(got->parts[i]->transform->m, want->parts[i]->transform->m);
        }
    }
}

} // namespace

// 8 producers add, relocate and dispose on handles of their own while 2 threads run every query
// (and apply the queues) on both objects, on live and disposed handles alike. Afterwards each
// handle's state equals a one-thread replay of its producer's commands.
TEST(ToolboxConcurrency, ProducersAndQueriesEndInTheReplayedState) {
    std::mt19937 rng(8);
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(gridMesh(3)); // 16 vertices: shared through the caches
    meshes.push_back(gridMesh(5));
    meshes.push_back(boxMesh({0, 0, 0}, {1, 2, 3})); // 8: moved into place
    meshes.push_back(randomSoup(rng, 3, 1));
    meshes.push_back(randomSoup(rng, 8, 2));

    std::unique_ptr<Picker> picker(Picker::createPicker());
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    constexpr unsigned PRODUCERS = 8;
    std::vector<std::vector<Op>> scripts;
    for (unsigned t = 0; t < PRODUCERS; ++t)
        scripts.push_back(script(100 + t, meshes.size()));

    std::mutex published;
    std::vector<std::uint64_t> pickerHandles, intersectorHandles;
    std::atomic<unsigned> running{PRODUCERS};
    // Sized before the threads start: each producer assigns its own element, and the vector does
    // not reallocate under them.
    std::vector<Handles> handles(PRODUCERS);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < PRODUCERS; ++t) {
        // t is captured by value because the loop variable changes while the thread runs; the rest
        // is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Handles are made inside run; publish them for the queries once made.
            handles[t] = run(scripts[t], *picker, *intersector, meshes);
            {
                // Both lists grow under one lock and by the same number, so a query thread that
                // finds pickerHandles non-empty may index intersectorHandles too.
                std::lock_guard lock(published);
                pickerHandles.insert(pickerHandles.end(), handles[t].picker.begin(), handles[t].picker.end());
                intersectorHandles.insert(intersectorHandles.end(), handles[t].intersector.begin(),
                                          handles[t].intersector.end());
            }
            --running;
        });
    }
    for (unsigned q = 0; q < 2; ++q) {
        threads.emplace_back([&, q] {
            std::mt19937 local(q);
            const Floats16 clip = perspectiveView({0, 0, 20}, {0, 0, 0}, 50, 1, 1, 50);
            const std::array<float, 24> corners = regionCorners(clip);
            const float o[3] = {0.3f, 0.2f, 20}, d[3] = {0, 0, -1};
            const std::vector<std::int32_t> mask(64 * 64, 1);
            const std::int32_t viewport[4] = {0, 0, 64, 64};
            while (running.load() > 0) {
                // Both stay 0, which is no handle, until the first producer has published; the
                // queries run all the same.
                std::uint64_t p = 0, h = 0;
                {
                    std::lock_guard lock(published);
                    if (!pickerHandles.empty()) {
                        p = pickerHandles[local() % pickerHandles.size()];
                        h = intersectorHandles[local() % intersectorHandles.size()];
                    }
                }
                // The answers are not checked, since they depend on how far the producers have
                // come.
                std::int32_t ids[64];
                float distance, normal[3], out[4][3];
                picker->getIntersectingShapes(p, corners.data(), clip.data(), local() % 2 == 0, ids, 64);
                picker->getDistanceToShape(p, std::int32_t(local() % 4), o, d, &distance, normal);
                intersector->intersects(h, clip.data(), local() % 2 == 0);
                intersector->snap(h, clip.data(), o, d, out[0], out[1], out[2], out[3]);
                intersector->getDistanceToHandle(h, o, d, &distance, normal);
                intersector->lassoIntersects(h, clip.data(), viewport, mask.data(), 64, 64, 0, 0);
                picker->processQueue();
                intersector->processQueue();
                (void)picker->getQueueSize();
                (void)intersector->getQueueSize();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Applies what was queued after the last run by a query thread.
    picker->processQueue();
    intersector->processQueue();

    // A disposed handle's record is freed, so its address may come back as a later handle of
    // another producer; only a value that no live handle took must be refused.
    std::set<std::uint64_t> livePickerHandles, liveIntersectorHandles;
    for (const Handles& h : handles) {
        livePickerHandles.insert(h.picker.begin() + 1, h.picker.end());
        liveIntersectorHandles.insert(h.intersector.begin() + 1, h.intersector.end());
    }
    for (unsigned t = 0; t < PRODUCERS; ++t) {
        // Say producer 5's handle 2 got the address that producer 1's handle 0 gave up: looking up
        // the old value then rightly finds the picker, so the check is left out.
        if (livePickerHandles.count(handles[t].picker[0]) == 0) {
            EXPECT_EQ(Picker::getAssociatedPicker(handles[t].picker[0]), nullptr) << "disposed";
        }
        EXPECT_EQ(Picker::getAssociatedPicker(handles[t].picker[1]), picker.get());
    }

    const auto& octree = static_cast<OctreePicker&>(*picker);
    const auto& tri = static_cast<TriIntersector&>(*intersector);
    for (unsigned t = 0; t < PRODUCERS; ++t) {
        std::unique_ptr<Picker> replayPicker(Picker::createPicker());
        std::unique_ptr<Intersector> replayIntersector(Intersector::createIntersector());
        // Here one thread queues all 68 commands and one run applies them, while the shared
        // objects applied the same commands in batches of chance size. Equal results show that the
        // batching made no difference.
        const Handles replay = run(scripts[t], *replayPicker, *replayIntersector, meshes);
        replayPicker->processQueue();
        replayIntersector->processQueue();
        for (std::size_t i = 0; i < HANDLES; ++i) {
            SCOPED_TRACE(testing::Message() << "producer " << t << " handle " << i);
            // The disposed handle 0 names another producer's live entry when its address came
            // back; that entry is compared under its own producer.
            if (i != 0 || livePickerHandles.count(handles[t].picker[0]) == 0)
                expectSamePickerState(octree.findEntries(handles[t].picker[i]),
                                      static_cast<OctreePicker&>(*replayPicker).findEntries(replay.picker[i]));
            // The intersector's live set decides here, since an address can come back as a handle
            // of one kind and not of the other.
            if (i != 0 || liveIntersectorHandles.count(handles[t].intersector[0]) == 0)
                expectSameIntersectorState(
                    tri.findEntry(handles[t].intersector[i]),
                    static_cast<TriIntersector&>(*replayIntersector).findEntry(replay.intersector[i]));
        }
    }
    // One record per handle that was not disposed: 8 x (3 - 1) = 16 for each object.
    EXPECT_EQ(OctreePicker::Registry::liveCount(picker.get()), PRODUCERS * (HANDLES - 1));
    EXPECT_EQ(TriIntersector::Registry::liveCount(intersector.get()), PRODUCERS * (HANDLES - 1));
}
