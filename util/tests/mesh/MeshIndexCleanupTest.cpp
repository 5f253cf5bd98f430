/*
 * Checks that removing or merging mesh elements renumbers everything that refers to them. Each
 * test builds a mesh, empties faces or adds repeated or unused entries, runs a cleanup and
 * compares the result with values written out or worked out independently. Faces are referred to
 * by the hole table and the material ranges, while vertices, normals and UVs are referred to by
 * the index lists of faces, edges and points. Large meshes repeat some checks because the work is
 * then split into blocks on the shared batch threads, which must not change the outcome.
 */
#include "MeshCleanupSupport.h"

#include "util/base/BatchThreads.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>

using namespace meshtest;

namespace {

// Five triangles side by side along x; face k uses vertices 3k to 3k + 2.
Mesh fiveFaces() {
    std::vector<Vector3f> v;
    std::vector<Polygon> faces;
    for (std::uint32_t k = 0; k < 5; ++k) {
        // Triangles are 1 wide and start 2 apart, so neighbours share neither a vertex nor a
        // position.
        const float x = 2.0f * float(k);
        v.insert(v.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        faces.push_back(Polygon({3 * k, 3 * k + 1, 3 * k + 2}));
    }
    Mesh m("five", v, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

} // namespace

TEST(RemoveEmptyFacesTest, HoleTableFollowsTheRemovedFaces) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> emptied;
        std::vector<std::uint32_t> holes;
    };
    const std::uint32_t END = util::HOLE_GROUP_END;
    // Every case starts with face 4 as the outer face and face 2 as its hole. Emptying 1 and 3
    // puts two removed faces before 4 and one before 2, giving {2, 1, END}. Emptying 4 leaves face
    // 2 as an ordinary face, and emptying 2 leaves a head without holes, whose group goes.
    const Case cases[] = {
        {"faces before the group shift it", {1, 3}, {2, 1, END}},
        {"an outer face takes its group along", {4}, {}},
        {"a group left without holes is dropped", {2}, {}},
    };
    for (const Case& c : cases) {
        Mesh m = fiveFaces();
        m.holes = {4, 2, END};
        for (std::uint32_t f : c.emptied)
            m.faces[f].clear();
        // The old entry shows that the list is replaced, not appended to.
        std::vector<std::uint32_t> removed = {77};
        EXPECT_EQ(util::mesh::removeEmptyFaces(m, &removed), c.emptied.size()) << c.name;
        EXPECT_EQ(removed, c.emptied) << c.name;
        EXPECT_EQ(m.holes, c.holes) << c.name;
        EXPECT_EQ(m.faces.size(), 5 - c.emptied.size());
    }
}

TEST(RemoveEmptyFacesTest, SurvivorsKeepTheirOrderAndListsWhetherFewOrManyGo) {
    // Few removed faces are closed up in place, many move into storage of their own (of exactly
    // their number; a large block faulted in ahead on the batch threads): all keep every
    // survivor whole and in order, and renumber the hole table alike.
    struct Case {
        const char* name;
        std::uint32_t every;
        std::uint32_t nx, ny;
    };
    const Case cases[] = {
        {"few (in place)", 9, 8, 6}, {"many (moved)", 2, 8, 6}, {"many of a large mesh (moved)", 2, 320, 240}};
    const std::uint32_t END = util::HOLE_GROUP_END;
    for (const Case& c : cases) {
        std::mt19937 rng(11);
        Mesh m = jitteredGrid(c.nx, c.ny, 0.1f, 0.3f, rng);
        std::uint32_t next = 0;
        // Every corner gets its own number, and its UV index is that number plus 3: the first
        // corner has normal 0 and UV 3. A list that is lost, swapped or attached to another face
        // therefore shows up in the comparison.
        for (Polygon& f : m.faces) {
            for (std::size_t k = 0; k < f.indices.size(); ++k) {
                f.normalIndices.push_back(next);
                f.uvIndices[2].push_back(next++ + 3);
            }
        }
        // Face 0 with face 5 as its hole and, on the large mesh, one group far into the faces
        // (numbered in a later block); none of them is emptied.
        const bool large = c.nx * c.ny > 60000;
        m.holes = {0, 5, END};
        if (large)
            m.holes.insert(m.holes.end(), {60001, 70003, END});
        std::vector<Polygon> expected;
        std::vector<std::uint32_t> emptied;
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            // Face 0 is spared because it heads the hole group, and emptying it would drop the
            // group. Faces 5, 60001 and 70003 are not multiples of the step used with them.
            if (f % c.every == 0 && f != 0) {
                m.faces[f].clear();
                emptied.push_back(f);
            } else {
                // Survivors are copied before the cleanup runs, as it moves or overwrites the
                // faces.
                expected.push_back(m.faces[f]);
            }
        }
        // Ties each case to its path: the step of 2 must empty more than 15 faces, and the step of
        // 9 must not.
        ASSERT_EQ(emptied.size() > 15, c.every == 2) << c.name << ": " << emptied.size() << " emptied";
        std::vector<std::uint32_t> removed;
        EXPECT_EQ(util::mesh::removeEmptyFaces(m, &removed), emptied.size()) << c.name;
        EXPECT_EQ(removed, emptied) << c.name;
        ASSERT_EQ(m.faces.size(), expected.size()) << c.name;
        // Closing up in place may leave spare capacity, so the exact size is required just for the
        // moved faces.
        if (c.every == 2) {
            EXPECT_EQ(m.faces.capacity(), m.faces.size()) << c.name;
        }
        for (std::size_t f = 0; f < expected.size(); ++f) {
            EXPECT_EQ(m.faces[f].indices, expected[f].indices) << c.name << " face " << f;
            EXPECT_EQ(m.faces[f].normalIndices, expected[f].normalIndices) << c.name << " face " << f;
            EXPECT_EQ(m.faces[f].uvIndices[2], expected[f].uvIndices[2]) << c.name << " face " << f;
            EXPECT_EQ(m.faces[f].normal.z, expected[f].normal.z) << c.name << " face " << f;
        }
        // The new number of a face is its old one minus the emptied faces before it. With a step
        // of 2, faces 2 and 4 go before 5, so it becomes 3, and 60001 becomes 60001 - 30000 =
        // 30001. With a step of 9 nothing goes before 5 and it keeps its number.
        const auto now = [&emptied](std::uint32_t face) {
            return static_cast<std::uint32_t>(
                face - std::count_if(emptied.begin(), emptied.end(), [face](std::uint32_t f) { return f < face; }));
        };
        std::vector<std::uint32_t> holes = {0, now(5), END};
        if (large)
            holes.insert(holes.end(), {now(60001), now(70003), END});
        EXPECT_EQ(m.holes, holes) << c.name;
    }
}

