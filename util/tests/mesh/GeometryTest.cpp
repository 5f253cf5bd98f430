/*
 * Tests the reference-counted geometry and its handle: when a change copies and when it works in
 * place, what the fit, mirror and placing transforms give, and whether counts and cached boxes
 * hold up under threads. Many tests keep the raw pointer from before a change: a different pointer
 * afterwards means that a copy was made. A newly built geometry counts as shared content, so it is
 * changed in place only after claim, makeUnique or an earlier change has made it private and while
 * one handle holds it. Destruction is seen through a mesh subclass that bumps a counter. The
 * threaded tests either step two threads in a fixed order or let many run freely.
 */
#include "MeshTestSupport.h"

#include "util/Geometry.h"
#include "util/TrimPlane.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace meshtest;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;

// A geometry made from meshes counts the meshes it destroys, through a mesh subclass.
struct CountedMesh : Mesh {
    // The counter belongs to the test and must outlive every geometry that holds this mesh.
    explicit CountedMesh(int* destroyed) : Mesh(square()), mDestroyed(destroyed) {}
    // A plain int is enough even in the threaded tests, because it is read only after a join or
    // after a step handed back under a mutex.
    ~CountedMesh() override { ++*mDestroyed; }
    int* mDestroyed;
};

// Returns a geometry that no handle holds yet: the caller wraps it in a GeometryPtr or calls
// destroy. The default quad spans 2 by 4 by 1, three different extents, so mixed-up axes show in
// the box and fit tests.
Geometry* makeGeometry(std::vector<Vector3f> vertices = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 1}}) {
    return new Geometry("g", std::make_unique<Mesh>("m", vertices, std::vector<Polygon>{face(vertices, {0, 1, 2, 3})}));
}

TEST(GeometryTest, PtrKeepsAliveAndDestroys) {
    int destroyed = 0;
    {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::make_unique<CountedMesh>(&destroyed));
        meshes.push_back(std::make_unique<CountedMesh>(&destroyed));
        GeometryPtr a(new Geometry("two", std::move(meshes)));
        EXPECT_EQ(a->getRefCount(), 1);
        {
            GeometryPtr b = a;
            EXPECT_EQ(a->getRefCount(), 2);
            GeometryPtr c;
            c = b;
            EXPECT_EQ(a->getRefCount(), 3);
            c.reset();
            EXPECT_FALSE(c);
        }
        // b has left its scope and c was reset, so the count falls from 3 back to 1 and nothing is
        // destroyed.
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(a->getRefCount(), 1);
        a.reset(a.get()); // resetting to the same geometry keeps it
        EXPECT_EQ(destroyed, 0);
        // A move hands the hold over without changing the count, which leaves a empty and moved as
        // the last handle.
        GeometryPtr moved = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(moved->getMeshCount(), 2u);
    }
    // The inner scope has ended and dropped the last handle, which destroys both meshes, each
    // once.
    EXPECT_EQ(destroyed, 2);

    // Null handles can be copied and made unique; both leave them null.
    GeometryPtr null;
    GeometryPtr copy = null;
    Geometry::makeUnique(copy);
    EXPECT_FALSE(copy);
    Geometry* temporary = makeGeometry();
    temporary->destroy(); // never held
}

TEST(GeometryTest, FitBoxChangeCopiesASharedGeometryOnce) {
    GeometryPtr first(makeGeometry());
    Geometry::makeUnique(first); // shared content: even a single holder gets a copy
    EXPECT_FALSE(first->isSharedContent());
    // From here the geometry has two holders, so a real change through first must not be seen
    // through second.
    GeometryPtr second = first;
    Geometry* original = first.get();

    Geometry::setFitBox(first, {1, 1, 1}, {0, 0, 0}); // the same box: nothing happens
    EXPECT_EQ(first.get(), original);
    EXPECT_EQ(original->getRefCount(), 2);

    // A new box with two holders: first moves on to a copy, while the original keeps its default
    // box and second as its only holder.
    Geometry::setFitBox(first, {2, 2, 2}, {0, 1, 0});
    EXPECT_NE(first.get(), original);
    EXPECT_EQ(second.get(), original);
    EXPECT_EQ(original->getRefCount(), 1);
    EXPECT_TRUE(Geometry::hasDefaultFitBox(second));
    EXPECT_FALSE(Geometry::hasDefaultFitBox(first));

    Geometry* copy = first.get();
    Geometry::setFitBox(first, {3, 3, 3}, {0, 0, 0}); // held once, not shared content: in place
    EXPECT_EQ(first.get(), copy);
    EXPECT_EQ(first->getFitSize(), (std::array<float, 3>{3, 3, 3}));
}

