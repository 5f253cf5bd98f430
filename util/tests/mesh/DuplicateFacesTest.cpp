/*
 * Tests the removal of duplicate faces by fixed pairs, by face groups with holes, by random soups
 * and by a cancelled call. The fixed cases state the expected faces; the soups are checked against
 * CGAL and against a plain reference walk kept here. Each test builds a mesh, updates its face
 * normals and then runs the pass, which edits the mesh in place and returns a count. Because the
 * pass also renumbers vertices, the soup tests compare positions instead of indices.
 */
#include "MeshCleanupSupport.h"

#include "cgaltest/MeshOracles.h"

#include "util/Cancellation.h"
#include "util/Mesh.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>

namespace {

using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

// Vertices 0 to 3 are the unit square; 4 and 5 extend it to a second square that shares the edge
// from 1 to 2.
const std::vector<Vector3f> QUADS{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};

util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

// Face 0 is the unit quad; a second face is added by the case.
Mesh quadAnd(const List& second) {
    Mesh m("m", QUADS, {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon(second)});
    util::mesh::updateFaceNormals(m);
    return m;
}

// Only the sign of shift counts: above zero, the first corner of face 1 takes UV 4, which lies
// 0.001 from UV 0, otherwise both faces share all four UVs. The corners pair up by position in the
// list, so the second face must have the order 0, 1, 2, 3.
Mesh withUVs(Mesh m, float shift) {
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.001f}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    m.faces[1].uvIndices[0] = {shift > 0 ? 4u : 0u, 1, 2, 3};
    return m;
}

struct Case {
    std::string name;
    // A function and not a mesh, so that each case starts from a fresh one.
    std::function<Mesh()> mesh;
    // Mode 2 drops the later of two copies whatever their winding. Mode 0 drops both faces of a
    // pair with opposite winding and leaves copies of equal winding alone. Mode 1 finds nothing.
    int mode;
    bool compare;
    std::size_t removed;
    std::vector<List> remaining; // in face order, vertex indices after renumbering
};

