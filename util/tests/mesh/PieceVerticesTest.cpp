#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/PieceVertices.h"
#include "util/mesh/VertexWeld.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>

namespace {

using util::Mesh;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;

// A 2 x 1 rectangle (vertices 0-3) cut at x = 1: the left piece made the cut vertices 4 and 5,
// the right piece its own copies 6 and 7 (one nudged within the tolerance); vertex 8 lies on
// vertex 0 but no piece uses it; the last two pieces are slivers along the cut.
struct CutPieces {
    std::vector<Vector3f> vertices{{0, 0, 0}, {2, 0, 0},       {2, 1, 0}, {0, 1, 0}, {1, 0, 0},
                                   {1, 1, 0}, {1.0001f, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    std::vector<Mesh::Polygon> pieces{Mesh::Polygon({0, 4, 5, 3}), Mesh::Polygon({6, 1, 2, 7}),
                                      Mesh::Polygon({4, 6, 5}), Mesh::Polygon({5, 2, 7})};
    std::vector<std::vector<float>> caches{std::vector<float>(9, 1.0f), std::vector<float>(3, 1.0f)};
};

TEST(MergePieceVertices, WeldsNewVerticesAndCutsCachesBack) {
    for (const bool dropEmpty : {false, true}) {
        SCOPED_TRACE(dropEmpty ? "drop empty" : "keep empty");
        CutPieces c;
        EXPECT_EQ(util::mesh::mergePieceVertices(4, c.vertices, c.caches, c.pieces, dropEmpty), 2u);
        ASSERT_EQ(c.vertices.size(), 7u);
        // Nothing below the first new vertex moved or was renumbered; the unused twin of vertex 0
        // was not welded to it.
        EXPECT_EQ(c.vertices[0].x, 0.0f);
        EXPECT_EQ(c.vertices[3].y, 1.0f);
        EXPECT_EQ(c.vertices[6].x, 0.0f);
        EXPECT_EQ(c.pieces[0].indices, (Indices{0, 4, 5, 3}));
        EXPECT_EQ(c.pieces[1].indices, (Indices{4, 1, 2, 5}));
        if (dropEmpty) {
            EXPECT_EQ(c.pieces.size(), 2u);
        } else {
            ASSERT_EQ(c.pieces.size(), 4u);
            EXPECT_TRUE(c.pieces[2].isEmpty());
            EXPECT_TRUE(c.pieces[3].isEmpty());
        }
        EXPECT_EQ(c.caches[0].size(), 4u);
        EXPECT_EQ(c.caches[1].size(), 3u);
    }
}

TEST(MergePieceVertices, NothingWeldedLeavesEverything) {
    CutPieces c;
    c.vertices[6] = {1.01f, 0, 0};
    c.vertices[7] = {1.01f, 1, 0};
    c.pieces.resize(2);
    EXPECT_EQ(util::mesh::mergePieceVertices(4, c.vertices, c.caches, c.pieces, true), 0u);
    EXPECT_EQ(c.vertices.size(), 9u);
    EXPECT_EQ(c.pieces[1].indices, (Indices{6, 1, 2, 7}));
    EXPECT_EQ(c.caches[0].size(), 9u);
}

TEST(RebuildPiecesWithHoles, RingOfPiecesBecomesFaceWithHole) {
    // A 3 x 3 grid of unit quads without its middle one, plus a separate quad beside it.
    std::vector<Vector3f> v;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            v.push_back({float(x), float(y), 0});
    v.push_back({5, 0, 0});
    v.push_back({6, 0, 0});
    v.push_back({6, 1, 0});
    v.push_back({5, 1, 0});
    std::vector<Mesh::Polygon> pieces;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            if (x != 1 || y != 1)
                pieces.push_back(Mesh::Polygon({4 * y + x, 4 * y + x + 1, 4 * y + x + 5, 4 * y + x + 4}));
    pieces.push_back(Mesh::Polygon({16, 17, 18, 19}));
    Mesh normals("n", v, pieces);
    util::mesh::updateFaceNormals(normals);
    pieces = normals.faces;

    Indices holes;
    util::mesh::rebuildPiecesWithHoles(v, pieces, holes);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].indices.size(), 12u);
    EXPECT_EQ(pieces[1].indices, (Indices{16, 17, 18, 19}));
    ASSERT_EQ(holes.size(), 3u);
    EXPECT_EQ(holes[0], 0u);
    EXPECT_EQ(holes[1], 2u);
    EXPECT_EQ(holes[2], util::HOLE_GROUP_END);
    EXPECT_EQ(std::set<std::uint32_t>(pieces[2].indices.begin(), pieces[2].indices.end()),
              (std::set<std::uint32_t>{5, 6, 9, 10}));
    EXPECT_GT(pieces[0].normal.z, 0.99f);
    EXPECT_LT(pieces[2].normal.z, -0.99f);
    Mesh rebuilt("rebuilt", v, pieces, holes);
    EXPECT_NEAR(rebuilt.getArea(), 9.0, 1e-9);
    meshtest::expectValidMesh(rebuilt, "rebuilt");
}

} // namespace

namespace {

// Random pieces over a jittered lattice whose new vertices often lie within the tolerance of
// others, used or not: the weld must equal one over the whole list with the used vertices marked.
TEST(MergePieceVertices, EqualsAWeldOverTheWholeList) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_real_distribution<float> jitter(-5e-4f, 5e-4f);
    std::size_t welded = 0;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Vector3f> v;
        for (int i = 0; i < 60; ++i)
            v.push_back({float(cell(rng)) + jitter(rng), float(cell(rng)) + jitter(rng), 0});
        std::uniform_int_distribution<std::uint32_t> pick(0, 59);
        std::vector<Mesh::Polygon> pieces;
        for (int k = 0; k < 8; ++k) {
            Indices idx;
            for (int c = 0; c < 3 + k % 3; ++c)
                idx.push_back(pick(rng));
            pieces.push_back(Mesh::Polygon(idx));
        }
        const std::uint32_t firstNew = 30;

        std::vector<bool> marks(v.size(), false);
        for (const Mesh::Polygon& p : pieces)
            for (std::uint32_t i : p.indices)
                marks[i] = true;
        Mesh whole("whole", v, pieces);
        const std::size_t expected = util::mesh::mergeVertices(whole, 8e-4f, firstNew, 0, true, nullptr, false, &marks);

        std::vector<std::vector<float>> caches{std::vector<float>(60, 0.0f)};
        EXPECT_EQ(util::mesh::mergePieceVertices(firstNew, v, caches, pieces, false), expected);
        ASSERT_EQ(v, whole.vertices);
        ASSERT_EQ(pieces.size(), whole.faces.size());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            EXPECT_EQ(pieces[k].indices, whole.faces[k].indices) << "piece " << k;
            EXPECT_EQ(pieces[k].normal, whole.faces[k].normal) << "piece " << k;
        }
        EXPECT_EQ(caches[0].size(), expected > 0 ? firstNew : 60u);
        welded += expected;
    }
    EXPECT_GT(welded, 200u);
}

TEST(MergePieceVertices, CornerBeyondTheVerticesIsRefused) {
    std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<Mesh::Polygon> pieces{Mesh::Polygon({0, 1, 5})};
    std::vector<std::vector<float>> caches;
    EXPECT_THROW(util::mesh::mergePieceVertices(0, v, caches, pieces, true), std::out_of_range);
}

} // namespace
