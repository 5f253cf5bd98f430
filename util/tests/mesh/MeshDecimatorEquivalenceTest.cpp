// The decimator against the reference implementation it replaced: the same faces, corner for
// corner and attribute list for attribute list, on the meshes its callers meet.
#include "MeshCleanupSupport.h"
#include "ReferenceMeshDecimator.h"
#include "SolidMeshes.h"

#include "util/MeshDecimator.h"
#include "util/base/BatchThreads.h"
#include "util/mesh/FaceNormals.h"

#include "gnrtest/TestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>

using namespace meshtest;

namespace {

// Per-corner normal and texture indices (one list entry per corner, as the encoders build them),
// so that the attribute hand-over of a collapse is compared too.
void addCornerAttributes(Mesh& m) {
    std::uint32_t next = 0;
    for (Polygon& f : m.faces) {
        f.normalIndices.clear();
        f.uvIndices[0].clear();
        for (std::size_t k = 0; k < f.indices.size(); ++k) {
            f.normalIndices.push_back(next);
            f.uvIndices[0].push_back(next + 7);
            ++next;
        }
    }
}

void expectSameFaces(const std::vector<Polygon>& actual, const std::vector<Polygon>& expected,
                     const std::string& where) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t f = 0; f < actual.size(); ++f) {
        ASSERT_EQ(actual[f].indices, expected[f].indices) << where << " face " << f;
        ASSERT_EQ(actual[f].normalIndices, expected[f].normalIndices) << where << " face " << f;
        ASSERT_EQ(actual[f].uvIndices[0], expected[f].uvIndices[0]) << where << " face " << f;
        ASSERT_EQ(actual[f].normal.x, expected[f].normal.x) << where << " face " << f;
        ASSERT_EQ(actual[f].normal.y, expected[f].normal.y) << where << " face " << f;
        ASSERT_EQ(actual[f].normal.z, expected[f].normal.z) << where << " face " << f;
    }
}

