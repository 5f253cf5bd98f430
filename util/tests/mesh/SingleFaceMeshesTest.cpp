/*
 * Checks that a single face can be lifted out of a mesh, moved by a matrix or extruded into a
 * prism, and that small helpers on face records keep their exact output. The first two tests each
 * build a fresh source mesh, whose third face is a plain triangle, and compare results with
 * hand-computed counts, positions and areas. The last test works on raw index lists and polygons
 * instead.
 */
#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/FaceRecords.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using util::Mesh;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;

// A square with a square hole (face 1) and a triangle; vertex normals and UV sets 0 and 2 on
// the square.
Mesh squareWithHole() {
    // The hole 4-5-6-7 runs clockwise seen from +z, against the counter-clockwise outer square.
    // Vertices 8 to 10 belong to the triangle alone, so a correct extraction of the square drops
    // them.
    const std::vector<Vector3f> v{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0},
                                  {3, 3, 0}, {3, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    Mesh m("src", v, {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({8, 9, 10})},
           {0, 1, util::HOLE_GROUP_END});
    m.normals = {{0, 0, 1}, {0, 0.5f, 1}};
    // Four corners share two normals, so an extraction that gives each corner its own must grow
    // the list from two to four.
    m.faces[0].normalIndices = {0, 1, 0, 1};
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.uvSets[2] = {{9, 9}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    m.faces[0].uvIndices[2] = {0, 0, 0, 0};
    util::mesh::updateFaceNormals(m);
    return m;
}

TEST(SingleFaceMeshes, ExtractFaceWithAndWithoutHoles) {
    const Mesh m = squareWithHole();
    const Mesh::HoleMap holeMap(m.holes);
    // Face 1 is itself a hole, so there is no mesh to extract for it and the result is null.
    EXPECT_EQ(util::mesh::extractFace(m, holeMap, 1), nullptr);

    const std::unique_ptr<Mesh> withHole = util::mesh::extractFace(m, holeMap, 0);
    ASSERT_NE(withHole, nullptr);
    ASSERT_EQ(withHole->faces.size(), 2u);
    EXPECT_EQ(withHole->holes, (Indices{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(withHole->vertices.size(), 8u);
    EXPECT_EQ(withHole->faces[1].indices, (Indices{4, 5, 6, 7}));
    EXPECT_EQ(withHole->vertices[5], m.vertices[5]);
    // The outer square covers 4 x 4 = 16 and the hole 2 x 2 = 4, leaving 12.
    EXPECT_NEAR(withHole->getArea(), 12.0, 1e-9);
    meshtest::expectValidMesh(*withHole, "with hole");

    const std::unique_ptr<Mesh> triangle = util::mesh::extractFace(m, holeMap, 2);
    EXPECT_TRUE(triangle->holes.empty());
    EXPECT_EQ(triangle->faces.size(), 1u);
    EXPECT_TRUE(triangle->normals.empty());

    // Every corner gets its own normal and UVs; sets the face does not use stay empty.
    const std::unique_ptr<Mesh> alone = util::mesh::extractFaceWithoutHoles(m, 0);
    ASSERT_EQ(alone->faces.size(), 1u);
    EXPECT_TRUE(alone->holes.empty());
    EXPECT_EQ(alone->normals.size(), 4u);
    EXPECT_EQ(alone->normals[1], m.normals[1]);
    EXPECT_EQ(alone->uvSets[0].size(), 4u);
    EXPECT_EQ(alone->uvSets[2].size(), 4u);
    EXPECT_TRUE(alone->uvSets[1].empty());
    // The source repeats one UV through indices 0, 0, 0, 0; the extracted face holds four entries,
    // numbered by corner.
    EXPECT_EQ(alone->faces[0].uvIndices[2], (Indices{0, 1, 2, 3}));
    EXPECT_EQ(alone->faces[0].normal, m.faces[0].normal);
    meshtest::expectValidMesh(*alone, "alone");
}

TEST(SingleFaceMeshes, FaceUnderMatrixAndPrism) {
    const Mesh m = squareWithHole();
    util::Matrixf t = util::Matrixf::identity();
    // Element 12 is the x translation, so vertex 9 at x = 6 ends up at 16.
    t.m[12] = 10;
    const Mesh moved(m, 2, t);
    ASSERT_EQ(moved.faces.size(), 1u);
    EXPECT_EQ(moved.faces[0].indices, (Indices{0, 1, 2}));
    EXPECT_EQ(moved.vertices[1], (Vector3f{16, 0, 0}));
    EXPECT_GT(moved.faces[0].normal.z, 0.99f);
    EXPECT_EQ(moved.name, "src");

    const std::unique_ptr<Mesh> prism = util::mesh::extrudeFaceToPrism(m, 2, Vector3f{0, 0, 1}, -1.0f, 1.0f);
    ASSERT_EQ(prism->vertices.size(), 6u);
    ASSERT_EQ(prism->faces.size(), 5u);
    EXPECT_EQ(prism->vertices[3], (Vector3f{5, 0, 1}));
    // Both caps wound alike.
    EXPECT_EQ(prism->faces[0].normal, prism->faces[1].normal);
    // The first side quad joins edge 0-1 of one cap to vertices 3 and 4, their counterparts offset
    // by three in the other cap.
    EXPECT_EQ(prism->faces[2].indices, (Indices{3, 4, 1, 0}));
    // Hole corners count too: 4 + 4 + 3 = 11.
    EXPECT_EQ(m.getFaceCornerCount(), 11u);
    const Mesh triangleAndQuad("tq", m.vertices, {Mesh::Polygon({8, 9, 10}), Mesh::Polygon({0, 1, 2, 3})});
    EXPECT_EQ(triangleAndQuad.getFaceCornerCount(), 7u);
}

TEST(FaceRecords, RotateReserveAndDump) {
    std::uint32_t out[4] = {0, 0, 0, 0};
    util::copyRotatedRight(Indices{1, 2, 3, 4}, out);
    EXPECT_EQ(Indices(out, out + 4), (Indices{4, 1, 2, 3}));
    util::copyRotatedRight(Indices{}, out);
    // Empty input writes nothing, so the 4 from the previous rotation remains.
    EXPECT_EQ(out[0], 4u);

    Mesh::Polygon like(Indices{1, 2, 3, 4, 5});
    like.uvIndices[3] = {0, 0, 0, 0, 0};
    Mesh::Polygon p;
    p.reserveLike(like);
    EXPECT_GE(p.indices.capacity(), 5u);
    EXPECT_GE(p.uvIndices[3].capacity(), 5u);

    // The leading vertices push the face's indices up to 4, 5, 6, so the expected "f 1 2 3" proves
    // that the dump renumbers from one.
    const std::vector<Vector3f> v{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0.5f, 2, 0}};
    std::ostringstream text;
    util::dumpFace(v, Mesh::Polygon(Indices{4, 5, 6}), text);
    EXPECT_EQ(text.str(), "#orig indices: 4 5 6 \nv 0 0 0\nv 1 0 0\nv 0.5 2 0\n\nf 1 2 3 \n\n");
    std::ostringstream empty;
    util::dumpFace(v, Mesh::Polygon(), empty);
    EXPECT_EQ(empty.str(), "#orig indices: \n\n\n");
}

} // namespace
