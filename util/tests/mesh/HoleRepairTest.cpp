/*
 * Tests the reading of hole tables and the repair of holes in mesh faces. Rectangles are added as
 * faces, and a table groups them as an outer face, its holes and an end mark; after a repair the
 * counts, the table and the remaining faces are checked. Groups are repaired through octrees or
 * pairwise, and two seam functions let a test force the pairwise path and see which one ran. Their
 * flags are globals: each repair clears the octree flag, but a test that forces the pairwise path
 * must switch it off again. Random meshes compare the two paths with each other and the repair
 * with CGAL.
 */
#include "MeshCleanupSupport.h"

#include "cgaltest/MeshOracles.h"
#include "util/mesh/HoleRepair.h"

#include <algorithm>
#include <stdexcept>

using namespace meshtest;

namespace {

bool gPairwise = false;
bool gUsedOctree = false;

} // namespace

namespace testseams {

// The two seams have external linkage so that code outside this test can call them, while the
// flags behind them stay local.
bool pairwiseHoleRepair() {
    return gPairwise;
}
void holeRepairUsedOctree() {
    gUsedOctree = true;
}

} // namespace testseams

namespace {

using Indices = std::vector<std::uint32_t>;
constexpr std::uint32_t END = util::HOLE_GROUP_END;

Indices normalised(const Indices& table, std::size_t faceCount) {
    // The stale 99 must disappear: the reader replaces the contents of out and does not append.
    Indices out{99};
    util::readHoleTable(table.data(), table.size(), faceCount, out);
    return out;
}

// Appends an axis-aligned rectangle in the plane z = 0 as a face, clockwise unless ccw.
std::uint32_t addRect(Mesh& m, float x0, float y0, float x1, float y1, bool ccw = false) {
    // Index of the first new corner. Both windings start at (x0, y0), which lets tests recognise a
    // rectangle by its first index.
    const auto b = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
    Polygon p(ccw ? Indices{b, b + 1, b + 2, b + 3} : Indices{b, b + 3, b + 2, b + 1});
    // The stored normal follows the winding, +z for counter-clockwise, so an outer face and a
    // proper hole point opposite ways.
    p.normal = {0, 0, ccw ? 1.0f : -1.0f};
    m.faces.push_back(p);
    return static_cast<std::uint32_t>(m.faces.size() - 1);
}

struct Counts {
    std::size_t illegal = 0, removed = 0, turned = 0;
};

// Also notes whether some group went through the octrees.
Counts repair(Mesh& m, bool normalise = true) {
    // Cleared first, so the flag tells about this repair alone.
    gUsedOctree = false;
    const util::mesh::HoleRepairCounts r = util::mesh::repairHoles(m, {.normalise = normalise});
    return {r.illegalEntries, r.removedHoles, r.turnedHoles};
}

} // namespace

TEST(ReadHoleTable, Normalisation) {
    const struct {
        Indices table;
        Indices expected;
    } cases[] = {
        {{0, 1, 5, END}, {0, 1, END}},
        {{0, 0, 1, 1, END}, {0, 1, END}},
        {{0, 1, END, 0, 2, END}, {0, 1, 2, END}},
        {{0, 1, END, 0, 1, END}, {0, 1, END}},
        {{7, 1, END, 2, 1, END}, {2, 1, END}},
        {{0, END}, {}},
        {{0, 1}, {}},
        {{END}, {}},
    };
    // With 3 faces, indices from 3 up are dropped, repeated holes are kept once and groups with
    // the same outer face are merged. A group goes entirely if its outer face is illegal, if no
    // hole is left or if its end mark is missing.
    for (const auto& c : cases)
        EXPECT_EQ(normalised(c.table, 3), c.expected) << ::testing::PrintToString(c.table);
    Indices out{1};
    util::readHoleTable(nullptr, 0, 3, out);
    EXPECT_TRUE(out.empty());
}

TEST(RepairHoles, MalformedTablesAreRefusedOrNormalised) {
    Mesh m("m");
    addRect(m, 0, 0, 10, 10, true);
    addRect(m, 2, 2, 4, 4);
    // With two faces these are an illegal hole, an illegal outer face and a group without its end
    // mark.
    for (const Indices& bad : {Indices{0, 5, END}, Indices{3, 1, END}, Indices{0, 1}}) {
        m.holes = bad;
        try {
            repair(m, false);
            ADD_FAILURE() << ::testing::PrintToString(bad);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal hole index.");
        }
        EXPECT_EQ(m.holes, bad) << "nothing changes";
    }
    m.holes = {0, 1, 5, END, 4, 1, END};
    const Counts c = repair(m);
    // Counts the table entries lost: the 5 in the first group and all three entries of the second,
    // whose outer face 4 does not exist. Seven entries become three.
    EXPECT_EQ(c.illegal, 4u);
    EXPECT_EQ(c.removed, 0u);
    EXPECT_EQ(m.holes, (Indices{0, 1, END}));
    m.holes = {0, 5, END};
    EXPECT_EQ(repair(m).illegal, 3u);
    EXPECT_TRUE(m.holes.empty()) << "a group without holes goes";
}

