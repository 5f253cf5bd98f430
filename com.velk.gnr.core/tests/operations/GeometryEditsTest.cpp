/*
 * Checks the queries that measure a shape's geometry (face count, height, slope and direction) and
 * the edits that change its normals and materials. Small helpers build one-face geometries of
 * known direction and wrap them in a Shape whose scope is fitted to them. The queries take a world
 * matrix as well, so the tests vary scope, pivot and world in turn and follow the effect on the
 * number. The edit test gives several shapes one geometry and checks that editing one of them
 * leaves the mesh seen by the others as it was.
 */
#include "operations/geometry/GeometryEdits.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

// Needs four vertices, since the polygon uses indices 0 to 3. It is built from indices alone, so
// its normal is computed from the winding afterwards.
GeometryPtr oneFace(const std::vector<Vector3f>& v) {
    auto mesh = std::make_unique<Mesh>("m", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("g", std::move(mesh)));
}

// A unit face through the origin whose normal is n (one of the axes).
GeometryPtr faceFacing(const Vector3f& n) {
    // The corner order sets the direction: +z then +x gives +y, +y then +z gives +x. A vector with
    // none of the tested signs, such as +z or -y, falls through to the -z face.
    if (n.y > 0)
        return oneFace({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    if (n.x > 0)
        return oneFace({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});
    if (n.x < 0)
        return oneFace({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}});
    return oneFace({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}); // -z
}

// The scope is fitted after the geometry is set, as it takes its size from it. A flat face
// therefore gets a scope of size 0 along its normal.
Shape shapeWith(GeometryPtr g) {
    Shape s;
    s.setGeometry(std::move(g));
    s.fitScopeToGeometry();
    return s;
}

TEST(GeometryFaceCount, HoleFacesDoNotCount) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    std::vector<Mesh::Polygon> four(4, Mesh::Polygon({0, 1, 2}));
    std::vector<std::unique_ptr<Mesh>> meshes;
    // One group: face 0 with holes 1 and 2. Face 3 stands outside it, so this mesh counts 4 - 2 =
    // 2, the next one 1 and the last 0.
    meshes.push_back(std::make_unique<Mesh>("a", v, four, std::vector<std::uint32_t>{0, 1, 2, util::HOLE_GROUP_END}));
    meshes.push_back(std::make_unique<Mesh>("b", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2})}));
    meshes.push_back(std::make_unique<Mesh>("c"));
    const GeometryPtr g(new Geometry("g", std::move(meshes)));
    EXPECT_EQ(g->getFaceCount(), 3u);
    EXPECT_EQ(GeometryPtr(new Geometry("none", std::vector<std::unique_ptr<Mesh>>{}))->getFaceCount(), 0u);
}

TEST(ShapeGeometryQueries, Height) {
    Shape none;
    none.setGeometry(GeometryPtr(new Geometry("none", std::vector<std::unique_ptr<Mesh>>{})));
    EXPECT_EQ(core::ops::getHeight(none, Matrixf::identity()), 0.0);
    Shape flat = shapeWith(faceFacing({0, 1, 0}));
    EXPECT_EQ(core::ops::getHeight(flat, Matrixf::identity()), 0.0);

    // A wall 1 high, scaled by the scope, turned on its side by the pivot, scaled by the world.
    Shape wall = shapeWith(faceFacing({0, 0, -1}));
    EXPECT_NEAR(core::ops::getHeight(wall, Matrixf::identity()), 1.0, 1e-6);
    // The scope size stretches the unit wall to 3 wide and 2 high.
    wall.scopeSize = {3, 2, 1};
    EXPECT_NEAR(core::ops::getHeight(wall, Matrixf::identity()), 2.0, 1e-6);
    // A quarter turn about z stands the width of 3 upright, so that becomes the height.
    wall.pivotRotation = {0, 0, 90};
    EXPECT_NEAR(core::ops::getHeight(wall, Matrixf::identity()), 3.0, 1e-5);
    Matrixf world = Matrixf::identity();
    // m[5] scales y and m[13] shifts it. Height is an extent, so the shift by 7 has no effect and
    // 3 * 0.5 = 1.5 remains.
    world.m[5] = 0.5f;
    world.m[13] = 7.0f;
    EXPECT_NEAR(core::ops::getHeight(wall, world), 1.5, 1e-5);
}

