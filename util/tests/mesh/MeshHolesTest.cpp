#include "MeshTestSupport.h"

#include "util/BasicCubeMesh.h"
#include "util/EdgeMap.h"
#include "util/mesh/FaceCleanup.h"

#include <stdexcept>

namespace {

using namespace meshtest;

// Face 0 (outer) with holes 1 and 2, face 3 heading a group without holes, face 4 alone.
Mesh meshWithHoles() {
    std::vector<Vector3f> v;
    for (int f = 0; f < 5; ++f) {
        const float z = static_cast<float>(f);
        v.insert(v.end(), {{0, 0, z}, {1, 0, z}, {1, 1, z}});
    }
    std::vector<Polygon> faces;
    for (std::uint32_t f = 0; f < 5; ++f)
        faces.push_back(Polygon({3 * f, 3 * f + 1, 3 * f + 2}));
    return Mesh("holes", v, faces, {0, 1, 2, util::HOLE_GROUP_END, 3, util::HOLE_GROUP_END});
}

TEST(HoleTableTest, Queries) {
    const Mesh m = meshWithHoles();
    EXPECT_EQ(m.getFaceHolesCount(0), 2u);
    EXPECT_EQ(m.getFaceHoleIndex(0, 0), 1u);
    EXPECT_EQ(m.getFaceHoleIndex(0, 1), 2u);
    EXPECT_EQ(m.getFaceHolesCount(3), 0u); // a head without holes
    EXPECT_EQ(m.getFaceHolesCount(1), 0u); // a hole heads no group
    EXPECT_EQ(m.getFaceHolesCount(4), 0u);
    EXPECT_TRUE(m.isHoleFace(1));
    EXPECT_TRUE(m.isHoleFace(2));
    EXPECT_FALSE(m.isHoleFace(0));
    EXPECT_FALSE(m.isHoleFace(3));

    // A face heading no group, and an index beyond the holes, are refused.
    for (const auto& [face, k] : {std::pair<std::uint32_t, std::size_t>{1, 0}, {4, 0}, {0, 2}, {3, 0}}) {
        try {
            m.getFaceHoleIndex(face, k);
            FAIL() << face << " " << k;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal hole index.");
        }
    }

    // A table cut off after a head is scanned without reading beyond its end.
    const Mesh cut("cut", {{0, 0, 0}}, {Polygon({0})}, {0, 7});
    EXPECT_EQ(cut.getFaceHolesCount(0), 1u);
    EXPECT_FALSE(cut.isHoleFace(5));
    EXPECT_EQ(cut.getFaceHolesCount(9), 0u);
}

TEST(HoleTableTest, DeleteHolesRenumbers) {
    Mesh m = meshWithHoles();
    m.faceMaterials = {util::Material(), util::Material()};
    m.faceMaterialStarts = {0, 3};
    m.getBoundingBox();
    std::vector<std::uint32_t> removed;
    util::mesh::deleteHoles(m, &removed);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(m.faces.size(), 3u);
    // Groups left without holes are dropped.
    EXPECT_TRUE(m.holes.empty());
    EXPECT_EQ(m.faceMaterialStarts, (std::vector<std::uint32_t>{0, 1}));
    // The hole faces' vertices went with them, and the remaining faces point at the compacted list.
    EXPECT_EQ(m.vertices.size(), 9u);
    EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(m.vertices[3].z, 3.0f);
    EXPECT_EQ(m.getBoundingBox()[5], 4.0f);

    Mesh plain = square();
    util::mesh::deleteHoles(plain);
    EXPECT_EQ(plain.faces.size(), 1u);
}

TEST(HoleTableTest, RemoveUnusedVerticesCompactsSelection) {
    Mesh m("m", {{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {1, 1, 0}}, {Polygon({0, 2, 3})});
    std::vector<bool> selection = {true, false, false, true};
    EXPECT_EQ(util::mesh::removeUnusedVertices(m, &selection), 1u);
    EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(selection, (std::vector<bool>{true, false, true}));
}

TEST(BoundingBoxTest, CollapseComparesTheFloatSpan) {
    struct Case {
        float a, b;
        bool collapsed;
    };
    // 10.0004f - 10 is 0.00039959 in floats; 0.0004f - 0 is exactly 0.0004f.
    const Case cases[] = {{0.0f, 0.0003f, true}, {0.0f, 0.0004f, false}, {10.0f, 10.0004f, true}, {5, 5, true}};
    for (const Case& c : cases) {
        Mesh m("m", {{0, c.a, 0}, {1, c.b, 1}}, std::vector<Polygon>{});
        const auto box = m.getBoundingBox();
        if (c.collapsed) {
            EXPECT_EQ(box[1], box[4]) << c.b;
            EXPECT_EQ(box[1], (c.a + c.b) * 0.5f);
        } else {
            EXPECT_EQ(box[1], c.a);
            EXPECT_EQ(box[4], c.b);
        }
    }
}

TEST(UnitBoxTrafoTest, MapsTheBoxOntoTheUnitCube) {
    const Mesh flat("flat", {{1, 2, 3}, {3, 2, 7}}, std::vector<Polygon>{});
    const util::Matrixf m = flat.getUnitBoxTrafo();
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[5], 1.0f); // no extent: scale 1
    EXPECT_EQ(m[10], 0.25f);
    EXPECT_EQ(m[12], -0.5f);
    EXPECT_EQ(m[13], -2.0f);
    EXPECT_EQ(m[14], -0.75f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
}

TEST(EdgeMapTest, KeysAndCounts) {
    const std::vector<Polygon> two = {Polygon({0, 1, 2}), Polygon({2, 1, 3})};
    const util::EdgeMap map = util::buildEdgeMap(two);
    ASSERT_EQ(map.size(), 5u);
    EXPECT_EQ(map.at(util::edgeKey(1, 2)), 2);
    EXPECT_EQ(util::edgeKey(7, 3), (std::uint64_t{7} << 32) | 3u);
    EXPECT_EQ(util::edgeKey(3, 7), util::edgeKey(7, 3));
    std::vector<std::uint32_t> pairs = {99};
    util::getEdgeIndexPairs(map, pairs);
    EXPECT_EQ(pairs, (std::vector<std::uint32_t>{0, 1, 0, 2, 1, 2, 1, 3, 2, 3}));
    EXPECT_TRUE(util::hasBoundaryEdge(map, std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_FALSE(util::hasBoundaryEdge(map, std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_FALSE(util::hasBoundaryEdge(map, {}));

    const util::EdgeMap repeats = util::buildEdgeMap({Polygon({4, 4, 5}), Polygon({6}), Polygon()});
    EXPECT_EQ(repeats.at(util::edgeKey(4, 4)), 1);
    EXPECT_EQ(repeats.at(util::edgeKey(6, 6)), 1);
    // Orientation is not seen: two faces running along 0-1 the same way count it twice.
    const util::EdgeMap sameWay = util::buildEdgeMap({Polygon({0, 1, 2}), Polygon({0, 1, 3})});
    EXPECT_EQ(sameWay.at(util::edgeKey(0, 1)), 2);
    EXPECT_EQ(sameWay.at(util::edgeKey(1, 2)), 1);
    util::getEdgeIndexPairs(util::EdgeMap{}, pairs);
    EXPECT_TRUE(pairs.empty());
    // A key that is no edge is not found, and at refuses it.
    EXPECT_EQ(map.find(util::edgeKey(0, 3)), map.end());
    EXPECT_THROW(map.at(util::edgeKey(0, 3)), std::out_of_range);
    EXPECT_TRUE(util::EdgeMap{}.empty());
}

TEST(ConnectivityTest, CachedUntilReset) {
    util::BasicCubeMesh cube;
    const auto first = cube.getConnectivity();
    EXPECT_EQ(first->size(), 12u);
    EXPECT_EQ(cube.getConnectivity(), first);
    EXPECT_TRUE(cube.isClosedSurface());
    cube.faces.pop_back();
    cube.resetCache();
    EXPECT_NE(cube.getConnectivity(), first);
    EXPECT_EQ(first->size(), 12u); // a reader keeps the map it was given
    EXPECT_FALSE(cube.isClosedSurface());
}

} // namespace