TEST(RepairHoles, PairwiseCases) {
    { // A hole with a corner within 0.0008 of the outer face's goes.
        Mesh m("m");
        addRect(m, 0, 0, 10, 10, true);
        addRect(m, 0.0005f, 0.0005f, 2, 2);
        addRect(m, 5, 5, 6, 6);
        m.holes = {0, 1, 2, END};
        const Counts c = repair(m);
        EXPECT_EQ(c.removed, 1u);
        EXPECT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(m.holes, (Indices{0, 1, END}));
        // The four corners of the removed hole go as well, 12 - 4, and the surviving hole moves
        // from face 2 to face 1.
        EXPECT_EQ(m.vertices.size(), 8u);
    }
    { // Of two overlapping holes the second goes.
        Mesh m("m");
        addRect(m, 0, 0, 10, 10, true);
        addRect(m, 2, 2, 5, 5);
        addRect(m, 4, 4, 7, 7);
        m.holes = {0, 1, 2, END};
        EXPECT_EQ(repair(m).removed, 1u);
        ASSERT_EQ(m.faces.size(), 2u);
        // The corner (2, 2) belongs to the first hole, so the earlier one was kept.
        EXPECT_EQ(m.vertices[m.faces[1].indices[0]], (Vector3f{2, 2, 0}));
    }
    { // A hole wound like its face is turned and counted once; one wound against it stays.
        Mesh m("m");
        addRect(m, 0, 0, 10, 10, true);
        addRect(m, 1, 1, 2, 2, true);
        addRect(m, 5, 5, 6, 6);
        const Indices against(m.faces[2].indices.begin(), m.faces[2].indices.end());
        m.holes = {0, 1, 2, END};
        const Counts c = repair(m);
        EXPECT_EQ(c.turned, 1u);
        EXPECT_EQ(c.removed, 0u);
        EXPECT_EQ(m.faces[1].normal.z, -1.0f);
        EXPECT_EQ(m.faces[2].indices, against);
        // A repaired mesh needs no more turning, so a second run counts nothing.
        EXPECT_EQ(repair(m).turned, 0u);
    }
    { // A hole crossing out of its face, and one outside, go.
        Mesh m("m");
        addRect(m, 0, 0, 10, 10, true);
        addRect(m, 8, 4, 12, 6);
        addRect(m, 20, 20, 21, 21);
        m.holes = {0, 1, 2, END};
        // The first hole runs from x = 8 to 12 across the edge at 10; the second lies wholly
        // beyond it.
        EXPECT_EQ(repair(m).removed, 2u);
        EXPECT_TRUE(m.holes.empty());
    }
}

TEST(RepairHoles, OtherDominantAxisIsCheckedPairwise) {
    Mesh m("m");
    addRect(m, 0, 0, 100, 100, true);
    m.holes = {0};
    // Holes 2 wide, 4 apart, the last ending at x = 84: none touch, and there are enough of them
    // for the octree path.
    for (int k = 0; k < 21; ++k)
        m.holes.push_back(addRect(m, 2.0f + 4.0f * float(k), 2, 4.0f + 4.0f * float(k), 4));
    m.holes.push_back(END);
    // Copied before the repair, so both runs start from the same mesh.
    Mesh tilted(m);
    repair(m);
    EXPECT_TRUE(gUsedOctree);
    // This hole now has x as its largest normal component, while the other faces have z. One such
    // face is enough to send the group down the pairwise path.
    tilted.faces[5].normal = {-0.9f, 0, -0.1f};
    repair(tilted);
    EXPECT_FALSE(gUsedOctree);
}

TEST(RepairHoles, BothPathsAgree) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        // Positions reach 5 beyond the outer face on each side, so some holes cross its edge or
        // lie outside.
        std::uniform_real_distribution<float> pos(-5, 105), size(0.5f, 12);
        std::uniform_int_distribution<int> holeCount(21, 60), coin(0, 3);
        Mesh m("m");
        addRect(m, 0, 0, 100, 100, true);
        Indices table{0};
        const int k = holeCount(rng);
        for (int h = 0; h < k; ++h) {
            const float x = pos(rng), y = pos(rng);
            table.push_back(addRect(m, x, y, x + size(rng), y + size(rng), coin(rng) == 0));
        }
        if (coin(rng) == 0) // a corner on the outer face's
            table.push_back(addRect(m, 0.0003f, 50, 3, 53));
        table.push_back(END);
        m.holes = table;
        Mesh pairwise(m);
        const Counts fast = repair(m);
        EXPECT_TRUE(gUsedOctree);
        // Set only around this repair; left on, it would send later tests down the pairwise path
        // too.
        gPairwise = true;
        const Counts slow = repair(pairwise);
        EXPECT_FALSE(gUsedOctree);
        gPairwise = false;
        const std::string where = "seed " + std::to_string(seed);
        // Keeps the comparison from passing on meshes where nothing had to be removed.
        EXPECT_GT(fast.removed, 0u) << where;
        EXPECT_EQ(fast.removed, slow.removed) << where;
        EXPECT_EQ(fast.turned, slow.turned) << where;
        EXPECT_EQ(m.holes, pairwise.holes) << where;
        EXPECT_EQ(m.vertices, pairwise.vertices) << where;
        ASSERT_EQ(m.faces.size(), pairwise.faces.size()) << where;
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            EXPECT_EQ(m.faces[f].indices, pairwise.faces[f].indices) << where << " face " << f;
        expectValidMesh(m, where);
    }
}

