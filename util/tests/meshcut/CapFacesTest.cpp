// Cap faces from edge loops, with nested caps as holes.
#include "CutTestSupport.h"

#include "util/CapFaces.h"
#include "util/mesh/CapFaces.h"

namespace {

using namespace cuttest;
using util::DirectedEdge;

std::list<DirectedEdge> loop(const std::vector<std::uint32_t>& chain) {
    std::list<DirectedEdge> edges;
    for (std::size_t i = 0; i < chain.size(); ++i)
        edges.push_back({chain[i], chain[(i + 1) % chain.size()]});
    return edges;
}

std::vector<std::uint32_t> froms(const util::EdgeLoop& l) {
    std::vector<std::uint32_t> out;
    for (const DirectedEdge& e : l)
        out.push_back(e.from);
    return out;
}

TEST(CapFaces, EdgeLoops) {
    std::vector<util::EdgeLoop> loops;
    std::list<DirectedEdge> two = {{0, 1}, {1, 0}};
    util::extractEdgeLoops(two, loops);
    EXPECT_TRUE(loops.empty());
    EXPECT_TRUE(two.empty());

    // A figure eight through vertex 2: the chain closes at the inner vertex first.
    std::list<DirectedEdge> eight = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}, {2, 0}};
    util::extractEdgeLoops(eight, loops);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(froms(loops[0]), (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(froms(loops[1]), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(eight.empty());

    // Open chains and two-edge loops are dropped; a chain found backwards still closes.
    loops.clear();
    std::list<DirectedEdge> mixed = {{5, 6}, {6, 7}, {9, 8}, {8, 9}, {2, 0}, {0, 1}, {1, 2}};
    util::extractEdgeLoops(mixed, loops);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(froms(loops[0]), (std::vector<std::uint32_t>{2, 0, 1}));
}

TEST(CapFaces, CapsAndNestedHoles) {
    // 0-3 outer square, 4-7 inner square, 8-11 a square beside the outer one, 12-14 collinear.
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0},
                                     {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {5, 0, 0}, {6, 0, 0},
                                     {6, 1, 0}, {5, 1, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}};
    {
        // A ring: the inner loop runs the other way and becomes a hole of the outer cap.
        Mesh m("ring", v, std::vector<Polygon>{});
        auto edges = loop({0, 1, 2, 3});
        edges.splice(edges.end(), loop({7, 6, 5, 4}));
        util::mesh::addCapFaces(m, edges);
        ASSERT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(m.holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));
        EXPECT_TRUE(m.faces[0].normalIndices.empty());
        for (const auto& uv : m.faces[0].uvIndices)
            EXPECT_TRUE(uv.empty());
        EXPECT_TRUE(m.normals.empty());
    }
    {
        // Side by side, facing one way: two caps, no hole.
        Mesh m("pair", v, std::vector<Polygon>{});
        auto edges = loop({0, 1, 2, 3});
        edges.splice(edges.end(), loop({8, 9, 10, 11}));
        util::mesh::addCapFaces(m, edges);
        EXPECT_EQ(m.faces.size(), 2u);
        EXPECT_TRUE(m.holes.empty());
    }
    {
        // A collinear loop is removed; its normal and coordinates stay, unreferenced.
        Mesh m("line", v, std::vector<Polygon>{});
        m.normals = {{0, 0, 1}};
        m.uvSets[2] = {{0.5f, 0.5f}};
        auto edges = loop({12, 13, 14});
        edges.splice(edges.end(), loop({0, 1, 2, 3}));
        util::mesh::addCapFaces(m, edges);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.normals.size(), 3u);
        EXPECT_EQ(m.uvSets[2].size(), 3u);
        EXPECT_EQ(m.uvSets[2][1].x, 0.0f);
        EXPECT_EQ(m.faces[0].normalIndices, std::vector<std::uint32_t>(4, 2u));
        EXPECT_EQ(m.faces[0].uvIndices[2], std::vector<std::uint32_t>(4, 2u));
        EXPECT_NEAR(m.normals[2].z, 1.0f, 1e-6f);
    }
}

TEST(CapFaces, CollectedEdgesRunAgainstTheirFaces) {
    Mesh m = unitCube();
    std::vector<bool> flags(8, false);
    for (std::uint32_t i = 0; i < 8; ++i)
        flags[i] = m.vertices[i].z == 1.0f;
    std::list<DirectedEdge> edges;
    util::mesh::collectFlaggedEdges(m, {1}, flags, edges); // the top face
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges.front().from, m.faces[1].indices[1]);
    EXPECT_EQ(edges.front().to, m.faces[1].indices[0]);

    Mesh plane("p", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {makeFace({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2})});
    util::mesh::collectEdgesInFacePlane(m, plane, 0, edges, 1e-4f);
    EXPECT_EQ(edges.size(), 4u + 4u); // the top face and the upper edges of the four sides
}

} // namespace
