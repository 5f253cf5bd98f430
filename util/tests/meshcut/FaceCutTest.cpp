// Cutting single faces and free-standing pieces along a field.
#include "util/mesh/FaceCut.h"
#include "CutTestSupport.h"
#include "util/mesh/CutByField.h"

#include <cmath>
#include <limits>

namespace {

using namespace cuttest;

// Feeds hand-made faces and one float per mesh vertex to the face cutter and checks the exact
// pieces that come back. Positive values mark the side that stays in the mesh, negative values the
// side that goes to an output list, and zero means the vertex lies on the cut. cutFace rewrites
// the face in its slot and appends further positive pieces to the mesh, while cutPiece puts both
// sides into a list. Both add crossing points to the mesh's vertices, so expected indices depend
// on how many vertices exist before the call.
Mesh squareMesh() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    return Mesh("square", v, {makeFace(v, {0, 1, 2, 3})});
}

TEST(FaceCut, FaceTable) {
    struct Case {
        const char* name;
        std::vector<float> field;
        // Expected return value: true as soon as a corner lies on the cut, even if the face is not
        // divided. {0, 0, 1, 1} leaves the square whole and still gives true; {1, 2, 1, 3} gives
        // false.
        bool touched;
        std::vector<std::vector<std::uint32_t>> positive; // face 0, then appended faces
        std::vector<std::vector<std::uint32_t>> negative;
    };
    // New vertices are numbered from 4 in the order they are made.
    const Case cases[] = {
        {"touching corner kept", {1, 0, 1, -1}, true, {{0, 1, 2, 4, 5}}, {{4, 3, 5}}},
        {"edge on the cut, rest positive", {0, 0, 1, 1}, true, {{0, 1, 2, 3}}, {}},
        {"wholly positive", {1, 2, 1, 3}, false, {{0, 1, 2, 3}}, {}},
        {"wholly negative", {-1, -2, -1, -3}, false, {{}}, {{0, 1, 2, 3}}},
        {"negative touching", {-1, 0, -1, -3}, true, {{}}, {{0, 1, 2, 3}}},
        {"lying in the cut", {0, 0, 0, 0}, true, {{}}, {}},
        // Edge 0 not cut: the piece away from corner 0 starts with its last built corner.
        {"far side rotated", {1, 1, -1, -1}, true, {{0, 1, 4, 5}}, {{5, 4, 2, 3}}},
        {"far side rotated, start negative", {-1, -1, 1, 1}, true, {{5, 4, 2, 3}}, {{0, 1, 4, 5}}},
        {"diagonal through two corners", {0, 1, 0, -1}, true, {{0, 1, 2}}, {{0, 2, 3}}},
    };
    for (const Case& c : cases) {
        // A fresh square for each case, since a cut appends vertices and rewrites face 0; the
        // numbering from 4 would not hold on a used mesh.
        Mesh m = squareMesh();
        std::vector<Polygon> negative;
        EXPECT_EQ(util::mesh::cutFace(m, 0, m.faces[0].indices, c.field, negative), c.touched) << c.name;
        ASSERT_EQ(m.faces.size(), c.positive.size()) << c.name;
        for (std::size_t k = 0; k < c.positive.size(); ++k)
            EXPECT_EQ(m.faces[k].indices, c.positive[k]) << c.name << " positive " << k;
        ASSERT_EQ(negative.size(), c.negative.size()) << c.name;
        for (std::size_t k = 0; k < c.negative.size(); ++k)
            EXPECT_EQ(negative[k].indices, c.negative[k]) << c.name << " negative " << k;
    }
}

TEST(FaceCut, NewCornersCarryNormalsAndUVs) {
    Mesh m = squareMesh();
    // Corners 1 and 2 have perpendicular normals, so vertex 4, halfway between them, shows whether
    // the blend is brought back to unit length: x is then sqrt(0.5) = 0.707, where a plain average
    // would give 0.5.
    m.normals = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}};
    m.faces[0].normalIndices = {0, 1, 2, 3};
    m.uvSets[2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].uvIndices[2] = {0, 1, 2, 3};
    std::vector<Polygon> negative;
    ASSERT_TRUE(util::mesh::cutFace(m, 0, m.faces[0].indices, {1, 1, -1, -1}, negative));
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.vertices[4].y, 0.5f);
    EXPECT_EQ(m.uvSets[2][4].y, 0.5f);
    EXPECT_NEAR(m.normals[4].x, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(m.faces[0].normalIndices.size(), 4u);
    EXPECT_EQ(negative.at(0).uvIndices[2].size(), 4u);
    // A coordinate set the face did not use stays empty after the cut; it must not gain entries
    // for the new corners.
    EXPECT_TRUE(m.faces[0].uvIndices[0].empty());
    EXPECT_NEAR(m.faces[0].normal.z, 1.0f, 1e-6f);
}