// Rectangles on a half-unit lattice, offset so that two of them, or one and the outer face, are
// either at least 0.1 apart or overlap by at least 0.2: a hole is kept exactly when CGAL accepts
// the outer face with it and the holes kept before it.
TEST(RepairHoles, AgreesWithCGALsValidation) {
    using cgaltest::Point2;
    std::size_t keptTotal = 0, removedTotal = 0;
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> cell(-2, 20), extent(1, 8), holeCount(2, 30), coin(0, 2);
        const float z = float(seed) * 0.25f;
        Mesh m("m");
        addRect(m, 0, 0, 10, 10, true);
        const int k = holeCount(rng);
        m.holes = {0};
        std::vector<std::vector<Point2>> rings;
        for (int h = 0; h < k; ++h) {
            // Near edges end in .1 or .6 and far ones in .3 or .8, so none coincide: cell 2 with
            // extent 1 runs from 1.1 to 1.8.
            const float x0 = float(cell(rng)) * 0.5f + 0.1f, y0 = float(cell(rng)) * 0.5f + 0.1f;
            const float x1 = x0 + float(extent(rng)) * 0.5f + 0.2f, y1 = y0 + float(extent(rng)) * 0.5f + 0.2f;
            m.holes.push_back(addRect(m, x0, y0, x1, y1, coin(rng) == 0));
            // Clockwise whatever winding the face got, because the repair turns holes that are
            // wound like the outer face.
            rings.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}); // clockwise
        }
        m.holes.push_back(END);
        for (Vector3f& v : m.vertices)
            v.z = z;
        const std::vector<Point2> outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        std::vector<std::vector<Point2>> kept;
        std::vector<bool> expectKept;
        for (const auto& ring : rings) {
            // Each ring is tried with those accepted so far, in table order, so of two overlapping
            // holes the earlier stays.
            std::vector<std::vector<Point2>> with = kept;
            with.push_back(ring);
            const bool valid = cgaltest::isValidPolygonWithHoles(outer, with);
            expectKept.push_back(valid);
            ++(valid ? keptTotal : removedTotal);
            if (valid)
                kept = std::move(with);
        }
        Mesh repaired(m);
        repair(repaired);
        const std::string where = "seed " + std::to_string(seed);
        // Removed holes go with their faces; the kept ones stay in order, each 4 corners.
        std::size_t face = 1;
        for (int h = 0; h < k; ++h) {
            if (!expectKept[h])
                continue;
            ASSERT_LT(face, repaired.faces.size()) << where;
            const Polygon& p = repaired.faces[face++];
            // The lowest corner identifies the rectangle whichever corner its face starts with.
            float minX = 1e9f, minY = 1e9f;
            for (std::uint32_t v : p.indices) {
                minX = std::min(minX, repaired.vertices[v].x);
                minY = std::min(minY, repaired.vertices[v].y);
            }
            EXPECT_EQ(minX, float(rings[h][0][0])) << where << " hole " << h;
            EXPECT_EQ(minY, float(rings[h][0][1])) << where << " hole " << h;
        }
        // No hole may be left over that CGAL rejected.
        EXPECT_EQ(face, repaired.faces.size()) << where;
        // Every group passes CGAL's test with its outer face counter-clockwise.
        std::vector<std::vector<Point2>> after;
        // Uses the windings as the repair left them, so a hole that was not turned would fail
        // here.
        for (std::size_t f = 1; f < repaired.faces.size(); ++f) {
            std::vector<Point2> ring;
            for (std::uint32_t v : repaired.faces[f].indices)
                ring.push_back({repaired.vertices[v].x, repaired.vertices[v].y});
            after.push_back(ring);
        }
        EXPECT_TRUE(cgaltest::isValidPolygonWithHoles(outer, after)) << where;
    }
    // Both outcomes must occur often enough for the agreement to mean something.
    EXPECT_GT(keptTotal, 25u);
    EXPECT_GT(removedTotal, 25u);
}