TEST(GeometryTest, ReadOnlyGeometryWithOneHolderIsCopiedOnce) {
    GeometryPtr holder(makeGeometry());
    Geometry* original = holder.get();
    EXPECT_TRUE(original->isSharedContent());
    // One holder is not enough to write in place while the geometry is shared content, so this
    // call copies.
    Geometry::reverseNormals(holder);
    Geometry* copy = holder.get();
    // Only the address of the original is compared here. Its single handle has moved on, so it
    // must not be dereferenced any more.
    EXPECT_NE(copy, original);
    EXPECT_FALSE(copy->isSharedContent());
    EXPECT_LT(copy->getMesh(0).faces[0].normal.z, 0.0f);
    // The copy is private, so this call turns the normal back in place and the pointer stays.
    Geometry::reverseNormals(holder);
    EXPECT_EQ(holder.get(), copy);
    EXPECT_GT(copy->getMesh(0).faces[0].normal.z, 0.0f);
}

TEST(GeometryTest, CopyOfATrimPlaneIsAPlainMesh) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A mesh subclass placed in the geometry. Both copying constructors below must turn it into a
    // plain Mesh with the same vertices and face.
    auto plane = std::make_unique<util::TrimPlane>("trim", v[0], v[1], v, Polygon({0, 1, 2, 3}));
    GeometryPtr holder(new Geometry("with trim plane", std::move(plane)));
    const GeometryPtr copy(new Geometry(*holder));
    const Mesh& mesh = copy->getMesh(0);
    EXPECT_EQ(dynamic_cast<const util::TrimPlane*>(&mesh), nullptr);
    EXPECT_EQ(mesh.vertices, v);
    EXPECT_EQ(mesh.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));

    Matrixf t = Matrixf::identity();
    Matrixf::translateXYZ(t, 0, 0, 2);
    // No handle holds this geometry, so the test must end it with destroy. The move by 2 in z
    // takes vertex 2 from (1, 1, 0) to (1, 1, 2).
    Geometry* moved = new Geometry(*holder, t);
    EXPECT_EQ(dynamic_cast<const util::TrimPlane*>(&moved->getMesh(0)), nullptr);
    EXPECT_EQ(moved->getMesh(0).vertices[2], (Vector3f{1, 1, 2}));
    moved->destroy();
}

TEST(GeometryTest, BoundingBoxAndFitTransform) {
    GeometryPtr holder(makeGeometry());
    const auto box = holder->getBoundingBox();
    EXPECT_EQ(box, (std::array<float, 6>{0, 0, 0, 2, 4, 1}));

    // The default box normalises into the unit cube.
    const Matrixf fit = holder->getFitTrafo();
    Vector3f p;
    // The box starts at the origin, so each coordinate is divided by its extent: 2/2, 4/4 and 1/1.
    // The centre below lands on 0.5 in each axis.
    Matrixf::transformPoint(fit, Vector3f{2, 4, 1}, p);
    expectNear(p, Vector3f{1, 1, 1});
    Matrixf::transformPoint(fit, Vector3f{1, 2, 0.5f}, p);
    expectNear(p, Vector3f{0.5f, 0.5f, 0.5f});

    // Size 0 becomes 1e-5, -0.5 stays, and the offset moves the minimum.
    Geometry::setFitBox(holder, {0, -0.5f, 3}, {10, 20, 30});
    const Matrixf sized = holder->getFitTrafo();
    // Per axis the result is offset plus size times the normalised coordinate. The box maximum has
    // 1 in each axis: 10 + 1 * 1e-5, 20 - 0.5 = 19.5 and 30 + 3 = 33.
    Matrixf::transformPoint(sized, Vector3f{2, 4, 1}, p);
    expectNear(p, Vector3f{10 + 1e-5f, 19.5f, 33});
    Matrixf::transformPoint(sized, Vector3f{0, 0, 0}, p);
    expectNear(p, Vector3f{10, 20, 30});
}

