/*
 * Checks edits of a polygon's corners together with the index lists that run parallel to them, the
 * list helpers for reversing and rotating, side UV generation and the edge lists per vertex. The
 * main test is driven by a table: a polygon is built from the lists before the edit, the edit runs
 * on it, and all its lists, its edge-normal flag and the returned value are compared with the row.
 * Distinct number ranges per list (10s, 50s, 60s and so on) show at once if an entry lands in the
 * wrong list.
 */
#include "util/IndexList.h"
#include "util/Mesh.h"
#include "util/MeshEdges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

// The index lists of one polygon, before or after an edit. An empty list means the polygon lacks
// that attribute, and edits must leave it empty.
struct Lists {
    List indices;
    List normals;
    List uv0;
    List uv1;
    bool edgeNormals = false;
};

// The normal is fixed at +z, so a change to it by an edit can be detected.
Mesh::Polygon make(const Lists& l) {
    Mesh::Polygon p(l.indices);
    p.normalIndices = l.normals;
    p.uvIndices[0] = l.uv0;
    p.uvIndices[1] = l.uv1;
    p.edgeNormals = l.edgeNormals;
    p.normal = Vector3f{0, 0, 1};
    return p;
}

// A pentagon whose edge 0 (corner 0 to 1) is longer than the closing edge (corner 4 to 0) and
// whose corner 2 has two edges of equal length.
const std::vector<Vector3f> PENTAGON{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {0, 1, 0}};

// The edit's return value is compared with result, so edits that answer nothing return 0 to match
// its default.
struct Case {
    std::string name;
    Lists before;
    std::function<std::size_t(Mesh::Polygon&)> edit;
    Lists after;
    std::size_t result = 0;
};