TEST(ShapeGeometryQueries, Angles) {
    struct Row {
        const char* name;
        Vector3f normal;
        double slope;
        double azimuth;
    };
    // Azimuth runs from north (-z) by way of +x: 0, 90, then 270 for -x.
    const std::vector<Row> rows{{"wall facing +x", {1, 0, 0}, 90, 90},
                                {"wall facing -x", {-1, 0, 0}, 90, 270},
                                {"wall facing north", {0, 0, -1}, 90, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Shape s = shapeWith(faceFacing(r.normal));
        EXPECT_NEAR(core::ops::getGeometryAngle(s, core::ops::GeometryAngle::MAX_SLOPE, Matrixf::identity()), r.slope,
                    1e-4);
        // For a face, zenith is what slope leaves of 90 degrees, so the walls give 0.
        EXPECT_NEAR(core::ops::getGeometryAngle(s, core::ops::GeometryAngle::ZENITH, Matrixf::identity()),
                    90.0 - r.slope, 1e-4);
        EXPECT_NEAR(core::ops::getGeometryAngle(s, core::ops::GeometryAngle::AZIMUTH, Matrixf::identity()), r.azimuth,
                    1e-3);
        // The casts make values outside the known angle kinds, on both sides of the range. They
        // give -1, which none of the expected angles equals.
        EXPECT_EQ(core::ops::getGeometryAngle(s, static_cast<core::ops::GeometryAngle>(3), Matrixf::identity()), -1.0);
        EXPECT_EQ(core::ops::getGeometryAngle(s, static_cast<core::ops::GeometryAngle>(-1), Matrixf::identity()), -1.0);
    }
    // A flat face has no slope to speak of; without any slope at all the direction stays zero,
    // whose angle to north is 60 degrees.
    const Shape flatFace = shapeWith(faceFacing({0, 1, 0}));
    EXPECT_NEAR(core::ops::getGeometryAngle(flatFace, core::ops::GeometryAngle::MAX_SLOPE, Matrixf::identity()), 0.0,
                1e-6);
    EXPECT_NEAR(core::ops::getGeometryAngle(flatFace, core::ops::GeometryAngle::ZENITH, Matrixf::identity()), 90.0,
                1e-6);
    // A mesh without faces answers like the flat one, not with the -1 of an unknown kind.
    Shape empty;
    empty.setGeometry(GeometryPtr(new Geometry("empty", std::make_unique<Mesh>("m"))));
    EXPECT_EQ(core::ops::getGeometryAngle(empty, core::ops::GeometryAngle::MAX_SLOPE, Matrixf::identity()), 0.0);
    EXPECT_EQ(core::ops::getGeometryAngle(empty, core::ops::GeometryAngle::ZENITH, Matrixf::identity()), 90.0);
    EXPECT_NEAR(core::ops::getGeometryAngle(empty, core::ops::GeometryAngle::AZIMUTH, Matrixf::identity()), 60.0, 1e-9);

    // The world matrix turns the flat face into a wall facing +x.
    const Shape flat = shapeWith(faceFacing({0, 1, 0}));
    Matrixf world;
    // Turning by -90 degrees about z takes +y to +x. The shape itself is untouched, so the new
    // angles come from the world matrix alone.
    Matrixf::fromEulerAngles(world, 0.0f, 0.0f, -90.0f);
    EXPECT_NEAR(core::ops::getGeometryAngle(flat, core::ops::GeometryAngle::MAX_SLOPE, world), 90.0, 1e-4);
    EXPECT_NEAR(core::ops::getGeometryAngle(flat, core::ops::GeometryAngle::AZIMUTH, world), 90.0, 1e-3);
}

TEST(ShapeGeometryEdits, SharedGeometryIsCopiedFirst) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    auto mesh =
        std::make_unique<Mesh>("m", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2}), Mesh::Polygon({0, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    util::Shader shader;
    shader.setName(L"Brick");
    mesh->faceMaterials = {util::Material(shader), util::Material()};
    // Starts are face indices: the first material covers face 0, the second begins at face 1.
    mesh->faceMaterialStarts = {0, 1};
    Shape a;
    a.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    a.material = util::Material(shader);
    // From here a and b share one geometry, which is the state the edits below have to respect.
    const Shape b(a);
    // Taken through b, which is never edited, so it stays valid and shows the old mesh after a
    // gets its own. The edited mesh is fetched anew from a each time for the same reason.
    const Mesh& original = b.geometry->getMesh(0);

    core::ops::softenNormals(a, 180);
    EXPECT_FALSE(a.geometry->getMesh(0).normals.empty());
    EXPECT_TRUE(original.normals.empty());

    core::ops::reverseNormals(a);
    // 1, 0, 2 is the reverse of 0, 1, 2 read from another corner. Comparing the whole list also
    // pins the corner it starts at.
    EXPECT_EQ(a.geometry->getMesh(0).faces[0].indices, (std::vector<std::uint32_t>{1, 0, 2}));
    EXPECT_EQ(original.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));

    // Copied from b, as a has its own geometry by now. This shares the untouched mesh, which still
    // has both face materials to clear.
    Shape c(b);
    c.material = util::Material(shader);
    core::ops::resetMaterials(c);
    const Mesh& reset = c.geometry->getMesh(0);
    EXPECT_TRUE(reset.faceMaterials.empty());
    EXPECT_TRUE(reset.faceMaterialStarts.empty());
    EXPECT_TRUE(reset.material == util::Material(util::Shader::getEmptyShader()));
    // Only the mesh loses its materials; the one set on the shape itself stays.
    EXPECT_TRUE(c.material == util::Material(shader));
    EXPECT_EQ(original.faceMaterials.size(), 2u);
}

} // namespace