TEST(GeometryTest, DegenerateAxisKeepsTheFitSize) {
    // A flat geometry: y has no extent, so its factor is s itself, not s / 0.
    GeometryPtr flat(makeGeometry({{1, 5, 0}, {3, 5, 0}, {3, 5, 2}, {1, 5, 2}}));
    Geometry::setFitBox(flat, {1, 2, 1}, {0, 0, 0});
    const Matrixf fit = flat->getFitTrafo();
    // Element 5 is the y scale. The minimum is subtracted before scaling, so y = 5 goes to (5 - 5)
    // * 2 = 0.
    EXPECT_EQ(fit[5], 2.0f);
    Vector3f p;
    Matrixf::transformPoint(fit, Vector3f{3, 5, 2}, p);
    expectNear(p, Vector3f{1, 0, 1});
}

TEST(GeometryTest, EmptyGeometryBoxIsInverted) {
    GeometryPtr empty(new Geometry("empty", std::vector<std::unique_ptr<Mesh>>{}));
    const auto box = empty->getBoundingBox();
    for (int a = 0; a < 3; ++a) {
        // With no mesh the box keeps its starting values, minimum above maximum, so merging it
        // with another box by min and max leaves the other one unchanged.
        EXPECT_EQ(box[a], 3.4028235e38f);
        EXPECT_EQ(box[3 + a], -3.4028235e38f);
    }
}

TEST(GeometryTest, MirrorAboutTheBoxMaximum) {
    std::vector<Vector3f> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back(Vector3f{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    const std::vector<Vector3f> shifted = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.25f, 1, 0}};
    GeometryPtr holder(makeGeometry(shifted));
    Geometry::mirror(holder, true, false, false);
    // Fetched after the mirroring, because holder may point to a copy by then. With the box from 0
    // to 1 in x, x becomes 1 - x: 0 goes to 1 and 0.25 to 0.75, while y and z stay.
    const Mesh& m = holder->getMesh(0);
    EXPECT_EQ(m.vertices[0], (Vector3f{1, 0, 0}));
    EXPECT_EQ(m.vertices[3], (Vector3f{0.75f, 1, 0}));
    // Winding stays, so the recomputed normal turns over.
    EXPECT_EQ(m.faces[0].normal, (Vector3f{0, 0, -1}));
}

} // namespace

namespace {

// Worker threads share a read-only geometry: they copy and drop handles and ask every mesh for
// its cached box at the same time.
TEST(GeometryTest, RemoveFacelessMeshesKeepsTheOrderOfTheOthers) {
    // Two of the four meshes have no faces, one with an edge and one with vertices only. Both must
    // go, and "a" and "b" keep their order.
    int destroyed = 0;
    const std::vector<Vector3f> line{{0, 0, 0}, {1, 0, 0}};
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::make_unique<Mesh>("a", square().vertices, square().faces));
    auto edgesOnly = std::make_unique<CountedMesh>(&destroyed);
    // The edge does not save this mesh: what counts is whether it has faces.
    edgesOnly->faces.clear();
    edgesOnly->edges.emplace_back(0, 1, Vector3f{0, 0, 1});
    meshes.push_back(std::move(edgesOnly));
    meshes.push_back(std::make_unique<Mesh>("b", square().vertices, square().faces));
    meshes.push_back(std::make_unique<Mesh>("empty", line, std::vector<Polygon>{}));
    GeometryPtr g(new Geometry("g", std::move(meshes)));

    EXPECT_EQ(g->removeFacelessMeshes(), 2u);
    // Two meshes were removed, but only the one with edges is a counting mesh.
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(g->getMeshCount(), 2u);
    EXPECT_EQ(g->getMesh(0).name, "a");
    EXPECT_EQ(g->getMesh(1).name, "b");

    // A second call finds nothing to remove, returns 0 and leaves the first mesh at its address.
    const Mesh* first = &g->getMesh(0);
    EXPECT_EQ(g->removeFacelessMeshes(), 0u);
    EXPECT_EQ(&g->getMesh(0), first);
}