TEST(RemoveDuplicateFaces, TableOfPairs) {
    const auto same = [] { return quadAnd({0, 1, 2, 3}); };
    const auto reversed = [] { return quadAnd({1, 0, 3, 2}); };
    const auto rotated = [] { return quadAnd({2, 3, 0, 1}); };
    // Face 0 read backwards from vertex 2: 2, 1, 0, 3. Both the start and the winding differ from
    // face 0.
    const auto rotatedReversed = [] { return quadAnd({2, 1, 0, 3}); };
    const auto otherMaterial = [] {
        Mesh m = quadAnd({0, 1, 2, 3});
        m.faceMaterials = {namedMaterial(L"A"), namedMaterial(L"B")};
        // Each entry is the first face of its material, so face 0 has A and face 1 has B.
        m.faceMaterialStarts = {0, 1};
        return m;
    };
    const auto uvsApart = [] { return withUVs(quadAnd({0, 1, 2, 3}), 0.001f); };
    const auto uvsEqual = [] { return withUVs(quadAnd({0, 1, 2, 3}), 0.0f); };
    // Shares vertices 1 and 2 with face 0, so the two meet at common corners without being the
    // same cycle.
    const auto neighbour = [] { return quadAnd({1, 4, 5, 2}); };
    const std::vector<Case> cases{
        {"same winding, mode 2", same, 2, false, 1, {{0, 1, 2, 3}}},
        {"same winding, mode 0", same, 0, false, 0, {{0, 1, 2, 3}, {0, 1, 2, 3}}},
        {"reversed, mode 0 removes both", reversed, 0, false, 2, {}},
        {"reversed, mode 2 removes the later", reversed, 2, false, 1, {{0, 1, 2, 3}}},
        {"rotated start, mode 2", rotated, 2, false, 1, {{0, 1, 2, 3}}},
        {"rotated and reversed, mode 0", rotatedReversed, 0, false, 2, {}},
        {"mode 1 finds nothing", reversed, 1, false, 0, {{0, 1, 2, 3}, {1, 0, 3, 2}}},
        {"other material, compared", otherMaterial, 2, true, 0, {{0, 1, 2, 3}, {0, 1, 2, 3}}},
        {"other material, not compared", otherMaterial, 2, false, 1, {{0, 1, 2, 3}}},
        {"UVs 0.001 apart, compared", uvsApart, 2, true, 0, {{0, 1, 2, 3}, {0, 1, 2, 3}}},
        {"UVs 0.001 apart, not compared", uvsApart, 2, false, 1, {{0, 1, 2, 3}}},
        {"equal UVs, compared", uvsEqual, 2, true, 1, {{0, 1, 2, 3}}},
        {"a neighbour sharing an edge stays", neighbour, 2, false, 0, {{0, 1, 2, 3}, {1, 4, 5, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = c.mesh();
        EXPECT_EQ(util::mesh::removeDuplicateFaces(m, c.mode, c.compare, nullptr), c.removed);
        meshtest::expectValidMesh(m, c.name);
        std::vector<List> remaining;
        for (const Mesh::Polygon& f : m.faces)
            remaining.emplace_back(f.indices.begin(), f.indices.end());
        EXPECT_EQ(remaining, c.remaining);
    }
}

TEST(RemoveDuplicateFaces, HolesAreNeverComparedAndGoWithTheirOuterFace) {
    // Faces 0 and 2 are one outer square (reversed), each with a hole; the holes 1 and 3 are
    // copies of each other but are no candidates of their own.
    const std::vector<Vector3f> v{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},  {1, 1, 0}, {1, 3, 0},
                                  {3, 3, 0}, {3, 1, 0}, {9, 9, 0}, {9, 10, 0}, {10, 9, 0}};
    // Each group in the last list names the outer face first, then its holes, then the end marker:
    // face 0 with hole 1, face 2 with hole 3. Face 4 belongs to no group.
    Mesh m("m", v,
           {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({1, 0, 3, 2}),
            Mesh::Polygon({4, 7, 6, 5}), Mesh::Polygon({8, 10, 9})},
           {0, 1, util::HOLE_GROUP_END, 2, 3, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(m);
    // Four faces go but the count is 2, because holes that leave with their outer face are not
    // counted.
    EXPECT_EQ(util::mesh::removeDuplicateFaces(m, 0, false, nullptr), 2u);
    meshtest::expectValidMesh(m, "holes");
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_TRUE(m.holes.empty());
    // Only the triangle is left, so of the eleven vertices just its own three remain.
    EXPECT_EQ(m.vertices.size(), 3u);

    // Only a hole repeats an outer face: nothing is removed.
    Mesh holeCopy("m", v, {Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 7, 6, 5})},
                  {1, 2, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(holeCopy);
    // Face 2 is face 0 reversed, which mode 2 would remove if holes were candidates.
    EXPECT_EQ(util::mesh::removeDuplicateFaces(holeCopy, 2, false, nullptr), 0u);
    EXPECT_EQ(holeCopy.faces.size(), 3u);
}

// A cycle of positions, independent of start, direction and vertex numbering.
using PositionCycle = std::vector<std::array<float, 3>>;

// Turns the cycle to start at its smallest position, builds the same cycle in the other direction
// from that start, and returns the lesser of the two. For a, b, c the other one is a, c, b. The
// cycle must not be empty, and the smallest position should occur once, or the start is ambiguous.
PositionCycle canonical(PositionCycle c) {
    const auto first = std::min_element(c.begin(), c.end());
    std::rotate(c.begin(), first, c.end());
    PositionCycle back(c.rbegin(), c.rend());
    std::rotate(back.begin(), back.end() - 1, back.end());
    return std::min(c, back);
}

std::vector<PositionCycle> cyclesOf(const std::vector<Vector3f>& points, const std::vector<List>& faces) {
    std::vector<PositionCycle> out;
    for (const List& f : faces) {
        PositionCycle c;
        for (std::uint32_t v : f)
            c.push_back({points[v].x, points[v].y, points[v].z});
        out.push_back(canonical(c));
    }
    // Sorting takes face order out of the comparison, while repeated cycles stay in the list, so
    // the number of copies still counts.
    std::sort(out.begin(), out.end());
    return out;
}

// Cells of a grid, each repeated with random start and winding; pairs only gives each repeated
// cell exactly one copy of each winding.
void makeSoup(std::mt19937& random, bool pairsOnly, std::vector<Vector3f>& points, std::vector<List>& faces) {
    constexpr std::uint32_t N = 7;
    points.clear();
    faces.clear();
    for (std::uint32_t j = 0; j < N; ++j) {
        // The x and z values alone make each of the 49 positions distinct, so a position stands
        // for exactly one vertex when cycles are compared. The height only makes the surface
        // uneven.
        for (std::uint32_t i = 0; i < N; ++i)
            points.push_back(Vector3f{float(i), float((i * 7 + j * 3) % 5) * 0.1f, float(j)});
    }
    // The 36 cells share one winding; the first is 0, 1, 8, 7.
    std::vector<List> cells;
    for (std::uint32_t j = 0; j + 1 < N; ++j) {
        for (std::uint32_t i = 0; i + 1 < N; ++i)
            cells.push_back({j * N + i, j * N + i + 1, (j + 1) * N + i + 1, (j + 1) * N + i});
    }
    // Mode 0 leaves at least one face of three copies and both of two copies with equal winding.
    // Pair soups therefore stop at two copies, which always have opposite windings.
    std::uniform_int_distribution<int> copies(1, pairsOnly ? 2 : 4), turn(0, 3), coin(0, 1);
    for (const List& cell : cells) {
        const int n = copies(random);
        const bool firstReversed = coin(random) == 1;
        for (int k = 0; k < n; ++k) {
            List f = cell;
            // For pairs, copy 0 takes the winding drawn above and copy 1 the opposite one;
            // otherwise each copy draws its own.
            const bool reversed = pairsOnly ? (k == 1) != firstReversed : coin(random) == 1;
            if (reversed)
                std::reverse(f.begin(), f.end());
            std::rotate(f.begin(), f.begin() + turn(random), f.end());
            faces.push_back(f);
        }
    }
    std::shuffle(faces.begin(), faces.end(), random);
}

TEST(RemoveDuplicateFaces, AgreesWithCgalOnSeededSoups) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        for (const int mode : {2, 0}) {
            // Seeded again for each mode, so a failure can be repeated from the seed and mode
            // alone.
            std::mt19937 random(seed);
            std::vector<Vector3f> points;
            std::vector<List> faces;
            makeSoup(random, mode == 0, points, faces);
            std::vector<cgaltest::Point3> cgalPoints;
            for (const Vector3f& p : points)
                cgalPoints.push_back({p.x, p.y, p.z});
            std::vector<cgaltest::Cycle> cgalCycles;
            for (const List& f : faces)
                cgalCycles.emplace_back(f.begin(), f.end());
            std::vector<List> kept;
            // The kept cycles index the original points, which is why they are looked up in those
            // further down.
            for (const cgaltest::Cycle& c : cgaltest::mergeDuplicatePolygons(cgalPoints, cgalCycles, mode == 0))
                kept.push_back(List(c.begin(), c.end()));

            std::vector<Mesh::Polygon> polygons;
            for (const List& f : faces)
                polygons.emplace_back(f);
            Mesh m("soup", points, polygons);
            util::mesh::updateFaceNormals(m);
            const std::size_t removed = util::mesh::removeDuplicateFaces(m, mode, false, nullptr);
            meshtest::expectValidMesh(m, "soup");
            EXPECT_EQ(removed, faces.size() - kept.size()) << "mode " << mode;
            std::vector<List> ours;
            for (const Mesh::Polygon& f : m.faces)
                ours.emplace_back(f.indices.begin(), f.indices.end());
            // Start and winding are ignored here, so this proves which cells survive and how
            // often, but not which copy of a cell was kept.
            EXPECT_EQ(cyclesOf(m.vertices, ours), cyclesOf(points, kept)) << "mode " << mode;
        }
    }
}

// The pairing as a walk over the vertices: at each selected vertex, in ascending order, each face
// through it (ascending, holes left out) against the later faces through it, alike when they run
// through the same cycle from the first place the other face's first corner has in it (the walk
// the pass made before it looked faces up by their edges). The faces it removes, in face order.
// `pairs` counts the faces removed as duplicates (their holes go along uncounted).
std::vector<bool> removedByVertexWalk(const Mesh& m, int mode, bool compare, const std::vector<bool>* selection,
                                      std::size_t& pairs) {
    // Answers both questions the walk has: which holes belong to a face, and whether a face is
    // itself a hole.
    const Mesh::HoleMap holeMap(m.holes);
    std::vector<bool> removed(m.faces.size(), false);
    pairs = 0;
    const auto remove = [&](std::uint32_t f) {
        // Counted once per outer face; the holes below are only marked.
        ++pairs;
        removed[f] = true;
        if (const auto* holes = holeMap.getHoles(f))
            for (std::uint32_t h : *holes)
                removed[h] = true;
    };
    for (std::uint32_t v = 0; v < m.vertices.size(); ++v) {
        // No selection means every vertex. With one, an index past its end counts as not selected.
        if (selection != nullptr && !(v < selection->size() && (*selection)[v]))
            continue;
        std::vector<std::uint32_t> group;
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            if (holeMap.getOuter(f) >= 0)
                continue;
            // No break after a hit: a face that passes through v twice enters the group twice,
            // which the test b == a further down allows for.
            for (std::uint32_t c : m.faces[f].indices)
                if (c == v)
                    group.push_back(f);
        }
        // The group is in ascending face order, so b is never before a. In mode 2 face a stays and
        // goes on to meet the remaining copies, which leaves the earliest one.
        for (std::size_t ga = 0; ga < group.size(); ++ga) {
            const std::uint32_t a = group[ga];
            if (removed[a])
                continue;
            for (std::size_t gb = ga + 1; gb < group.size(); ++gb) {
                const std::uint32_t b = group[gb];
                const auto& A = m.faces[a].indices;
                const auto& B = m.faces[b].indices;
                const std::size_t n = A.size();
                if (b == a || removed[b] || B.size() != n || n == 0)
                    continue;
                // Only the first place of B[0] in A is tried. With A = 5, 7, 5, 9, 8 and B = 5, 9,
                // 8, 5, 7 this gives i = 0; then 9 meets 7 forwards and 8 backwards, so the faces
                // do not pair although B is A started at its second 5.
                std::size_t i = 0;
                while (i < n && A[i] != B[0])
                    ++i;
                if (i == n)
                    continue;
                const auto matches = [&](bool same) {
                    for (std::size_t k = 0; k < n; ++k) {
                        // Steps through A forwards or backwards from i. With i = 1 and n = 4 the
                        // backward places are 1, 0, 3, 2; adding n first keeps the unsigned
                        // difference from wrapping below zero.
                        const std::size_t at = same ? (i + k) % n : (i + n - k % n) % n;
                        if (B[k] != A[at] || (compare && !m.cornerAttributesMatch(a, b, at, k)))
                            return false;
                    }
                    return true;
                };
                // Mode 1 passes neither branch, so nothing is removed in it.
                if (!((mode == 2 && matches(true)) || ((mode == 0 || mode == 2) && matches(false))))
                    continue;
                remove(b);
                // Both faces cancel out, and a, now gone, must not take a second partner.
                if (mode == 0) {
                    remove(a);
                    break;
                }
            }
        }
    }
    return removed;
}

// Soups of a few cycles over few vertices, each copied many times with any start and winding,
// some with a repeated corner, some with a hole, UVs that agree or not, and a vertex selection:
// the pass removes the faces the vertex walk removes.
TEST(RemoveDuplicateFaces, PairsAsTheVertexWalkOnStackedCopies) {
    std::mt19937 random(136);
    for (int iteration = 0; iteration < 150; ++iteration) {
        SCOPED_TRACE(iteration);
        // Mode, comparison and selection repeat every 3, 4 and 5 rounds. These have no common
        // factor, so each combination turns up within 60 rounds.
        const int mode = iteration % 3;
        const bool compare = iteration % 4 == 1;
        std::vector<Vector3f> points;
        // A grid of four by three, with i / 4 as whole-number division. All twelve positions
        // differ, so equal positions below mean equal vertices.
        for (std::uint32_t i = 0; i < 12; ++i)
            points.push_back(Vector3f{float(i % 4), float(i / 4), float((i * 5) % 3) * 0.25f});
        std::uniform_int_distribution<std::uint32_t> vertex(0, 11), cornerCount(3, 5), pick(0, 5), coin(0, 1);
        std::vector<List> cycles;
        for (int c = 0; c < 6; ++c) {
            List cycle;
            const std::uint32_t n = cornerCount(random);
            // Draws again on a repeat, so the corners are distinct until the last cycle gets its
            // extra one.
            while (cycle.size() < n) {
                const std::uint32_t v = vertex(random);
                if (std::find(cycle.begin(), cycle.end(), v) == cycle.end())
                    cycle.push_back(v);
            }
            // Makes 5, 7, 9 into 5, 7, 5, 9: the vertex comes twice but never next to itself in
            // the list.
            if (c == 5)
                cycle.insert(cycle.begin() + 2, cycle[0]); // a corner repeated
            cycles.push_back(cycle);
        }
        std::vector<Mesh::Polygon> faces;
        std::vector<std::uint32_t> holes;
        std::vector<util::Vector2f> uvs;
        std::uniform_int_distribution<int> copies(20, 60);
        const int total = copies(random);
        for (int k = 0; k < total; ++k) {
            List f = cycles[pick(random)];
            if (coin(random) == 1)
                std::reverse(f.begin(), f.end());
            std::rotate(f.begin(), f.begin() + static_cast<long>(pick(random) % f.size()), f.end());
            Mesh::Polygon p(f);
            // Each corner gets a UV of its own whose first value is the vertex number, so copies
            // agree wherever they meet. Only in every seventh round may the second value become
            // 0.5, which sets copies apart when attributes are compared.
            for (std::uint32_t v : f) {
                p.uvIndices[0].push_back(static_cast<std::uint32_t>(uvs.size()));
                uvs.push_back(util::Vector2f{float(v), coin(random) == 1 && k % 7 == 0 ? 0.5f : 0.0f});
            }
            faces.push_back(p);
            if (k % 9 == 4) { // a hole of its own
                // The outer face was just added, so it has the last index; the hole takes the next
                // one when it is added below.
                holes.insert(holes.end(),
                             {static_cast<std::uint32_t>(faces.size() - 1), static_cast<std::uint32_t>(faces.size())});
                holes.push_back(util::HOLE_GROUP_END);
                faces.push_back(Mesh::Polygon(cycles[pick(random)]));
            }
        }
        Mesh m("stack", points, faces, holes);
        m.uvSets[0] = uvs;
        util::mesh::updateFaceNormals(m);
        std::vector<bool> selection(points.size(), true);
        const bool selected = iteration % 5 == 2;
        // Leaves out vertices 0, 3, 6 and 9. Copies are found through any selected corner, so only
        // a cycle made up entirely of these four keeps its duplicates.
        if (selected)
            for (std::size_t v = 0; v < selection.size(); v += 3)
                selection[v] = false;

        std::size_t pairs = 0;
        // Must run before the pass, which changes the mesh that the walk reads.
        const std::vector<bool> removed = removedByVertexWalk(m, mode, compare, selected ? &selection : nullptr, pairs);
        std::vector<std::vector<Vector3f>> expected;
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            if (removed[f])
                continue;
            std::vector<Vector3f> ring;
            // Positions are kept in corner order, start and winding included, so unlike the CGAL
            // test this one also fixes which copy survives.
            for (std::uint32_t v : m.faces[f].indices)
                ring.push_back(m.vertices[v]);
            expected.push_back(ring);
        }
        const std::size_t count = util::mesh::removeDuplicateFaces(m, mode, compare, selected ? &selection : nullptr);
        EXPECT_EQ(count, pairs);
        std::vector<std::vector<Vector3f>> kept;
        for (const Mesh::Polygon& f : m.faces) {
            std::vector<Vector3f> ring;
            for (std::uint32_t v : f.indices)
                ring.push_back(m.vertices[v]);
            kept.push_back(ring);
        }
        // Stops the test here on a mismatch, as the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(kept.size(), expected.size());
        for (std::size_t f = 0; f < kept.size(); ++f) {
            ASSERT_EQ(kept[f].size(), expected[f].size()) << "face " << f;
            for (std::size_t k = 0; k < kept[f].size() && k < expected[f].size(); ++k)
                EXPECT_TRUE(kept[f][k].x == expected[f][k].x && kept[f][k].y == expected[f][k].y &&
                            kept[f][k].z == expected[f][k].z)
                    << "face " << f << " corner " << k;
        }
    }
}

// Given up before it starts, the pass stops without touching the mesh.
TEST(RemoveDuplicateFaces, StopsWhenItsTaskIsCancelled) {
    Mesh m = quadAnd({1, 0, 3, 2});
    const std::atomic<bool> cancelled{true};
    {
        // The flag applies only while the scope lives. The inner block ends it before the second
        // call, which then has to run normally.
        const util::CancelScope scope(&cancelled);
        EXPECT_THROW(util::mesh::removeDuplicateFaces(m, 0, false, nullptr), util::Cancelled);
    }
    EXPECT_EQ(m.faces.size(), 2u);
    // The same call now removes both faces, so the cancelled one left the mesh fit for use.
    EXPECT_EQ(util::mesh::removeDuplicateFaces(m, 0, false, nullptr), 2u);
}

} // namespace