TEST(PolygonCornerEdits, TableOfEdits) {
    // Corner k of the source has the entries of vertex 7 + k: inserting its corner 1 must bring 8,
    // 80 and 18 together. Its set 1 entries 27 to 29 must not turn up in targets that lack that
    // set.
    const Mesh::Polygon source = make({{7, 8, 9}, {70, 80, 90}, {17, 18, 19}, {27, 28, 29}});
    const Mesh::Polygon sourceWithoutLists = make({{7, 8, 9}, {}, {}, {}});
    // In the insert rows the second argument is the source corner and the third the position.
    // Position 0 lies between the last and the first corner, so the new corner is appended and
    // corner 0 keeps its place: a quad answers 4, not 0. When the source lacks a list the target
    // has, the entry of the corner before the new one is repeated, which keeps the lists equally
    // long.
    const std::vector<Case> cases{
        {"reverse triangle, per-corner normals",
         {{0, 1, 2}, {10, 11, 12}, {5, 6, 7}, {}},
         [](Mesh::Polygon& p) {
             // The first two corners swap and the rest run backwards, so edge 0 still joins the
             // same two vertices.
             p.reverse();
             return 0;
         },
         {{1, 0, 2}, {11, 10, 12}, {6, 5, 7}, {}}},
        {"reverse triangle, per-edge normals keep their edges",
         {{0, 1, 2}, {20, 21, 22}, {}, {}, true},
         [](Mesh::Polygon& p) {
             // New edge 1 runs from vertex 0 to 2, which was the closing edge, so its normal 22
             // moves ahead of 21. Reordering the normals like the corners would give 21, 20, 22
             // and tie them to wrong edges.
             p.reverse();
             return 0;
         },
         {{1, 0, 2}, {20, 22, 21}, {}, {}, true}},
        {"reverse twice restores",
         {{0, 1, 2, 3}, {20, 21, 22, 23}, {5, 6, 7, 8}, {}, true},
         [](Mesh::Polygon& p) {
             p.reverse();
             p.reverse();
             return 0;
         },
         {{0, 1, 2, 3}, {20, 21, 22, 23}, {5, 6, 7, 8}, {}, true}},
        {"remove corner 0, next edge longer: its normal moves to the closing edge",
         {{0, 1, 2, 3, 4}, {30, 31, 32, 33, 34}, {50, 51, 52, 53, 54}, {}, true},
         [](Mesh::Polygon& p) {
             // Edge 0 is 4 long and the closing edge 1 long. The edge that replaces both, from
             // vertex 4 to 1, takes the longer one's normal 30, and 34 is dropped.
             p.removeCorner(0, PENTAGON);
             return 0;
         },
         {{1, 2, 3, 4}, {31, 32, 33, 30}, {51, 52, 53, 54}, {}, true}},
        {"remove corner with equal edges keeps the previous edge's normal",
         {{0, 1, 2, 3, 4}, {30, 31, 32, 33, 34}, {}, {}, true},
         [](Mesh::Polygon& p) {
             // Edges 1 and 2 are both 1 long; 31 stays and 32 goes.
             p.removeCorner(2, PENTAGON);
             return 0;
         },
         {{0, 1, 3, 4}, {30, 31, 33, 34}, {}, {}, true}},
        {"remove corner, per-corner normals and a partial UV list",
         {{0, 1, 2, 3, 4}, {40, 41, 42, 43, 44}, {}, {60, 61, 62, 63, 64}},
         [](Mesh::Polygon& p) {
             p.removeCorner(3, PENTAGON);
             return 0;
         },
         {{0, 1, 2, 4}, {40, 41, 42, 44}, {}, {60, 61, 62, 64}}},
        {"insert at 0 ends last and answers the old count",
         {{0, 1, 2, 3}, {40, 41, 42, 43}, {50, 51, 52, 53}, {}},
         [&](Mesh::Polygon& p) { return p.insertCorner(source, 1, 0); },
         {{0, 1, 2, 3, 8}, {40, 41, 42, 43, 80}, {50, 51, 52, 53, 18}, {}},
         4},
        {"insert at 2",
         {{0, 1, 2, 3}, {40, 41, 42, 43}, {50, 51, 52, 53}, {}},
         [&](Mesh::Polygon& p) { return p.insertCorner(source, 2, 2); },
         {{0, 1, 9, 2, 3}, {40, 41, 90, 42, 43}, {50, 51, 19, 52, 53}, {}},
         2},
        {"insert into per-edge normals repeats the split edge's normal",
         {{0, 1, 2, 3}, {30, 31, 32, 33}, {}, {}, true},
         [&](Mesh::Polygon& p) { return p.insertCorner(source, 0, 2); },
         {{0, 1, 7, 2, 3}, {30, 31, 31, 32, 33}, {}, {}, false},
         2},
        {"insert at 0 into per-edge normals splits the closing edge",
         {{0, 1, 2}, {30, 31, 32}, {}, {}, true},
         [&](Mesh::Polygon& p) { return p.insertCorner(source, 0, 0); },
         {{0, 1, 2, 7}, {30, 31, 32, 32}, {}, {}, false},
         3},
        {"insert keeps partial lists parallel",
         {{0, 1, 2, 3}, {}, {50, 51, 52, 53}, {}},
         [&](Mesh::Polygon& p) { return p.insertCorner(sourceWithoutLists, 0, 1); },
         {{0, 7, 1, 2, 3}, {}, {50, 50, 51, 52, 53}, {}},
         1},
        {"insert from a source without normals repeats the target's entry",
         {{0, 1, 2}, {40, 41, 42}, {}, {}},
         [&](Mesh::Polygon& p) { return p.insertCorner(sourceWithoutLists, 2, 0); },
         {{0, 1, 2, 9}, {40, 41, 42, 42}, {}, {}},
         3},
        {"rotate by 1",
         {{10, 11, 12, 13}, {}, {}, {}},
         [](Mesh::Polygon& p) {
             // A step moves the last corner to the front.
             p.rotate(1);
             return 0;
         },
         {{13, 10, 11, 12}, {}, {}, {}}},
        {"rotate by 5",
         {{10, 11, 12, 13}, {}, {}, {}},
         [](Mesh::Polygon& p) {
             // Counts beyond the length wrap: 5 mod 4 = 1.
             p.rotate(5);
             return 0;
         },
         {{13, 10, 11, 12}, {}, {}, {}}},
        {"rotate by 4",
         {{10, 11, 12, 13}, {}, {}, {}},
         [](Mesh::Polygon& p) {
             p.rotate(4);
             return 0;
         },
         {{10, 11, 12, 13}, {}, {}, {}}},
        {"rotate by 0",
         {{10, 11, 12, 13}, {}, {}, {}},
         [](Mesh::Polygon& p) {
             p.rotate(0);
             return 0;
         },
         {{10, 11, 12, 13}, {}, {}, {}}},
        {"rotate moves UVs, an empty normal list stays empty",
         {{0, 1, 2}, {}, {5, 6, 7}, {}},
         [](Mesh::Polygon& p) {
             p.rotate(1);
             return 0;
         },
         {{2, 0, 1}, {}, {7, 5, 6}, {}}},
        {"rotate per-edge normals by their own length",
         {{0, 1, 2}, {30, 31, 32}, {}, {}, true},
         [](Mesh::Polygon& p) {
             // The normals turn by the same two places as the corners, so 31 stays with the edge
             // from vertex 1 to 2.
             p.rotate(2);
             return 0;
         },
         {{1, 2, 0}, {31, 32, 30}, {}, {}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh::Polygon p = make(c.before);
        // Copied first because the edit changes the polygon in place.
        const Vector3f normal = p.normal;
        const std::size_t result = c.edit(p);
        EXPECT_EQ(p.indices, c.after.indices);
        EXPECT_EQ(p.normalIndices, c.after.normals);
        EXPECT_EQ(p.uvIndices[0], c.after.uv0);
        EXPECT_EQ(p.uvIndices[1], c.after.uv1);
        for (std::size_t k = 2; k < util::UV_SET_COUNT; ++k)
            EXPECT_TRUE(p.uvIndices[k].empty());
        EXPECT_EQ(p.edgeNormals, c.after.edgeNormals);
        EXPECT_EQ(result, c.result);
        // A prefix test on the row's name: reversal flips the face normal, so those rows are
        // exempt here. A new row that reverses must therefore have a name starting with "reverse".
        if (c.name.rfind("reverse", 0) != 0) {
            EXPECT_EQ(p.normal, normal);
        }
    }
}

TEST(PolygonCornerEdits, ReversalNegatesTheFaceNormal) {
    Mesh::Polygon p = make({{0, 1, 2}, {}, {}, {}});
    p.normal = Vector3f{1, -2, 3};
    p.reverse();
    EXPECT_EQ(p.normal, (Vector3f{-1, 2, -3}));
}

TEST(IndexLists, ReverseAndRotate) {
    struct Row {
        List in;
        // Serves both helpers: for reversal it selects which corner leads, for rotation it is the
        // number of places.
        std::size_t k;
        List reversed;
        List rotated;
    };
    const std::vector<Row> rows{
        {{0, 1, 2, 3}, 1, {1, 0, 3, 2}, {3, 0, 1, 2}},
        {{0, 1, 2, 3}, 0, {0, 3, 2, 1}, {0, 1, 2, 3}},
        {{0, 1, 2, 3, 4}, 7, {}, {3, 4, 0, 1, 2}},
        {{}, 1, {}, {}},
        {{9}, 1, {9}, {9}},
    };
    for (const Row& r : rows) {
        // Reversal is tried with 0 and 1 alone. With 0 the first entry stays in front, as per-edge
        // normals need; with 1 the first two swap, as corners need. The empty reversed list in the
        // row with 7 is never compared.
        if (r.k <= 1) {
            List l = r.in;
            util::reverseIndexList(l, r.k);
            EXPECT_EQ(l, r.reversed);
        }
        List l = r.in;
        util::rotateIndexList(l, r.k);
        EXPECT_EQ(l, r.rotated);
    }
}

TEST(PolygonCornerEdits, SideUVIndicesRepeatTheBottomEdge) {
    Mesh::Polygon s = make({{0, 1, 2, 3}, {}, {10, 11, 12, 13}, {}});
    s.uvIndices[4] = {20, 21, 22, 23};
    Mesh::Polygon side;
    // Edge 3 runs from corner 3 to corner 0, so the bottom entries are 13, 10; the top corners
    // repeat them backwards, giving 13, 10, 10, 13.
    Mesh::Polygon::appendSideUVIndices(s, side, 3);
    EXPECT_EQ(side.uvIndices[0], (List{13, 10, 10, 13}));
    EXPECT_EQ(side.uvIndices[4], (List{23, 20, 20, 23}));
    EXPECT_TRUE(side.uvIndices[1].empty());
    // A second call appends to the lists and leaves the first side's four entries in place.
    Mesh::Polygon::appendSideUVIndices(s, side, 0);
    EXPECT_EQ(side.uvIndices[0], (List{13, 10, 10, 13, 10, 11, 11, 10}));
}

TEST(VertexEdges, ListsEachEdgeAtBothEndsWithinTheSelection) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    const Mesh m("m", v, {Mesh::Polygon({0, 1, 2}), Mesh::Polygon({0, 2, 3})});
    const util::MeshEdges table(m);
    // The stale entry and the wrong size must both be replaced by one list per vertex.
    std::vector<std::vector<std::int32_t>> out{{99}};
    m.getVertexEdges(out, table, nullptr);
    ASSERT_EQ(out.size(), 5u);
    std::size_t total = 0;
    for (std::size_t vtx = 0; vtx < out.size(); ++vtx) {
        for (std::int32_t e : out[vtx]) {
            const auto& edge = table.getEdges()[static_cast<std::size_t>(e)];
            EXPECT_TRUE(edge.low == vtx || edge.high == vtx);
        }
        total += out[vtx].size();
    }
    // Two triangles sharing the diagonal 0-2 have 5 edges, so 10 entries are expected.
    EXPECT_EQ(total, 2 * table.getEdges().size());
    EXPECT_EQ(out[0].size(), 3u);
    EXPECT_TRUE(out[4].empty());
    // Shorter than the vertex list: vertex 3 lies past its end and counts as not selected. An edge
    // needs just one selected end to be listed there, so vertex 0 keeps its edges to 1 and 3.
    const std::vector<bool> selection{true, false, true};
    m.getVertexEdges(out, table, &selection);
    EXPECT_EQ(out[0].size(), 3u);
    EXPECT_TRUE(out[1].empty());
    EXPECT_EQ(out[2].size(), 3u);
    EXPECT_TRUE(out[3].empty());
}

} // namespace
