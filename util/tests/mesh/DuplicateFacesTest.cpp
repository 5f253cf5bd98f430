#include "MeshCleanupSupport.h"

#include "cgaltest/MeshOracles.h"

#include "util/Mesh.h"
#include "util/mesh/DuplicateFaces.h"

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

const std::vector<Vector3f> QUADS{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};

util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

// Face 0 is the unit quad; a second face is added by the case.
Mesh quadAnd(const List& second) {
    Mesh m("m", QUADS, {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon(second)});
    m.updateFaceNormals();
    return m;
}

Mesh withUVs(Mesh m, float shift) {
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.001f}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    m.faces[1].uvIndices[0] = {shift > 0 ? 4u : 0u, 1, 2, 3};
    return m;
}

struct Case {
    std::string name;
    std::function<Mesh()> mesh;
    int mode;
    bool compare;
    std::size_t removed;
    std::vector<List> remaining; // in face order, vertex indices after renumbering
};

TEST(RemoveDuplicateFaces, TableOfPairs) {
    const auto same = [] { return quadAnd({0, 1, 2, 3}); };
    const auto reversed = [] { return quadAnd({1, 0, 3, 2}); };
    const auto rotated = [] { return quadAnd({2, 3, 0, 1}); };
    const auto rotatedReversed = [] { return quadAnd({2, 1, 0, 3}); };
    const auto otherMaterial = [] {
        Mesh m = quadAnd({0, 1, 2, 3});
        m.faceMaterials = {namedMaterial(L"A"), namedMaterial(L"B")};
        m.faceMaterialStarts = {0, 1};
        return m;
    };
    const auto uvsApart = [] { return withUVs(quadAnd({0, 1, 2, 3}), 0.001f); };
    const auto uvsEqual = [] { return withUVs(quadAnd({0, 1, 2, 3}), 0.0f); };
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
            remaining.push_back(f.indices);
        EXPECT_EQ(remaining, c.remaining);
    }
}

TEST(RemoveDuplicateFaces, HolesAreNeverComparedAndGoWithTheirOuterFace) {
    // Faces 0 and 2 are one outer square (reversed), each with a hole; the holes 1 and 3 are
    // copies of each other but are no candidates of their own.
    const std::vector<Vector3f> v{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},  {1, 1, 0}, {1, 3, 0},
                                  {3, 3, 0}, {3, 1, 0}, {9, 9, 0}, {9, 10, 0}, {10, 9, 0}};
    Mesh m("m", v,
           {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({1, 0, 3, 2}),
            Mesh::Polygon({4, 7, 6, 5}), Mesh::Polygon({8, 10, 9})},
           {0, 1, util::HOLE_GROUP_END, 2, 3, util::HOLE_GROUP_END});
    m.updateFaceNormals();
    EXPECT_EQ(util::mesh::removeDuplicateFaces(m, 0, false, nullptr), 2u);
    meshtest::expectValidMesh(m, "holes");
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_TRUE(m.holes.empty());
    EXPECT_EQ(m.vertices.size(), 3u);

    // Only a hole repeats an outer face: nothing is removed.
    Mesh holeCopy("m", v, {Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 7, 6, 5})},
                  {1, 2, util::HOLE_GROUP_END});
    holeCopy.updateFaceNormals();
    EXPECT_EQ(util::mesh::removeDuplicateFaces(holeCopy, 2, false, nullptr), 0u);
    EXPECT_EQ(holeCopy.faces.size(), 3u);
}

// A cycle of positions, independent of start, direction and vertex numbering.
using PositionCycle = std::vector<std::array<float, 3>>;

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
        for (std::uint32_t i = 0; i < N; ++i)
            points.push_back(Vector3f{float(i), float((i * 7 + j * 3) % 5) * 0.1f, float(j)});
    }
    std::vector<List> cells;
    for (std::uint32_t j = 0; j + 1 < N; ++j) {
        for (std::uint32_t i = 0; i + 1 < N; ++i)
            cells.push_back({j * N + i, j * N + i + 1, (j + 1) * N + i + 1, (j + 1) * N + i});
    }
    std::uniform_int_distribution<int> copies(1, pairsOnly ? 2 : 4), turn(0, 3), coin(0, 1);
    for (const List& cell : cells) {
        const int n = copies(random);
        const bool firstReversed = coin(random) == 1;
        for (int k = 0; k < n; ++k) {
            List f = cell;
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
            for (const cgaltest::Cycle& c : cgaltest::mergeDuplicatePolygons(cgalPoints, cgalCycles, mode == 0))
                kept.push_back(List(c.begin(), c.end()));

            std::vector<Mesh::Polygon> polygons;
            for (const List& f : faces)
                polygons.emplace_back(f);
            Mesh m("soup", points, polygons);
            m.updateFaceNormals();
            const std::size_t removed = util::mesh::removeDuplicateFaces(m, mode, false, nullptr);
            meshtest::expectValidMesh(m, "soup");
            EXPECT_EQ(removed, faces.size() - kept.size()) << "mode " << mode;
            std::vector<List> ours;
            for (const Mesh::Polygon& f : m.faces)
                ours.push_back(f.indices);
            EXPECT_EQ(cyclesOf(m.vertices, ours), cyclesOf(points, kept)) << "mode " << mode;
        }
    }
}

} // namespace