TEST(FaceCut, UShapedFaceCutAcrossBothArms) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0},
                                     {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
    Mesh m("u", v, {makeFace(v, {0, 1, 2, 3, 4, 5, 6, 7})});
    std::vector<float> field;
    // The field is 2 - y, so what lies above y = 2 is negative. The U has area 7: its two arm tops
    // of 1 x 1 come off and 5 remains in one piece.
    util::mesh::getAxisDistances(m, 1, 2, field);
    std::vector<Polygon> negative;
    ASSERT_TRUE(util::mesh::cutFace(m, 0, m.faces[0].indices, field, negative));
    EXPECT_EQ(m.faces.size(), 1u);
    ASSERT_EQ(negative.size(), 2u);
    for (const Polygon& arm : negative) {
        EXPECT_EQ(arm.indices.size(), 4u);
        EXPECT_NEAR(util::computePolygonArea(m.vertices, arm.indices, arm.normal), 1.0, 1e-6);
    }
    EXPECT_NEAR(util::computePolygonArea(m.vertices, m.faces[0].indices, m.faces[0].normal), 5.0, 1e-6);

    // The same face as a free-standing piece: the positive pieces first, then the negative.
    Mesh n("u", v, std::vector<Polygon>{});
    std::vector<Polygon> out;
    // The piece belongs to no face of n and only refers to its vertices, so the same field fits.
    // The base has 8 corners and each arm top 4, which is how the size of out[0] shows that the
    // positive piece comes first.
    util::mesh::cutPiece(n, makeFace(v, {0, 1, 2, 3, 4, 5, 6, 7}), field, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].indices.size(), 8u);
}

TEST(FaceCut, PiecesInTheCutPassThroughCutPiece) {
    Mesh m = squareMesh();
    std::vector<Polygon> out;
    // Unlike cutFace, which empties a face whose values are all zero, cutPiece hands such a piece
    // on unchanged.
    util::mesh::cutPiece(m, m.faces[0], {0, 0, 0, 0}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].indices, m.faces[0].indices);
    out.clear();
    util::mesh::cutPiece(m, m.faces[0], {1, 1, -1, -1}, out);
    ASSERT_EQ(out.size(), 2u);
    // Indices 4 and 5 also show that the first call added no vertices to the mesh.
    EXPECT_EQ(out[0].indices, (std::vector<std::uint32_t>{0, 1, 4, 5}));
    EXPECT_EQ(out[1].indices, (std::vector<std::uint32_t>{5, 4, 2, 3}));
}

