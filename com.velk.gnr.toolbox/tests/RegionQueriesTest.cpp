#include "ToolboxTestSupport.h"

#include "OctreePicker.h"
#include "PickRegion.h"
#include "TriIntersector.h"

#include "cgaltest/RayOracles.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace toolboxtest;
using toolbox::OctreePicker;
using toolbox::TriIntersector;

std::unique_ptr<util::Mesh> triangleMesh(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return gnrtest::meshOf({a, b, c}, {{0, 1, 2}});
}

// The ids a region query reports, sorted.
std::vector<std::int32_t> regionIds(Picker& picker, std::uint64_t handle, const Floats16& clip, bool fullyInside) {
    const std::array<float, 24> corners = regionCorners(clip);
    std::vector<std::int32_t> ids(4096);
    const std::int64_t n =
        picker.getIntersectingShapes(handle, corners.data(), clip.data(), fullyInside, ids.data(), ids.size());
    EXPECT_GE(n, 0);
    ids.resize(std::size_t(std::max<std::int64_t>(n, 0)));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The exact answer for one entry: its world triangles projected through the clip matrix (in double,
// divided by |w|) against the clip cube, CGAL's do_intersect for meeting and every vertex for
// containment; nothing when the answer would change with the cube grown or shrunk by 1e-4 or a
// vertex lies within 1e-4 of a cube face.
struct Exact {
    bool meets;
    bool inside;
};
std::optional<Exact> exactAnswer(const std::vector<std::array<Point, 3>>& triangles, const Floats16& clip) {
    Exact out{false, true};
    bool meetsGrown = false;
    for (const auto& t : triangles) {
        std::array<Point, 3> p;
        for (int k = 0; k < 3; ++k) {
            double w;
            p[k] = projectDouble(clip, t[k], w);
            if (!(w > 1e-6))
                return std::nullopt; // in front of the eye only
            for (double c : p[k]) {
                if (std::fabs(std::fabs(c) - 1) < 1e-4)
                    return std::nullopt;
                out.inside = out.inside && std::fabs(c) <= 1;
            }
        }
        const double s = 1 - 1e-4, g = 1 + 1e-4;
        out.meets = out.meets || cgaltest::triangleMeetsBox(p, {-s, -s, -s}, {s, s, s});
        meetsGrown = meetsGrown || cgaltest::triangleMeetsBox(p, {-g, -g, -g}, {g, g, g});
    }
    if (out.meets != meetsGrown)
        return std::nullopt;
    return out;
}

} // namespace

// Random scenes of triangle soups under random transforms, some of 16 vertices or more (kept with
// their transform), some smaller (moved into place), seen through a wide and a narrow perspective
// frustum: the picker's region query and the intersector's intersects agree with the exact answer
// in both modes.
TEST(ToolboxRegions, PickerAndIntersectorAgreeWithExactTriangleCubeTests) {
    std::mt19937 rng(140);
    std::unique_ptr<Picker> picker(Picker::createPicker());
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    util::Triangulator triangulator;
    const std::uint64_t handle = picker->createHandle();

    struct Model {
        std::unique_ptr<util::Mesh> mesh;
        Floats16 transform;
        std::uint64_t handle;
    };
    std::vector<Model> models;
    std::uniform_real_distribution<float> across(-7, 7), depth(-12, 5);
    for (int i = 0; i < 400; ++i) {
        Model m;
        // Local soups around the origin, placed by a transform of rotation, scale and translation.
        m.mesh = randomSoup(rng, i % 2 == 0 ? 4 : 6, 1.2f);
        m.transform = randomTransform(rng, 0);
        m.transform[12] = across(rng);
        m.transform[13] = across(rng);
        m.transform[14] = depth(rng);
        picker->addEntry(handle, std::uint32_t(i), {m.mesh.get()}, m.transform.data());
        m.handle = intersector->createHandle();
        intersector->addEntry(m.handle, *m.mesh, m.transform.data(), triangulator);
        models.push_back(std::move(m));
    }
    intersector->processQueue();

    const Floats16 clips[] = {perspectiveView({0, 0, 10}, {0, 0, 0}, 50, 1.3, 1, 30),
                              perspectiveView({0.5, -0.5, 10}, {2, 1, -3}, 15, 1, 2, 25)};
    util::Triangulator own;
    std::size_t decided = 0, met = 0, inside = 0;
    for (const Floats16& clip : clips) {
        std::set<std::int32_t> expectedMeets, expectedInside, undecided;
        for (std::size_t i = 0; i < models.size(); ++i) {
            const auto tm = own.triangulateFace(
                *models[i].mesh,
                [&] {
                    std::vector<float> v;
                    for (const auto& p : models[i].mesh->vertices)
                        v.insert(v.end(), {p.x, p.y, p.z});
                    return v;
                }(),
                0);
            const std::optional<Exact> e = exactAnswer(worldTriangles(*tm, models[i].transform), clip);
            const auto id = std::int32_t(i);
            if (!e) {
                undecided.insert(id);
                continue;
            }
            ++decided;
            if (e->meets)
                expectedMeets.insert(id);
            if (e->inside)
                expectedInside.insert(id);
            EXPECT_EQ(intersector->intersects(models[i].handle, clip.data(), false), e->meets) << i;
            EXPECT_EQ(intersector->intersects(models[i].handle, clip.data(), true), e->inside) << i;
        }
        met += expectedMeets.size();
        inside += expectedInside.size();
        for (bool fullyInside : {false, true}) {
            std::set<std::int32_t> got;
            for (std::int32_t id : regionIds(*picker, handle, clip, fullyInside)) {
                if (undecided.count(id) == 0)
                    got.insert(id);
            }
            EXPECT_EQ(got, fullyInside ? expectedInside : expectedMeets) << "fully inside " << fullyInside;
        }
    }
    // The scenes hold every kind of answer.
    EXPECT_GT(decided, 700u);
    EXPECT_GT(met, 40u);
    EXPECT_GT(inside, 20u);
    EXPECT_LT(met + 100, decided);
}

// Pinned answers of the region query and of intersects.
TEST(ToolboxRegions, PinnedBoundariesCapacityAndContainment) {
    std::unique_ptr<Picker> picker(Picker::createPicker());
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    util::Triangulator triangulator;
    const Floats16 id16 = identity();

    // A region that meets the entry's box but none of its triangles does not report it.
    {
        const auto tri = triangleMesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const std::uint64_t p = picker->createHandle();
        picker->addEntry(p, 5, {tri.get()}, id16.data());
        const Floats16 corner = boxClip({0.8, 0.8, -1}, {1, 1, 1});
        const Floats16 nearOrigin = boxClip({0.1, 0.1, -1}, {0.3, 0.3, 1});
        EXPECT_TRUE(regionIds(*picker, p, corner, false).empty());
        EXPECT_EQ(regionIds(*picker, p, nearOrigin, false), std::vector<std::int32_t>{5});
        const std::uint64_t h = intersector->createHandle();
        intersector->addEntry(h, *tri, id16.data(), triangulator);
        intersector->setOABBox(h, *boxMesh({0, 0, 0}, {1, 1, 0}), triangulator);
        EXPECT_FALSE(intersector->intersects(h, corner.data(), false)) << "the box passes, the triangle does not";
        EXPECT_TRUE(intersector->intersects(h, nearOrigin.data(), false));
    }

    // With the fully-inside flag a vertex at x = 1.0 is inside, one at 1.0001 is not.
    for (const float x : {1.0f, 1.0001f}) {
        const auto tri = triangleMesh({x, 0, 0}, {0, 0, 0}, {0, 0.5f, 0});
        const std::uint64_t p = picker->createHandle();
        picker->addEntry(p, 1, {tri.get()}, id16.data());
        const bool in = x == 1.0f;
        EXPECT_EQ(regionIds(*picker, p, id16, true).size(), in ? 1u : 0u) << x;
        EXPECT_EQ(regionIds(*picker, p, id16, false).size(), 1u) << x;
        const std::uint64_t h = intersector->createHandle();
        intersector->addEntry(h, *tri, id16.data(), triangulator);
        EXPECT_EQ(intersector->intersects(h, id16.data(), true), in) << x;
    }

    // Capacity 3 for 4 matches: -4 and the buffer untouched; capacity 4: 4.
    {
        const auto tri = triangleMesh({0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0});
        const std::uint64_t p = picker->createHandle();
        for (std::uint32_t i = 0; i < 4; ++i)
            picker->addEntry(p, 10 + i, {tri.get()}, translation(0.1f * float(i), 0, 0).data());
        const std::array<float, 24> corners = regionCorners(id16);
        std::int32_t ids[4] = {-1, -1, -1, -1};
        EXPECT_EQ(picker->getIntersectingShapes(p, corners.data(), id16.data(), false, ids, 3), -4);
        EXPECT_EQ(ids[0], -1);
        EXPECT_EQ(ids[2], -1);
        EXPECT_EQ(picker->getIntersectingShapes(p, corners.data(), id16.data(), false, ids, 4), 4);
        std::sort(std::begin(ids), std::end(ids));
        EXPECT_EQ(std::vector<std::int32_t>(std::begin(ids), std::end(ids)),
                  (std::vector<std::int32_t>{10, 11, 12, 13}));
        const Floats16 far = boxClip({50, 50, 50}, {51, 51, 51});
        EXPECT_EQ(picker->getIntersectingShapes(p, regionCorners(far).data(), far.data(), false, ids, 4), 0);
    }

    // Containment decided by the box's corners: all inside counts even when a part sticks out;
    // none inside is false even when the box encloses the cube and the parts lie inside it.
    {
        const auto sticking = boxMesh({-0.5, -0.5, -0.5}, {1.5, 0.5, 0.5});
        const std::uint64_t h = intersector->createHandle();
        intersector->addEntry(h, *sticking, id16.data(), triangulator);
        EXPECT_FALSE(intersector->intersects(h, id16.data(), true)) << "without a box the parts decide";
        intersector->setOABBox(h, *boxMesh({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}), triangulator);
        EXPECT_TRUE(intersector->intersects(h, id16.data(), true));

        const auto small = boxMesh({-0.1, -0.1, -0.1}, {0.1, 0.1, 0.1});
        const std::uint64_t g = intersector->createHandle();
        intersector->addEntry(g, *small, id16.data(), triangulator);
        EXPECT_TRUE(intersector->intersects(g, id16.data(), true));
        intersector->setOABBox(g, *boxMesh({-3, -3, -3}, {3, 3, 3}), triangulator);
        EXPECT_FALSE(intersector->intersects(g, id16.data(), true));
        // Nor does it touch: no triangle of the box meets the cube, and the box test decides first.
        EXPECT_FALSE(intersector->intersects(g, id16.data(), false));
        // Some corners inside, some out: the parts' vertices decide.
        intersector->setOABBox(g, *boxMesh({-0.5, -0.5, -0.5}, {3, 3, 3}), triangulator);
        EXPECT_TRUE(intersector->intersects(g, id16.data(), true));
        // An entry without box and parts is inside and touches nothing.
        const std::uint64_t e = intersector->createHandle();
        intersector->setOABBox(e, *boxMesh({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}), triangulator);
        intersector->processQueue();
        EXPECT_TRUE(intersector->intersects(e, id16.data(), true));
        EXPECT_FALSE(intersector->intersects(e, id16.data(), false));
    }
}

// A vertex behind the eye (negative w) is divided by |w|, so it is mirrored through the eye and
// tested, not rejected.
TEST(ToolboxRegions, PointsBehindTheEyeAreMirrored) {
    // x' = x, y' = y, z' = 0.01 z - 0.02, w' = -z: the eye at the origin looking along -z.
    const Floats16 clip = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.01f, -1, 0, 0, -0.02f, 0};
    const auto behind = triangleMesh({0.2f, 0.3f, 2}, {0.4f, 0.3f, 2}, {0.2f, 0.5f, 2}); // w = -2
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    util::Triangulator triangulator;
    const std::uint64_t h = intersector->createHandle();
    intersector->addEntry(h, *behind, identity().data(), triangulator);
    EXPECT_TRUE(intersector->intersects(h, clip.data(), false));
    EXPECT_TRUE(intersector->intersects(h, clip.data(), true));

    toolbox::Pickable entry;
    entry.transform = util::Matrixf::identity();
    util::TriangleMeshCache cache(OctreePicker::CACHE_KIND);
    entry.meshes.push_back(cache.get(*behind));
    std::vector<float> scratch;
    const util::Matrixf m = toolbox::toMatrix(clip.data());
    EXPECT_TRUE(toolbox::pickableInRegion(entry, m, false, scratch));
    EXPECT_TRUE(toolbox::pickableInRegion(entry, m, true, scratch));
}