// Three meshes: faces with vertex normals and UVs, edges with stored directions, points.
std::vector<std::unique_ptr<Mesh>> placeableMeshes() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {3, 0, 0}, {3, 1, 2}, {0, 1, 2}, {1, 5, 1}};
    std::vector<Polygon> faces{face(v, {0, 1, 2, 3}), face(v, {3, 2, 4})};
    // Corners share two vertex normals, the second of them not along an axis, so a rotation that
    // skips the normals or mixes up the indices shows.
    faces[0].normalIndices = {0, 0, 1, 1};
    faces[1].normalIndices = {1, 1, 1};
    faces[0].uvIndices[0] = {0, 1, 2, 3};
    // The set has four UVs for five vertices, so UV and vertex indices differ: the last corner is
    // vertex 4 but UV 1.
    faces[1].uvIndices[0] = {3, 2, 1};
    auto surface = std::make_unique<Mesh>("surface", v, std::vector<Vector3f>{{0, 1, 0}, {0, 0.6f, 0.8f}},
                                          std::vector<std::vector<util::Vector2f>>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                          faces, util::Material());
    auto lines =
        std::make_unique<Mesh>("lines", std::vector<Vector3f>{{1, 2, 3}, {4, 2, 7}, {4, 5, 7}},
                               std::vector<Polygon>{Polygon(0, 1, Vector3f{0, 1, 0}), Polygon(1, 2, Vector3f{1, 0, 0})},
                               std::vector<Polygon>{}, util::Material());
    // A point has no edge or area from which a direction could be recomputed, so the stored one
    // has to be carried through the placing.
    auto dots = std::make_unique<Mesh>(
        "dots", std::vector<Vector3f>{{-1, 0, 2}, {2, 2, 2}}, std::vector<Polygon>{},
        std::vector<Polygon>{Polygon(0, Vector3f{0, 0, 1}), Polygon(1, Vector3f{0, 1, 0})}, util::Material());
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::move(surface));
    meshes.push_back(std::move(lines));
    meshes.push_back(std::move(dots));
    return meshes;
}

TEST(GeometryTest, PlaceGivesThePlacedCopyAndChangesOnlyAPrivateGeometry) {
    Matrixf m;
    // Turning about all three axes and moving leaves no coordinate in place by chance.
    Matrixf::fromEulerAngles(m, 30, -70, 10);
    Matrixf::translate(m, Vector3f{4, -2, 9});
    struct Case {
        const char* name;
        bool claim;        // the geometry is claimed by its single holder first
        bool secondHolder; // another handle holds it when it is placed
        bool trimPlane;    // a mesh subclass among the meshes
        // The expected outcome: the handle still points to the same geometry after placing. This
        // needs a private geometry, a single holder and plain meshes only.
        bool inPlace;
    };
    const Case cases[] = {
        {"private", true, false, false, true},
        {"shared content", false, false, false, false},
        {"held twice", true, true, false, false},
        {"mesh subclass", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since the geometry takes over the meshes.
        auto meshes = placeableMeshes();
        if (c.trimPlane) {
            const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            // Placing gives plain meshes, so a geometry holding this subclass is replaced by a
            // copy even when it is private and held once.
            meshes.push_back(std::make_unique<util::TrimPlane>("trim", v[0], v[1], v, Polygon({0, 1, 2, 3})));
        }
        GeometryPtr holder(new Geometry("placed", std::move(meshes)));
        if (c.claim) {
            Geometry::claim(holder);
            Geometry* claimed = holder.get();
            // A box other than the default shows that placing carries the fit size and offset
            // along.
            Geometry::setFitBox(holder, {2, 3, 4}, {1, 0, -1});
            ASSERT_EQ(holder.get(), claimed); // private: changed in place
        }
        EXPECT_EQ(holder->isSharedContent(), !c.claim);
        // Both are taken before the placing, as separate geometries, so they do not raise the
        // holder's count and cannot turn the in-place case into a copy.
        const GeometryPtr expected(new Geometry(*holder, m));
        const GeometryPtr snapshot(new Geometry(*holder));
        GeometryPtr other;
        if (c.secondHolder)
            other = holder;
        (void)holder->getBoundingBox(); // a cached box must not survive the placing
        Geometry* before = holder.get();
        Geometry::place(holder, m);
        EXPECT_EQ(holder.get() == before, c.inPlace);
        // Either way the result is private: a copy made by placing is not shared content, even if
        // its source was.
        EXPECT_FALSE(holder->isSharedContent());
        EXPECT_EQ(holder->getName(), expected->getName());
        EXPECT_EQ(holder->getFitSize(), expected->getFitSize());
        EXPECT_EQ(holder->getFitOffset(), expected->getFitOffset());
        EXPECT_EQ(holder->getBoundingBox(), expected->getBoundingBox());
        ASSERT_EQ(holder->getMeshCount(), expected->getMeshCount());
        for (std::size_t i = 0; i < expected->getMeshCount(); ++i) {
            SCOPED_TRACE(i);
            expectSameMesh(holder->getMesh(i), expected->getMesh(i));
            EXPECT_EQ(dynamic_cast<const util::TrimPlane*>(&holder->getMesh(i)), nullptr);
        }
        // The second handle keeps the original geometry, whose meshes must equal the snapshot
        // taken before the placing.
        if (other) {
            ASSERT_EQ(other.get(), before);
            for (std::size_t i = 0; i < snapshot->getMeshCount(); ++i)
                expectSameMesh(other->getMesh(i), snapshot->getMesh(i));
        }
    }
}

TEST(GeometryTest, ClaimTakesOnlyASingleHoldersGeometry) {
    GeometryPtr single(makeGeometry());
    GeometryPtr twice(makeGeometry());
    const GeometryPtr second = twice;
    Geometry::claim(single);
    Geometry::claim(twice);
    EXPECT_FALSE(single->isSharedContent());
    EXPECT_TRUE(twice->isSharedContent()); // the other holder may read it
    Geometry* claimed = single.get();
    // A copy here would show that claim had left the geometry marked as shared content.
    Geometry::reverseNormals(single); // private now: changed in place
    EXPECT_EQ(single.get(), claimed);
    GeometryPtr null;
    // Claiming and placing through a null handle do nothing.
    Geometry::claim(null);
    Geometry::place(null, Matrixf::identity());
    EXPECT_FALSE(null);
}

// A second thread that runs one step at a time for the caller, so that a geometry's handles are
// taken and dropped on two threads in a given order.
class StepThread {
public:
    // Starts the thread at once. mThread is declared last, so the mutex, the condition and the
    // flags that loop uses are already initialised.
    StepThread() : mThread([this] { loop(); }) {}
    ~StepThread() {
        // An empty step stands for the end: run replaces it with one that sets mDone, waits until
        // the worker has run it, and only then is the thread joined.
        run({});
        mThread.join();
    }
    void run(std::function<void()> step) {
        // Returns after the step has finished, so a step may refer to the caller's locals and its
        // effects are visible afterwards. The worker runs the step with the mutex held, so a step
        // must not call run on the same object.
        std::unique_lock lock(mMutex);
        mStep = step ? std::move(step) : std::function<void()>([this] { mDone = true; });
        mPending = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mPending; });
    }