TEST(RemoveEmptyFacesTest, MaterialRangesAreRebuiltWhenOneEmpties) {
    const util::Material a = namedMaterial(L"A");
    const util::Material b = namedMaterial(L"B");
    const util::Material c = namedMaterial(L"C");
    struct Case {
        const char* name;
        std::vector<util::Material> materials;
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> emptied;
        std::vector<util::Material> expectedMaterials;
        std::vector<std::uint32_t> expectedStarts;
        util::Material expectedMaterial;
    };
    const util::Material plain;
    // Each start is the first face of a range that runs up to the next start, so {0, 2, 3} means
    // faces 0-1, 2 and 3-4. Without face 2 the two A ranges meet and become one, which moves to
    // the mesh's own material and leaves both lists empty. Without face 0 the later starts drop by
    // one. In the last case, range C would start at 4 with just four faces left, so it goes.
    const Case cases[] = {
        {"A, B, A without B: one range", {a, b, a}, {0, 2, 3}, {2}, {}, {}, a},
        {"shifted only", {a, b, c}, {0, 2, 3}, {0}, {a, b, c}, {0, 1, 2}, plain},
        {"empty range dropped", {a, b, c}, {0, 2, 3}, {2}, {a, c}, {0, 2}, plain},
        {"last range past the end", {a, b, c}, {0, 2, 4}, {4}, {a, b}, {0, 2}, plain},
    };
    for (const Case& t : cases) {
        Mesh m = fiveFaces();
        m.faceMaterials = t.materials;
        m.faceMaterialStarts = t.starts;
        for (std::uint32_t f : t.emptied)
            m.faces[f].clear();
        util::mesh::removeEmptyFaces(m);
        EXPECT_EQ(m.faceMaterialStarts, t.expectedStarts) << t.name;
        ASSERT_EQ(m.faceMaterials.size(), t.expectedMaterials.size()) << t.name;
        for (std::size_t i = 0; i < t.expectedMaterials.size(); ++i)
            EXPECT_TRUE(m.faceMaterials[i] == t.expectedMaterials[i]) << t.name << " " << i;
        // Where several ranges remain, the mesh's own material must still equal a default one.
        EXPECT_TRUE(m.material == t.expectedMaterial) << t.name;
    }
}