TEST(ToolboxRegions, OctreeGrowthAndRepeatedIds) {
    std::unique_ptr<Picker> picker(Picker::createPicker());
    auto& octree = static_cast<OctreePicker&>(*picker);
    const Floats16 id16 = identity();
    // A first entry within +-10 keeps the cube.
    const auto within = triangleMesh({-9.5f, 0, 0}, {9.5f, 9, -9}, {0, -9.9f, 9.9f});
    const std::uint64_t a = picker->createHandle();
    picker->addEntry(a, 1, {within.get()}, id16.data());
    picker->processQueue();
    const auto& treeA = *octree.findEntries(a)->octree;
    EXPECT_EQ(treeA.getCentre(), (toolbox::PickableOctree::Point{0, 0, 0}));
    EXPECT_EQ(treeA.getHalfSize(), 10.0f);
    // One spanning x from 0 to 25: centre at the box's middle, half size 10 doubled once.
    const auto wide = triangleMesh({0, 0, 0}, {25, 0.5f, 0}, {0, 0.5f, 0.5f});
    const std::uint64_t b = picker->createHandle();
    picker->addEntry(b, 1, {wide.get()}, id16.data());
    picker->processQueue();
    const auto& treeB = *octree.findEntries(b)->octree;
    EXPECT_EQ(treeB.getCentre()[0], 12.5f);
    EXPECT_EQ(treeB.getHalfSize(), 20.0f);
    // A relocation starts again from the first cube (and grows it for the moved box).
    picker->relocateEntry(b, -12.5f, 0, 0);
    picker->processQueue();
    EXPECT_EQ(octree.findEntries(b)->octree->getHalfSize(), 20.0f);
    EXPECT_EQ(octree.findEntries(b)->octree->getCentre()[0], 0.0f);

    // Two entries with one id: the distance query sees the second, the region query both.
    const auto first = triangleMesh({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    const auto second = triangleMesh({-1, -1, 2}, {1, -1, 2}, {0, 1, 2});
    const std::uint64_t c = picker->createHandle();
    picker->addEntry(c, 7, {first.get()}, id16.data());
    picker->addEntry(c, 7, {second.get()}, id16.data());
    const float o[3] = {0, 0, -5}, d[3] = {0, 0, 1};
    float distance = 0, normal[3];
    EXPECT_TRUE(picker->getDistanceToShape(c, 7, o, d, &distance, normal));
    EXPECT_EQ(distance, 7.0f);
    const Floats16 all = boxClip({-3, -3, -3}, {3, 3, 3});
    EXPECT_EQ(regionIds(*picker, c, all, false), (std::vector<std::int32_t>{7, 7}));
    EXPECT_EQ(regionIds(*picker, c, all, true), (std::vector<std::int32_t>{7, 7}));
}

// An entry with a NaN or infinite world box goes into the root without moving the cube: the other
// entries get the same cube and the same answers as without it, and queries stay exact.
TEST(ToolboxRegions, NonFiniteEntriesLeaveTheOctreeAlone) {
    std::mt19937 rng(7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    for (int i = 0; i < 60; ++i)
        meshes.push_back(randomSoup(rng, 3, 0.5f, {float(i % 8) * 4 - 14, float(i / 8) * 4 - 14, 0}));
    const auto bad = triangleMesh({0, 0, 0}, {nan, 1, 0}, {0, 1, 0});
    const auto huge = triangleMesh({0, 0, 0}, {inf, 1, 0}, {0, 1, 0});
    Floats16 nanTransform = identity();
    nanTransform[12] = nan;

    const auto build = [&](bool withBad) {
        std::unique_ptr<Picker> picker(Picker::createPicker());
        const std::uint64_t h = picker->createHandle();
        if (withBad) {
            picker->addEntry(h, 1000, {bad.get()}, identity().data());
            picker->addEntry(h, 1001, {huge.get()}, identity().data());
            picker->addEntry(h, 1002, {meshes[0].get()}, nanTransform.data());
        }
        for (std::size_t i = 0; i < meshes.size(); ++i)
            picker->addEntry(h, std::uint32_t(i), {meshes[i].get()}, identity().data());
        picker->processQueue();
        return std::pair{std::move(picker), h};
    };
    auto [plain, hp] = build(false);
    auto [mixed, hm] = build(true);
    const auto& plainTree = *static_cast<OctreePicker&>(*plain).findEntries(hp)->octree;
    const auto& mixedTree = *static_cast<OctreePicker&>(*mixed).findEntries(hm)->octree;
    EXPECT_EQ(mixedTree.getCentre(), plainTree.getCentre());
    EXPECT_EQ(mixedTree.getHalfSize(), plainTree.getHalfSize());
    EXPECT_TRUE(std::isfinite(mixedTree.getHalfSize()));
    EXPECT_EQ(mixedTree.getNode(std::size_t{0}).items.size(), 3u + plainTree.getNode(std::size_t{0}).items.size());

    // The whole answer: the plain picker's, and with the fully-inside flag the two entries whose
    // finite vertices (0, 0, 0) and (0, 1, 0) the region holds. The entry with the NaN transform
    // is never reported.
    const struct {
        Floats16 clip;
        bool holdsTheBadTriangles;
    } clips[] = {{boxClip({-15, -15, -1}, {-5, 0, 1}), false},
                 {boxClip({-3, -3, -3}, {3, 3, 3}), true},
                 {perspectiveView({0, 0, 20}, {0, 0, 0}, 40, 1, 1, 40), true}};
    for (const auto& [clip, holds] : clips) {
        for (bool fullyInside : {false, true}) {
            std::vector<std::int32_t> expected = regionIds(*plain, hp, clip, fullyInside);
            if (fullyInside && holds)
                expected.insert(expected.end(), {1000, 1001});
            EXPECT_EQ(regionIds(*mixed, hm, clip, fullyInside), expected) << fullyInside << " " << holds;
        }
    }
    // The exact test still sees the root's entries: a vertex without a finite projection keeps the
    // previous vertex's point, so with the fully-inside flag the entry's finite vertices decide.
    const Floats16 aroundBad = boxClip({-0.5, -0.5, -1}, {0.5, 1.5, 1});
    const std::vector<std::int32_t> got = regionIds(*mixed, hm, aroundBad, true);
    EXPECT_EQ(std::count(got.begin(), got.end(), 1000), 1);
    const std::vector<std::int32_t> meeting = regionIds(*mixed, hm, aroundBad, false);
    EXPECT_EQ(std::count(meeting.begin(), meeting.end(), 1000), 0) << "a triangle with a NaN corner meets nothing";
    // Relocation rebuilds the tree from the same entries, the non-finite ones in the root again.
    mixed->relocateEntry(hm, 1, 0, 0);
    mixed->processQueue();
    const auto& moved = *static_cast<OctreePicker&>(*mixed).findEntries(hm)->octree;
    EXPECT_TRUE(std::isfinite(moved.getHalfSize()));
    EXPECT_EQ(moved.collectValues().size(), meshes.size() + 3);
}

// The intersector likewise: a model added with a NaN or infinite transform, small (moved into
// place at once) or large (kept with its transform), meets no frustum and lies inside none.
TEST(ToolboxRegions, NonFiniteTransformsMeetAndFillNoFrustum) {
    std::mt19937 rng(11);
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    util::Triangulator triangulator;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    const Floats16 clips[] = {boxClip({-30, -30, -30}, {30, 30, 30}),
                              perspectiveView({0, 0, 20}, {0, 0, 0}, 40, 1, 1, 40)};
    for (const std::size_t triangles : {std::size_t{4}, std::size_t{6}}) {
        const auto mesh = randomSoup(rng, triangles, 1.0f);
        for (const float value : bad) {
            for (const int element : {12, 15, 0}) {
                SCOPED_TRACE(std::to_string(triangles) + " triangles, element " + std::to_string(element) + " = " +
                             std::to_string(value));
                Floats16 transform = identity();
                transform[element] = value;
                const std::uint64_t good = intersector->createHandle();
                intersector->addEntry(good, *mesh, identity().data(), triangulator);
                const std::uint64_t h = intersector->createHandle();
                intersector->addEntry(h, *mesh, transform.data(), triangulator);
                for (const Floats16& clip : clips) {
                    EXPECT_TRUE(intersector->intersects(good, clip.data(), false));
                    EXPECT_TRUE(intersector->intersects(good, clip.data(), true));
                    EXPECT_FALSE(intersector->intersects(h, clip.data(), false));
                    EXPECT_FALSE(intersector->intersects(h, clip.data(), true));
                }
            }
        }
    }
}
