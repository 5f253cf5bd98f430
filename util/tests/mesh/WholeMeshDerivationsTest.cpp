#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/FlattenToFirstFacePlane.h"
#include "util/mesh/InsetFaceCorners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using util::Mesh;
using util::Vector3f;

// A unit box whose first face is its bottom (wound to face down), the rest its sides and top.
Mesh boxBottomFirst() {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                  {0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}};
    Mesh m("box", v,
           {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 7, 6, 5}), Mesh::Polygon({0, 4, 5, 1}),
            Mesh::Polygon({1, 5, 6, 2}), Mesh::Polygon({2, 6, 7, 3}), Mesh::Polygon({3, 7, 4, 0})});
    util::mesh::updateFaceNormals(m);
    return m;
}

TEST(FlattenToFirstFacePlane, PlanarMeshKeepsItsCoordinates) {
    // Two faces in a tilted plane, with holes and a name kept as they were.
    const std::vector<Vector3f> v{{0, 0, 0},     {4, 1, 0},    {4, 1, 3},    {0, 0, 3},
                                  {1, 0.25f, 1}, {2, 0.5f, 1}, {2, 0.5f, 2}, {1, 0.25f, 2}};
    Mesh m("plane", v, {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 7, 6, 5})}, {0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(m);
    const std::unique_ptr<Mesh> flat = util::mesh::flattenToFirstFacePlane(m);
    ASSERT_EQ(flat->vertices.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(flat->vertices[i].x, v[i].x, 2e-6f) << i;
        EXPECT_NEAR(flat->vertices[i].y, v[i].y, 2e-6f) << i;
        EXPECT_NEAR(flat->vertices[i].z, v[i].z, 2e-6f) << i;
    }
    EXPECT_EQ(flat->name, "plane");
    EXPECT_EQ(flat->holes, m.holes);
    EXPECT_NEAR(flat->faces[0].normal.y, m.faces[0].normal.y, 1e-6f);
    meshtest::expectValidMesh(*flat, "planar");
}

TEST(FlattenToFirstFacePlane, BoxWithBottomFirstCollapsesToHalfHeight) {
    const Mesh box = boxBottomFirst();
    const std::unique_ptr<Mesh> flat = util::mesh::flattenToFirstFacePlane(box);
    for (std::size_t i = 0; i < box.vertices.size(); ++i) {
        EXPECT_NEAR(flat->vertices[i].y, 1.0f, 1e-6f) << i;
        EXPECT_NEAR(flat->vertices[i].x, box.vertices[i].x, 1e-6f) << i;
        EXPECT_NEAR(flat->vertices[i].z, box.vertices[i].z, 1e-6f) << i;
    }
    // The source stays as it was.
    EXPECT_EQ(box.vertices[4].y, 2.0f);
}

TEST(FlattenToFirstFacePlane, MeshWithoutFacesIsRefused) {
    const Mesh empty("e", {{0, 0, 0}}, std::vector<Mesh::Polygon>{});
    EXPECT_THROW(util::mesh::flattenToFirstFacePlane(empty), std::invalid_argument);
}

TEST(InsetFaceCorners, ZeroAmountGivesOneVertexPerCornerAtTheOldPositions) {
    const Mesh box = boxBottomFirst();
    const std::unique_ptr<Mesh> inset = util::mesh::insetFaceCorners(box, 0.0);
    ASSERT_EQ(inset->vertices.size(), 24u);
    std::uint32_t next = 0;
    for (std::size_t f = 0; f < box.faces.size(); ++f) {
        for (std::size_t j = 0; j < box.faces[f].indices.size(); ++j) {
            EXPECT_EQ(inset->faces[f].indices[j], next);
            EXPECT_EQ(inset->vertices[next], box.vertices[box.faces[f].indices[j]]);
            ++next;
        }
    }
    meshtest::expectValidMesh(*inset, "inset 0");
}

TEST(InsetFaceCorners, CornersMoveInwardAlongTheBisectorByTheStep) {
    // A square from -2 to 2 wound counter-clockwise about +y: the largest coordinate is 2, so
    // an amount of 0.01 moves every corner by 0.02 along its diagonal (not by a miter length).
    const std::vector<Vector3f> v{{-2, 0, 2}, {2, 0, 2}, {2, 0, -2}, {-2, 0, -2}};
    Mesh m("sq", v, {Mesh::Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(m);
    ASSERT_GT(m.faces[0].normal.y, 0.9f);
    const std::unique_ptr<Mesh> inset = util::mesh::insetFaceCorners(m, 0.01);
    const float d = 0.02f / std::sqrt(2.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(inset->vertices[i].x), 2.0f - d, 1e-6f) << i;
        EXPECT_NEAR(std::fabs(inset->vertices[i].z), 2.0f - d, 1e-6f) << i;
        EXPECT_EQ(inset->vertices[i].y, 0.0f);
    }
    // Face normals are carried over, not recomputed.
    EXPECT_EQ(inset->faces[0].normal, m.faces[0].normal);
}

} // namespace