// Entry 2 differs from entry 1 by 0.00005, within the tolerance of 0.0001, and entry 5 equals
// entry 1, so both map to 1. Entry 4 is new and moves up to 2 once the repeats are gone.
TEST(MergeDuplicatesTest, NormalsFromStartOnMergeAndEveryPrimitiveFollows) {
    Mesh m = fiveFaces();
    m.normals = {{0, 0, 1}, {1, 0, 0}, {1, 0, 0.00005f}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    m.faces[0].normalIndices = {0, 2, 5};
    m.faces[1].normalIndices = {3, 4, 1};
    m.points = {Polygon(0, Vector3f{0, 0, 1})};
    m.points[0].normalIndices = {5};
    m.edges = {Polygon(0, 1, Vector3f{0, 0, 1})};
    m.edges[0].normalIndices = {2};
    // Entry 3 repeats entry 0, which lies below the start: it maps to 0, and 0 stays in place.
    EXPECT_EQ(util::mesh::mergeDuplicateNormals(m, 1e-4f, 1), 3u);
    EXPECT_EQ(m.normals, (std::vector<Vector3f>{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(m.faces[0].normalIndices, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(m.faces[1].normalIndices, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(m.points[0].normalIndices, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(m.edges[0].normalIndices, (std::vector<std::uint32_t>{1}));
    // Three normals are left, so a start of 3 has nothing to look at.
    EXPECT_EQ(util::mesh::mergeDuplicateNormals(m, 1e-4f, 3), 0u);
}

TEST(MergeDuplicatesTest, UVsOfOneSet) {
    Mesh m = fiveFaces();
    m.uvSets[2] = {{0, 0}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0.50001f}, {1, 1}};
    m.faces[0].uvIndices[2] = {0, 1, 2};
    m.faces[1].uvIndices[2] = {3, 4, 0};
    m.edges = {Polygon(0, 1, Vector3f{0, 0, 1})};
    m.edges[0].uvIndices[2] = {3, 4};
    // Set 0 holds a repeat of its own, which must survive because set 2 is the one being merged.
    m.uvSets[0] = {{0, 0}, {0, 0}};
    // Entry 2 repeats entry 0 below the start and maps to it.
    EXPECT_EQ(util::mesh::mergeDuplicateUVs(m, 2, 1e-3f, 1), 2u);
    // Entry 3 is 0.00001 away from entry 1 and maps to it, and entry 4 closes up to 2. Face
    // corners {3, 4, 0} thus become {1, 2, 0}.
    EXPECT_EQ(m.uvSets[2], (std::vector<util::Vector2f>{{0, 0}, {0.5f, 0.5f}, {1, 1}}));
    EXPECT_EQ(m.faces[0].uvIndices[2], (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_EQ(m.faces[1].uvIndices[2], (std::vector<std::uint32_t>{1, 2, 0}));
    EXPECT_EQ(m.edges[0].uvIndices[2], (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(m.uvSets[0].size(), 2u);
    EXPECT_EQ(util::mesh::mergeDuplicateUVs(m, 5, 1e-3f, 0), 0u); // an empty set
    EXPECT_EQ(util::mesh::mergeDuplicateUVs(m, 2, 1e-3f, 3), 0u); // start at the end
}

TEST(PolygonCornersTest, RepeatedCorners) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> indices;
        bool edgeNormals;
        std::vector<std::uint32_t> expectedIndices;
        std::vector<std::uint32_t> expectedNormals;
    };
    // With per-edge normals, entry k belongs to the edge leaving corner k. In {0, 1, 1, 2} entry
    // 11 belongs to the zero-length edge between the repeats, so 12 stays; across the closing edge
    // that entry is 13. The last case has no equal neighbours, but two distinct vertices make no
    // face, so both lists are cleared.
    const Case cases[] = {
        {"run keeps its first normal", {0, 1, 1, 2}, false, {0, 1, 2}, {10, 11, 13}},
        {"per-edge normals: the edge leaving the run", {0, 1, 1, 2}, true, {0, 1, 2}, {10, 12, 13}},
        {"a run across the closing edge", {0, 1, 2, 0}, true, {0, 1, 2}, {10, 11, 12}},
        {"too few corners left", {0, 1, 0, 1}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Polygon p(c.indices);
        p.edgeNormals = c.edgeNormals;
        p.normalIndices = {10, 11, 12, 13};
        EXPECT_TRUE(p.removeDuplicateCorners()) << c.name;
        EXPECT_EQ(p.indices, c.expectedIndices) << c.name;
        EXPECT_EQ(p.normalIndices, c.expectedNormals) << c.name;
    }
    Polygon unchanged({0, 1, 2});
    EXPECT_FALSE(unchanged.removeDuplicateCorners());

    std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}};
    // The face stays in one piece: the earlier visit to vertex 0 gets a copy appended as vertex 5,
    // and the last visit keeps the original.
    Polygon figureEight({0, 1, 2, 0, 3, 4});
    figureEight.detachRepeatedCorners(v);
    EXPECT_EQ(figureEight.indices, (std::vector<std::uint32_t>{5, 1, 2, 0, 3, 4}));
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[5], v[0]);
}

TEST(RemoveUnusedVerticesTest, UsedVerticesKeepTheirOrderAndEveryListIsRenumbered) {
    // Every grid vertex gets an unused one after it; an edge and a point each hold one of those,
    // which then stays. Small and large face lists (the latter worked in blocks on the batch
    // threads) give the same result.
    struct Case {
        const char* name;
        std::uint32_t nx, ny;
    };
    const Case cases[] = {{"small", 6, 5}, {"large", 300, 220}};
    for (const Case& c : cases) {
        std::mt19937 rng(13);
        const Mesh grid = jitteredGrid(c.nx, c.ny, 0.1f, 0.3f, rng);
        Mesh m = grid;
        m.vertices.clear();
        // Grid vertex v moves to 2v and its unused companion sits at 2v + 1, so the face indices
        // are doubled below to match.
        for (const Vector3f& p : grid.vertices) {
            m.vertices.push_back(p);
            m.vertices.push_back({p.x + 0.5f, p.y, 7.0f});
        }
        for (Polygon& f : m.faces) {
            for (std::uint32_t& v : f.indices)
                v *= 2;
        }
        const auto lastGrid = static_cast<std::uint32_t>(grid.vertices.size() - 1);
        // Vertex 3 is the companion of grid vertex 1, and the point holds the companion of the
        // last grid vertex. Together they show that edges and points count as users of a vertex,
        // not just faces.
        m.edges = {Polygon(2 * lastGrid, 3, Vector3f{1, 0, 0})};
        m.points = {Polygon(2 * lastGrid + 1, Vector3f{0, 0, 1})};
        // What stays: the grid's vertices and the two odd ones the edge and the point hold.
        std::vector<Vector3f> expected;
        // Old vertices 0, 2, 3 and 4 become 0, 1, 2 and 3. The companion kept at 2 thus shifts
        // every grid vertex from 2 onwards by one, while the other one comes after all grid
        // vertices and shifts none.
        const auto keptIndex = [](std::uint32_t gridVertex) { return gridVertex + (gridVertex >= 2 ? 1 : 0); };
        for (std::uint32_t v = 0; v < grid.vertices.size(); ++v) {
            expected.push_back(grid.vertices[v]);
            if (v == 1 || v == lastGrid)
                expected.push_back(m.vertices[2 * v + 1]);
        }
        // There is one companion for each grid vertex, and two of them are in use.
        EXPECT_EQ(util::mesh::removeUnusedVertices(m), grid.vertices.size() - 2) << c.name;
        ASSERT_EQ(m.vertices.size(), expected.size()) << c.name;
        for (std::size_t v = 0; v < expected.size(); ++v) {
            ASSERT_EQ(m.vertices[v].x, expected[v].x) << c.name << " vertex " << v;
            ASSERT_EQ(m.vertices[v].z, expected[v].z) << c.name << " vertex " << v;
        }
        for (std::size_t f = 0; f < grid.faces.size(); ++f) {
            std::vector<std::uint32_t> indices;
            for (std::uint32_t v : grid.faces[f].indices)
                indices.push_back(keptIndex(v));
            ASSERT_EQ(m.faces[f].indices, indices) << c.name << " face " << f;
        }
        EXPECT_EQ(m.edges[0].indices, (std::vector<std::uint32_t>{keptIndex(lastGrid), 2})) << c.name;
        // The companion of the last grid vertex stays directly behind it, at the very end of the
        // list.
        EXPECT_EQ(m.points[0].indices, (std::vector<std::uint32_t>{keptIndex(lastGrid) + 1})) << c.name;
    }
}

TEST(MeshCleanupConcurrencyTest, LargeFaceListsGiveTheSameResultOnTheBatchThreadsAsOnTheCaller) {
    // Seeded empty faces and hole groups on a large grid, cleaned up with the shared threads free
    // (the face lists are worked in blocks on them) and held by the test (all on this thread):
    // the same faces, holes, removed faces and vertices, and a face array of exactly its size.
    std::mt19937 rng(17);
    // Large enough that the faces left still go to the threads (from 65,536 faces).
    Mesh source = jitteredGrid(360, 280, 0.1f, 0.3f, rng);
    const std::uint32_t END = util::HOLE_GROUP_END;
    // Each group is a face and its direct successor, with f + 1 kept inside the face list. Groups
    // start 997 faces apart and so never share a face.
    for (std::uint32_t f = 0; f + 1 < source.faces.size(); f += 997)
        source.holes.insert(source.holes.end(), {f, f + 1, END});
    // About three in ten faces are emptied, whether or not they belong to a hole group, so groups
    // can lose their head or their hole as well as being renumbered.
    std::bernoulli_distribution empty(0.3);
    for (Polygon& f : source.faces) {
        if (empty(rng))
            f.clear();
    }
    struct Result {
        Mesh mesh;
        std::vector<std::uint32_t> removedFaces;
        std::size_t faceCount = 0;
        std::size_t vertexCount = 0;
    };
    const auto cleanUp = [&source](bool holdThreads) {
        // Each run works on its own copy, so both start from the same faces and holes.
        Result r{source, {}, 0, 0};
        // The lease has to stay alive until both cleanups are done, since holding it is what keeps
        // the work on this thread. A default lease holds nothing and leaves the threads free.
        const util::BatchThreads::Lease held =
            holdThreads ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
        // If the shared threads could not be taken, the second run would not be the
        // single-threaded one it is compared as.
        EXPECT_EQ(bool(held), holdThreads);
        r.faceCount = util::mesh::removeEmptyFaces(r.mesh, &r.removedFaces);
        r.vertexCount = util::mesh::removeUnusedVertices(r.mesh);
        return r;
    };
    const Result threaded = cleanUp(false);
    const Result alone = cleanUp(true);
    // More than 15 removed faces puts the run on the path that moves the survivors into new
    // storage.
    EXPECT_GT(threaded.faceCount, 15u);
    EXPECT_GT(threaded.vertexCount, 0u);
    EXPECT_EQ(threaded.faceCount, alone.faceCount);
    EXPECT_EQ(threaded.vertexCount, alone.vertexCount);
    EXPECT_EQ(threaded.removedFaces, alone.removedFaces);
    EXPECT_EQ(threaded.mesh.holes, alone.mesh.holes);
    // Two empty hole tables would also compare equal, so some groups must have survived.
    EXPECT_FALSE(alone.mesh.holes.empty());
    EXPECT_EQ(threaded.mesh.faces.capacity(), threaded.mesh.faces.size());
    // The vertex cleanup works on the faces that are left, so their number must still reach the
    // limit for using the threads.
    EXPECT_GE(threaded.mesh.faces.size(), 65536u);
    ASSERT_EQ(threaded.mesh.faces.size(), alone.mesh.faces.size());
    for (std::size_t f = 0; f < alone.mesh.faces.size(); ++f)
        ASSERT_EQ(threaded.mesh.faces[f].indices, alone.mesh.faces[f].indices) << "face " << f;
    // The sizes are asserted first, because the loop indexes both vertex lists with the same
    // counter.
    ASSERT_EQ(threaded.mesh.vertices.size(), alone.mesh.vertices.size());
    for (std::size_t v = 0; v < alone.mesh.vertices.size(); ++v) {
        ASSERT_EQ(threaded.mesh.vertices[v].x, alone.mesh.vertices[v].x) << "vertex " << v;
        ASSERT_EQ(threaded.mesh.vertices[v].y, alone.mesh.vertices[v].y) << "vertex " << v;
    }
}