TEST(FaceCut, SharedEdgeCrossingIsComputedFromTheSmallerIndex) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0.3f, 1, 0}, {1.3f, 1, 0}};
    Mesh m("pair", v, {makeFace(v, {0, 1, 2}), makeFace(v, {2, 1, 3})});
    // On the shared edge the values are 0.3 at vertex 1 and -0.4 at vertex 2. The crossing is at
    // 0.3 / 0.7 = 0.4286 seen from vertex 1 and at 0.4 / 0.7 = 0.5714 seen from vertex 2, which
    // add up to 1.
    const std::vector<float> field = {0.7f, 0.3f, -0.4f, -0.9f};
    std::vector<float> a, b;
    m.faces[0].getEdgeCrossings(field, a);
    m.faces[1].getEdgeCrossings(field, b);
    // Edge 1 of face 0 runs 1 -> 2, edge 0 of face 1 runs 2 -> 1.
    EXPECT_NEAR(a[1], 1.0f - b[0], 1e-7f);
    std::vector<Polygon> negative;
    ASSERT_TRUE(util::mesh::cutFace(m, 0, m.faces[0].indices, field, negative));
    // Vertices from 4 up to here come from the first cut, those after it from the second. cutFace
    // does not look for an existing point, so the shared crossing is in both ranges and the loops
    // look for that pair.
    const std::size_t first = m.vertices.size();
    ASSERT_TRUE(util::mesh::cutFace(m, 1, m.faces[1].indices, field, negative));
    bool found = false;
    for (std::size_t i = first; i < m.vertices.size(); ++i) {
        const Vector3f& p = m.vertices[i];
        for (std::size_t j = 4; j < first; ++j) {
            const Vector3f& q = m.vertices[j];
            if (std::fabs(p.x - q.x) < 1e-6f && std::fabs(p.y - q.y) < 1e-6f)
                found = true;
        }
    }
    EXPECT_TRUE(found);

    // Through the driver the two points become one vertex.
    Mesh whole("pair", v, {makeFace(v, {0, 1, 2}), makeFace(v, {2, 1, 3})});
    std::unique_ptr<Mesh> rest;
    ASSERT_TRUE(util::mesh::cutByField(whole, field, false, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    EXPECT_EQ(whole.vertices.size(), 2u + 3u); // 0, 1 and three points on the cut
    EXPECT_EQ(rest->vertices.size(), 2u + 3u);
}

TEST(FaceCut, NonFiniteStraddlingFaceStaysWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, nan, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}};
    Mesh m("nan", v, {makeFace(v, {0, 1, 2, 3}), makeFace(v, {4, 5, 6})});
    // Set by hand because corner 2 has a NaN coordinate, so the face has a finite normal whatever
    // its corners give.
    m.faces[0].normal = {0, 0, 1};
    std::vector<float> field;
    util::mesh::getAxisDistances(m, 1, 0.5f, field);
    // NaN differs from 0, so this holds for a NaN value as well: the vertex must not be taken as
    // lying on the cut.
    EXPECT_NE(field[2], 0.0f);
    std::unique_ptr<Mesh> rest;
    // True comes from the triangle, which is divided at y = 0.5. The quad with the NaN corner has
    // values on both sides and stays whole in m, next to the lower part of the triangle. Capping
    // is on, but the counts below leave no room for a cap face.
    EXPECT_TRUE(util::mesh::cutByField(m, field, true, &rest, true, std::nullopt, true, 8e-4f, false, nullptr));
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].indices.size(), 4u);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->faces.size(), 1u); // the upper part of the triangle

    // A NaN value in the field leaves the face whole too.
    Mesh s = squareMesh();
    std::vector<Polygon> negative;
    // The result is true although nothing was divided, so callers can't take true to mean that
    // negative pieces exist.
    EXPECT_TRUE(util::mesh::cutFace(s, 0, s.faces[0].indices, {1, nan, -1, -1}, negative));
    EXPECT_EQ(s.faces[0].indices.size(), 4u);
    EXPECT_TRUE(negative.empty());
}

TEST(FaceCut, FieldTooShortIsReported) {
    Mesh m = squareMesh();
    std::vector<Polygon> negative;
    // The field has no value for vertex 3. The face still has its four corners afterwards, so the
    // exception comes before the face is rewritten.
    EXPECT_THROW(util::mesh::cutFace(m, 0, m.faces[0].indices, {1, -1, 1}, negative), std::out_of_range);
    EXPECT_EQ(m.faces[0].indices.size(), 4u);
    std::vector<Polygon> out;
    EXPECT_THROW(util::mesh::cutPiece(m, m.faces[0], {1, -1, 1}, out), std::out_of_range);
}

TEST(FaceCut, AxisToleranceDecidesWhatLiesOnTheCut) {
    Mesh m("points", {{0, 0.5005f, 0}, {0, 0.5009f, 0}, {0, 0.4995f, 0}, {0, 0, 0}}, std::vector<Polygon>{});
    std::vector<float> field;
    // Values are 0.5 - y, with small ones set to exactly 0: a distance of 0.0005 counts as on the
    // cut from either side, 0.0009 does not and keeps its negative sign.
    util::mesh::getAxisDistances(m, 1, 0.5f, field);
    EXPECT_EQ(field[0], 0.0f);
    EXPECT_NE(field[1], 0.0f);
    EXPECT_LT(field[1], 0.0f);
    EXPECT_EQ(field[2], 0.0f);
    EXPECT_EQ(field[3], 0.5f);
}

} // namespace