private:
    // One condition variable serves both directions: mPending true wakes the worker, false wakes
    // the caller. After the last step the worker still clears mPending and notifies, otherwise the
    // final run would wait forever.
    void loop() {
        std::unique_lock lock(mMutex);
        while (!mDone) {
            mChanged.wait(lock, [this] { return mPending; });
            mStep();
            mPending = false;
            mChanged.notify_all();
        }
    }
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::function<void()> mStep;
    bool mPending = false;
    bool mDone = false;
    std::thread mThread;
};

TEST(GeometryCountConcurrency, HandlesTakenAndDroppedOnTwoThreads) {
    enum Op { Make, Copy, Drop };
    struct Step {
        bool other; // on the second thread
        Op op;
        int slot;
        // Also names the slot read for the count after Make and Drop, so it must hold a handle
        // whenever count is not -1.
        int from;  // Copy: the slot copied
        int count; // the count the step's thread reads afterwards through `from`, -1 none
        int meshesGone;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case the owner, the thread that makes the geometry, fills slot 0 (count 1), the
    // other copies it to slot 1 (2), the owner drops slot 0 and reads 1 through slot 1, and the
    // other's drop destroys the mesh. The cases vary which thread drops first and last, and
    // whether the owner copies again after dropping its own handle.
    const std::vector<Case> cases = {
        {"owner drops first",
         {{false, Make, 0, 0, 1, 0}, {true, Copy, 1, 0, 2, 0}, {false, Drop, 0, 1, 1, 0}, {true, Drop, 1, 1, -1, 1}}},
        {"other drops first",
         {{false, Make, 0, 0, 1, 0}, {true, Copy, 1, 0, 2, 0}, {true, Drop, 1, 0, 1, 0}, {false, Drop, 0, 0, -1, 1}}},
        {"the other drops the owner's copy",
         {{false, Make, 0, 0, 1, 0},
          {false, Copy, 1, 0, 2, 0},
          {true, Drop, 1, 0, 1, 0},
          {false, Copy, 2, 0, 2, 0},
          {true, Drop, 2, 0, 1, 0},
          {false, Drop, 0, 0, -1, 1}}},
        {"the owner copies after its count merged",
         {{false, Make, 0, 0, 1, 0},
          {true, Copy, 1, 0, 2, 0},
          {false, Drop, 0, 1, 1, 0},
          {false, Copy, 2, 1, 2, 0},
          {true, Drop, 1, 2, 1, 0},
          {false, Copy, 3, 2, 2, 0},
          {false, Drop, 2, 3, 1, 0},
          {false, Drop, 3, 3, -1, 1}}},
        {"the other thread owns it",
         {{true, Make, 0, 0, 1, 0},
          {false, Copy, 1, 0, 2, 0},
          {false, Copy, 2, 1, 3, 0},
          {true, Drop, 0, 1, 2, 0},
          {false, Drop, 1, 2, 1, 0},
          {false, Drop, 2, 2, -1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        std::vector<GeometryPtr> slots(4);
        // Declared after the slots, so it is joined before they are destroyed.
        StepThread other;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            // Stays -1 when the step reads no count, which is also the value such steps expect.
            int count = -1;
            const auto apply = [&] {
                if (step.op == Make)
                    slots[step.slot].reset(new Geometry("g", std::make_unique<CountedMesh>(&destroyed)));
                else if (step.op == Copy)
                    slots[step.slot] = slots[step.from];
                else
                    slots[step.slot].reset();
                if (step.count >= 0)
                    count = slots[step.from]->getRefCount();
            };
            if (step.other)
                other.run(apply);
            else
                apply();
            EXPECT_EQ(count, step.count);
            EXPECT_EQ(destroyed, step.meshesGone);
        }
    }
}

// Threads copy and drop handles of one geometry while its owner drops its own: the last drop,
// wherever it happens, destroys it once.
TEST(GeometryCountConcurrency, LastDropOnAnyThreadDestroysOnce) {
    // Repeated because each round may interleave the threads differently.
    for (int round = 0; round < 20; ++round) {
        int destroyed = 0;
        GeometryPtr owner(new Geometry("g", std::make_unique<CountedMesh>(&destroyed)));
        GeometryPtr ownersCopy = owner;
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            // The handle is copied here, on the owner's thread, so the geometry stays alive
            // however late the worker starts. t is captured by value because the loop goes on
            // changing it.
            threads.emplace_back([&, t, handle = GeometryPtr(owner)]() mutable {
                ++started;
                std::vector<GeometryPtr> held;
                for (int i = 0; i < 300; ++i) {
                    held.push_back(handle);
                    // Every third pass drops the oldest copy and the cap drops the newest, so
                    // handles of different ages go while others are taken.
                    if ((i + t) % 3 == 0)
                        held.erase(held.begin());
                    if (held.size() > 5)
                        held.pop_back();
                }
                // Even threads drop their source handle first and the copies at the end of the
                // lambda; odd threads drop the copies first and the source with the closure.
                if (t % 2 == 0)
                    handle.reset(); // before the copies
            });
        }
        // Holds back the owner's drops until all six threads run, so that they can fall among the
        // workers' copies and drops.
        while (started.load() < 6)
            std::this_thread::yield();
        owner.reset();
        ownersCopy.reset();
        for (auto& th : threads)
            th.join();
        // Read after all joins, since whichever thread dropped last wrote it. A count of 0 would
        // be a leak and 2 a double destruction.
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(MeshCacheConcurrency, SharedGeometryReadFromManyThreads) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    for (int i = 0; i < 4; ++i)
        meshes.push_back(std::make_unique<Mesh>(meshtest::square()));
    const GeometryPtr shared(new Geometry("shared", std::move(meshes)));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Each pass takes its own handle, reads the box and drops the handle again, so the count and
    // the cached boxes are contended together. Mismatches go into an atomic and are checked after
    // the joins.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                GeometryPtr local = shared;
                const auto box = local->getBoundingBox();
                if (box != (std::array<float, 6>{0, 0, 0, 1, 1, 0}))
                    ++wrong;
                // Throws a cached box away while other threads may be asking for it, so it is
                // computed again many times. Passes 0, 50 and 100 reset meshes 0, 2 and 0.
                if (i % 50 == 0)
                    local->getMesh(i % 4).resetCache();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Every local handle has gone, so only shared is left.
    EXPECT_EQ(shared->getRefCount(), 1);
}

} // namespace