// The grid's quads two by two along each row into hexagons (a last odd quad stays): faces of
// more corners than a face record holds in place, which shrink as collapses take corners.
Mesh hexagonPairs(const Mesh& grid, std::uint32_t nx) {
    std::vector<Polygon> faces;
    for (std::size_t f = 0; f < grid.faces.size(); ++f) {
        const auto& q = grid.faces[f].indices;
        if (f % nx % 2 == 1 || f % nx + 1 == nx) {
            if (f % nx % 2 == 0)
                faces.push_back(Polygon(q));
            continue;
        }
        const auto& r = grid.faces[f + 1].indices;
        faces.push_back(Polygon({q[0], q[1], r[1], r[2], q[2], q[3]}));
    }
    Mesh m("hexagons", grid.vertices, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// Decimates copies of the mesh with both implementations, in the given steps (a decimator may
// be asked several times), and compares after each step.
void expectSameAsReference(const Mesh& source, const std::vector<std::size_t>& steps, const std::string& where) {
    Mesh fast = source;
    Mesh reference = source;
    const Mesh::HoleMap holeMap(source.holes);
    util::MeshDecimator decimator(fast.vertices, fast.faces, holeMap);
    ReferenceMeshDecimator referenceDecimator(reference.vertices, reference.faces, holeMap);
    for (std::size_t step : steps) {
        const std::size_t removed = decimator.decimate(step);
        EXPECT_EQ(removed, referenceDecimator.decimate(step)) << where << " step " << step;
        expectSameFaces(fast.faces, reference.faces, where + " after a step of " + std::to_string(step));
    }
}

// FNV-1a over the faces' corner lists.
std::uint64_t faceHash(const std::vector<Polygon>& faces) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::uint32_t x) {
        for (int b = 0; b < 4; ++b) {
            h ^= (x >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (const Polygon& f : faces) {
        mix(static_cast<std::uint32_t>(f.indices.size()));
        for (std::uint32_t i : f.indices)
            mix(i);
    }
    return h;
}

} // namespace

TEST(MeshDecimatorEquivalenceTest, SameFacesAsTheReferenceOnSeededMeshes) {
    struct Case {
        std::string name;
        Mesh mesh;
    };
    std::vector<Case> cases;
    cases.push_back({"height field", gnrtest::heightField(24)});
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        cases.push_back({"jittered quads " + std::to_string(seed), jitteredGrid(10, 9, 0.2f, 0.6f, rng)});
        cases.push_back(
            {"jittered triangles " + std::to_string(seed), triangulated(jitteredGrid(12, 10, 0.1f, 0.4f, rng))});
        Mesh holed = jitteredGrid(9, 9, 0.1f, 0.3f, rng);
        addHolesAndRanges(holed, rng);
        cases.push_back({"quads with holes " + std::to_string(seed), holed});
        cases.push_back(
            {"hexagons and quads " + std::to_string(seed), hexagonPairs(jitteredGrid(11, 9, 0.15f, 0.5f, rng), 11)});
        // Rough random heights: many collapses are penalised or would flip.
        cases.push_back(
            {"rough triangles " + std::to_string(seed), triangulated(jitteredGrid(10, 10, 0.45f, 3.0f, rng))});
    }
    {
        std::vector<Vector3f> v;
        std::vector<std::array<std::uint32_t, 3>> tris;
        appendSphere(v, tris, 12, 16, {0, 0, 0}, 2.0f);
        cases.push_back({"closed sphere", triangleMesh(v, tris)});
        v.clear();
        tris.clear();
        appendGridBox(v, tris, 6, {0, 0, 0}, 0.5f);
        cases.push_back({"closed grid box", triangleMesh(v, tris)});
        // Poles of 72 faces: face lists beyond a vertex's own slots, and past 64 faces.
        v.clear();
        tris.clear();
        appendSphere(v, tris, 6, 72, {0, 0, 0}, 1.5f);
        cases.push_back({"closed sphere with wide poles", triangleMesh(v, tris)});
    }
    cases.push_back({"larger height field", gnrtest::heightField(60)});
    {
        // Over 8,192 faces, attribute lists only on some far from the first: the faces are
        // walked in blocks, and any face with lists anywhere makes every collapse carry them.
        Mesh m = gnrtest::heightField(66);
        std::uint32_t next = 0;
        for (std::size_t f = 8192; f < m.faces.size(); f += 7) {
            Polygon& face = m.faces[f];
            for (std::size_t k = 0; k < face.indices.size(); ++k) {
                face.normalIndices.push_back(next);
                face.uvIndices[0].push_back(next + 3);
                ++next;
            }
        }
        cases.push_back({"height field with attributes on a few far faces", m});
    }
    {
        // Corners moved onto a neighbour: edges of zero length, which have no direction.
        Mesh m = gnrtest::heightField(16);
        for (std::size_t k = 0; k + 1 < m.vertices.size(); k += 7)
            m.vertices[k] = m.vertices[k + 1];
        util::mesh::updateFaceNormals(m);
        cases.push_back({"height field with coincident corners", m});
    }
    {
        // Faces of one and two corners and a repeated corner: their sides count towards the
        // border edges like any other (a lone side locks both its ends).
        std::mt19937 rng(9);
        Mesh m = triangulated(jitteredGrid(9, 8, 0.1f, 0.4f, rng));
        const auto at = [](std::uint32_t x, std::uint32_t y) { return y * 10 + x; };
        m.faces.push_back(Polygon({at(4, 4)}));
        m.faces.push_back(Polygon({at(2, 3), at(3, 3)}));
        m.faces.push_back(Polygon({at(6, 2), at(6, 2), at(6, 3)}));
        m.faces.push_back(Polygon({at(5, 5), at(6, 5), at(6, 6), at(6, 5)}));
        util::mesh::updateFaceNormals(m);
        cases.push_back({"triangles with degenerate faces", m});
    }
    for (Case& c : cases) {
        // Without attribute lists first (the faces are written back after each step), then with.
        for (bool attributes : {false, true}) {
            if (attributes)
                addCornerAttributes(c.mesh);
            const std::string name = c.name + (attributes ? " with attributes" : "");
            const std::size_t count = c.mesh.vertices.size();
            expectSameAsReference(c.mesh, {count}, name + " (all at once)");
            expectSameAsReference(c.mesh, {1, count / 10, count / 4, count}, name + " (in steps)");
        }
    }
}

namespace util {
struct MeshDecimatorTestAccess {
    // Moves the decimator's evaluation counter close to its end, so that the next pushes number
    // the queue again.
    static void exhaustOrders(MeshDecimator& d) { d.mNextOrder = 0xFFFFFFFFu - 3; }
    // A decimator evaluating on the given number of threads.
    static std::unique_ptr<MeshDecimator> withThreads(const std::vector<Vector3f>& vertices,
                                                      std::vector<Mesh::Polygon>& faces, const Mesh::HoleMap& holeMap,
                                                      unsigned threads) {
        return std::unique_ptr<MeshDecimator>(new MeshDecimator(vertices, faces, holeMap, threads));
    }
    static unsigned threads(const MeshDecimator& d) { return unsigned(d.mScratch.size()); }
};
} // namespace util

TEST(MeshDecimatorEquivalenceTest, RenumberedQueueKeepsTheOrder) {
    std::mt19937 rng(5);
    // Flat: the costs tie all over, so the evaluation order decides.
    Mesh source = triangulated(jitteredGrid(14, 12, 0.1f, 0.0f, rng));
    Mesh fast = source;
    Mesh reference = source;
    const Mesh::HoleMap holeMap(source.holes);
    util::MeshDecimator decimator(fast.vertices, fast.faces, holeMap);
    ReferenceMeshDecimator referenceDecimator(reference.vertices, reference.faces, holeMap);
    for (std::size_t step : {5u, 20u, 40u, 200u}) {
        util::MeshDecimatorTestAccess::exhaustOrders(decimator);
        EXPECT_EQ(decimator.decimate(step), referenceDecimator.decimate(step)) << "step " << step;
        expectSameFaces(fast.faces, reference.faces, "after a step of " + std::to_string(step));
    }
}

TEST(MeshDecimatorEquivalenceTest, BenchmarkFieldKeepsTheReferenceOutput) {
    // The reference's output on the decimation benchmark's 251,001-vertex field, halved.
    Mesh m = gnrtest::heightField(500);
    const Mesh::HoleMap holeMap(m.holes);
    util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
    EXPECT_EQ(decimator.decimate(m.vertices.size() / 2), 125500u);
    EXPECT_EQ(faceHash(m.faces), 4783566050902430706ull);
}

TEST(MeshDecimatorEquivalenceTest, NothingAskedNothingRemoved) {
    std::mt19937 rng(3);
    Mesh m = triangulated(jitteredGrid(6, 6, 0.1f, 0.3f, rng));
    const std::vector<Polygon> before = m.faces;
    const Mesh::HoleMap holeMap(m.holes);
    util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
    EXPECT_EQ(decimator.decimate(0), 0u);
    expectSameFaces(m.faces, before, "nothing asked");
}

TEST(MeshDecimatorConcurrencyTest, ThreadsGiveTheFacesOfOneThread) {
    // Large enough that the first evaluation and the early passes' batches run on the threads.
    struct Case {
        std::string name;
        Mesh mesh;
    };
    std::vector<Case> cases;
    cases.push_back({"height field", gnrtest::heightField(160)});
    {
        std::mt19937 rng(11);
        cases.push_back({"rough triangles", triangulated(jitteredGrid(150, 140, 0.45f, 3.0f, rng))});
        Mesh holed = jitteredGrid(140, 150, 0.1f, 0.3f, rng);
        addHolesAndRanges(holed, rng);
        addCornerAttributes(holed);
        cases.push_back({"quads with holes and attributes", holed});
    }
    {
        std::vector<Vector3f> v;
        std::vector<std::array<std::uint32_t, 3>> tris;
        appendSphere(v, tris, 150, 160, {0, 0, 0}, 2.0f);
        cases.push_back({"closed sphere", triangleMesh(v, tris)});
    }
    for (const Case& c : cases) {
        const std::size_t count = c.mesh.vertices.size();
        const std::vector<std::size_t> steps{count / 50, count / 5, count};
        const Mesh::HoleMap holeMap(c.mesh.holes);
        Mesh single = c.mesh;
        const auto one = util::MeshDecimatorTestAccess::withThreads(single.vertices, single.faces, holeMap, 1);
        ASSERT_EQ(util::MeshDecimatorTestAccess::threads(*one), 1u);
        std::vector<std::size_t> removed;
        std::vector<std::vector<Polygon>> after;
        for (std::size_t step : steps) {
            removed.push_back(one->decimate(step));
            after.push_back(single.faces);
        }
        for (unsigned threads : {2u, 3u, 8u}) {
            const std::string name = c.name + " on " + std::to_string(threads) + " threads";
            Mesh m = c.mesh;
            const auto several = util::MeshDecimatorTestAccess::withThreads(m.vertices, m.faces, holeMap, threads);
            ASSERT_EQ(util::MeshDecimatorTestAccess::threads(*several), threads) << name;
            for (std::size_t k = 0; k < steps.size(); ++k) {
                EXPECT_EQ(several->decimate(steps[k]), removed[k]) << name << " step " << k;
                expectSameFaces(m.faces, after[k], name + " after step " + std::to_string(k));
            }
        }
    }
}

TEST(MeshDecimatorConcurrencyTest, CornersOutOfRangeGiveTheFacesOfOneThread) {
    // A face with a corner out of range locks its other corners as a border does; nothing reads
    // the missing vertex, whatever the thread count asked for.
    Mesh source = gnrtest::heightField(160);
    source.faces[1000].indices[1] = static_cast<std::uint32_t>(source.vertices.size() + 5);
    source.faces[20000].indices[2] = static_cast<std::uint32_t>(source.vertices.size() + 9);
    const Mesh::HoleMap holeMap(source.holes);
    Mesh single = source;
    const std::size_t removed =
        util::MeshDecimatorTestAccess::withThreads(single.vertices, single.faces, holeMap, 1)->decimate(10000);
    EXPECT_EQ(removed, 10000u);
    Mesh m = source;
    EXPECT_EQ(util::MeshDecimatorTestAccess::withThreads(m.vertices, m.faces, holeMap, 8)->decimate(10000), removed);
    expectSameFaces(m.faces, single.faces, "with corners out of range");
}

namespace {

// The faces after decimating the mesh in the steps, each step's removed count appended to removed;
// on the given number of threads of the decimator's own, or (0) as callers do.
std::vector<std::vector<Polygon>> decimateInSteps(const Mesh& source, const std::vector<std::size_t>& steps,
                                                  unsigned threads, std::vector<std::size_t>& removed) {
    Mesh m = source;
    const Mesh::HoleMap holeMap(m.holes);
    const auto decimator = threads == 0
                               ? std::make_unique<util::MeshDecimator>(m.vertices, m.faces, holeMap)
                               : util::MeshDecimatorTestAccess::withThreads(m.vertices, m.faces, holeMap, threads);
    std::vector<std::vector<Polygon>> after;
    for (std::size_t step : steps) {
        removed.push_back(decimator->decimate(step));
        after.push_back(m.faces);
    }
    return after;
}

} // namespace

TEST(MeshDecimatorConcurrencyTest, TwoAtOnceGiveEachTheFacesOfOneThread) {
    // Both large enough to take the shared threads; each batch goes to whichever decimation
    // takes them first, the other's runs on its own thread.
    std::mt19937 rng(13);
    const Mesh meshes[2] = {gnrtest::heightField(160), triangulated(jitteredGrid(150, 140, 0.45f, 3.0f, rng))};
    std::vector<std::size_t> steps[2], expectedRemoved[2], removed[2];
    std::vector<std::vector<Polygon>> expected[2], actual[2];
    for (int k = 0; k < 2; ++k) {
        const std::size_t count = meshes[k].vertices.size();
        steps[k] = {count / 50, count / 5, count};
        expected[k] = decimateInSteps(meshes[k], steps[k], 1, expectedRemoved[k]);
    }
    for (int round = 0; round < 2; ++round) {
        std::latch start(2);
        std::thread others[2];
        for (int k = 0; k < 2; ++k) {
            removed[k].clear();
            others[k] = std::thread([&, k] {
                start.arrive_and_wait();
                actual[k] = decimateInSteps(meshes[k], steps[k], 0, removed[k]);
            });
        }
        for (std::thread& t : others)
            t.join();
        for (int k = 0; k < 2; ++k) {
            const std::string name = "mesh " + std::to_string(k) + " in round " + std::to_string(round);
            EXPECT_EQ(removed[k], expectedRemoved[k]) << name;
            ASSERT_EQ(actual[k].size(), expected[k].size()) << name;
            for (std::size_t s = 0; s < actual[k].size(); ++s)
                expectSameFaces(actual[k][s], expected[k][s], name + " after step " + std::to_string(s));
        }
    }
}

TEST(MeshDecimatorConcurrencyTest, HeldSharedThreadsLeaveTheCallerOnItsOwnThread) {
    // Held elsewhere for the whole decimation: every batch runs on the caller's thread, which
    // neither waits for them nor starts threads of its own.
    const Mesh mesh = gnrtest::heightField(160);
    const std::vector<std::size_t> steps{mesh.vertices.size() / 5, mesh.vertices.size()};
    std::vector<std::size_t> expectedRemoved, removed;
    const std::vector<std::vector<Polygon>> expected = decimateInSteps(mesh, steps, 1, expectedRemoved);
    std::vector<std::vector<Polygon>> actual;
    const auto threadCount = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++n;
        return n;
    };
    // A sanitizer's runtime starts a thread of its own with the first thread made: it is there
    // before the count.
    std::thread([] {}).join();
    const std::size_t before = threadCount();
    std::size_t most = 0;
    {
        const util::BatchThreads::Lease held = util::BatchThreads::tryShared();
        ASSERT_TRUE(held);
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done)
                most = std::max(most, threadCount());
        });
        actual = decimateInSteps(mesh, steps, 0, removed);
        done = true;
        watcher.join();
    }
    // The watcher is the only thread added.
    EXPECT_LE(most, before + 1);
    EXPECT_EQ(removed, expectedRemoved);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t s = 0; s < actual.size(); ++s)
        expectSameFaces(actual[s], expected[s], "after step " + std::to_string(s));
}
