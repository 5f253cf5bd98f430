/*
 * Checks the matrices that place a unit box on an edge and a marker on a point, then the shared
 * marker sphere and the box setter of the cube mesh. The matrix tests send corners and centres of
 * the unit cube through a returned matrix and compare the world positions. Each of them reuses one
 * output vector, so a call has to replace what the last one left there. The sphere tests read one
 * object that is handed out by reference, so the step that may turn faces works on a copy.
 */
#include "MeshCleanupSupport.h"

#include "util/BasicCubeMesh.h"

#include <atomic>
#include <thread>

namespace {

using namespace meshtest;
using util::Matrixf;

Vector3f apply(const Matrixf& m, const Vector3f& p) {
    Vector3f out;
    Matrixf::transformPoint(m, p, out);
    return out;
}

// The edge polygon names vertices 0 and 1, so v needs at least two entries.
Mesh edgeMesh(const std::vector<Vector3f>& v, const Vector3f& normal) {
    return Mesh("edges", v, {Polygon(0, 1, normal)}, {}, util::Material());
}

TEST(DisplayProxiesTest, EdgeBoxes) {
    const Vector3f p0{1, 2, 3};
    std::vector<Matrixf> out;
    edgeMesh({p0, {3, 2, 3}}, {0, 0, 1}).getEdgeBoxTrafos(Matrixf::identity(), 0.1f, out);
    ASSERT_EQ(out.size(), 1u);
    // Unit x runs along the edge, y and z run across it. With thickness 0.1 the box reaches 0.05
    // to each side, so y goes from 1.95 to 2.05 around the edge at y = 2.
    expectNear(apply(out[0], {0, 0, 0}), {1, 1.95f, 2.95f});
    expectNear(apply(out[0], {1, 1, 1}), {3, 2.05f, 3.05f});

    // Carried by the matrix: the edge doubles in length, its normal stays +z.
    Matrixf twice = Matrixf::identity();
    // Entries 0, 5 and 10 are scale factors on the diagonal. They stretch the length from 1 to 2,
    // but the section below still ends at 0.05: thickness is a world size.
    twice.m[0] = twice.m[5] = twice.m[10] = 2;
    edgeMesh({{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}).getEdgeBoxTrafos(twice, 0.1f, out);
    expectNear(apply(out[0], {1, 1, 1}), {2, 0.05f, 0.05f});

    // A zero-length edge: a box of length 0 along (0, 1, 0), thickness across it.
    edgeMesh({p0, p0}, {0, 0, 1}).getEdgeBoxTrafos(Matrixf::identity(), 0.1f, out);
    ASSERT_EQ(out.size(), 1u);
    expectNear(apply(out[0], {0, 0.5f, 0.5f}), p0);
    expectNear(apply(out[0], {1, 0.5f, 0.5f}), p0);
    // Only the distance from the edge is checked, half of 0.1, so the direction the box takes
    // across a zero-length edge stays open.
    const Vector3f across = apply(out[0], {0, 1, 0.5f});
    EXPECT_NEAR(std::hypot(across.x - p0.x, across.y - p0.y, across.z - p0.z), 0.05f, 1e-5f);

    // A sloped edge: the box runs from P0 to P1 and is thickness wide along the normal.
    const Vector3f q0{0, 0, 0}, q1{1, 2, 2};
    edgeMesh({q0, q1}, {0, 0, 1}).getEdgeBoxTrafos(Matrixf::identity(), 0.2f, out);
    expectNear(apply(out[0], {0, 0.5f, 0.5f}), q0);
    expectNear(apply(out[0], {1, 0.5f, 0.5f}), q1);
}

TEST(DisplayProxiesTest, PointMarkers) {
    const Vector3f p{1, 2, 3};
    Mesh points("points", {p}, {}, {Polygon(0, Vector3f{0, 0, 1})}, util::Material());
    std::vector<Matrixf> out;
    points.getPointMarkerTrafos(Matrixf::identity(), 0.5f, out);
    ASSERT_EQ(out.size(), 1u);
    // Frame (e1, n, e2) = ((0, 1, 0), (0, 0, 1), (1, 0, 0)): marker x along world y, and so on.
    expectNear(apply(out[0], {0.5f, 0.5f, 0.5f}), p);
    // Half the marker size of 0.5 is 0.25, so the end of the marker's x axis lands at y = 2.25.
    expectNear(apply(out[0], {1, 0.5f, 0.5f}), {1, 2.25f, 3});
    expectNear(apply(out[0], {0.5f, 1, 0.5f}), {1, 2, 3.25f});
    expectNear(apply(out[0], {0.5f, 0.5f, 1}), {1.25f, 2, 3});

    // Neither edges nor points: an empty list.
    out.assign(3, Matrixf::identity());
    // Three old matrices are in the list, so an empty result shows that the call clears it.
    square().getPointMarkerTrafos(Matrixf::identity(), 1.0f, out);
    EXPECT_TRUE(out.empty());
    square().getEdgeBoxTrafos(Matrixf::identity(), 1.0f, out);
    EXPECT_TRUE(out.empty());
}

TEST(DisplayProxiesTest, MarkerSphere) {
    const Mesh& sphere = util::getPointMarkerMesh();
    EXPECT_EQ(&sphere, &util::getPointMarkerMesh());
    EXPECT_EQ(sphere.name, "Sphere");
    ASSERT_EQ(sphere.vertices.size(), 26u);
    ASSERT_EQ(sphere.normals.size(), 26u);
    // The counts fit three rings of 8 vertices and two poles: 16 quads between the rings and 16
    // triangles at the poles.
    ASSERT_EQ(sphere.faces.size(), 32u);
    EXPECT_TRUE(sphere.isClosedSurface());
    expectValidMesh(sphere, "sphere");
    expectNear(sphere.vertices[24], {0.5f, 0, 0.5f});
    expectNear(sphere.vertices[25], {0.5f, 1, 0.5f});
    expectNear(sphere.vertices[1], {0.5f, 0.146447f, 0.5f - 0.353553f}); // h_1 = (0, -1)
    expectNear(sphere.vertices[9], {0.5f, 0.5f, 0});
    expectNear(sphere.normals[0], {0.494177f, -0.715247f, -0.494177f});
    expectNear(sphere.normals[8], {0.707107f, 0, -0.707107f});
    expectNear(sphere.normals[16], {0.494177f, 0.715247f, -0.494177f});
    for (std::size_t f = 0; f < sphere.faces.size(); ++f)
        EXPECT_EQ(sphere.faces[f].normalIndices, sphere.faces[f].indices) << "face " << f;
    // Wound outward: each face normal points away from the centre, and orientation turns none.
    for (const Polygon& f : sphere.faces) {
        // One corner is enough, as every corner of a flat face has the same dot product with its
        // normal.
        const Vector3f& a = sphere.vertices[f.indices[0]];
        EXPECT_GT(f.normal.x * (a.x - 0.5f) + f.normal.y * (a.y - 0.5f) + f.normal.z * (a.z - 0.5f), 0.0f);
    }
    Mesh copy(sphere);
    copy.orientFaces(Matrixf::identity());
    for (std::size_t f = 0; f < copy.faces.size(); ++f)
        EXPECT_EQ(copy.faces[f].indices, sphere.faces[f].indices) << "face " << f;
}

TEST(DisplayProxiesConcurrencyTest, MarkerSphereIsOneObject) {
    std::vector<const Mesh*> seen(8, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            // Threads wait here until all have been started, so that their calls fall as close
            // together as possible.
            while (!go.load())
                std::this_thread::yield();
            seen[t] = &util::getPointMarkerMesh();
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    for (const Mesh* m : seen)
        EXPECT_EQ(m, seen.front());
    EXPECT_EQ(seen.front()->faces.size(), 32u);
}

TEST(DisplayProxiesTest, BoxSetter) {
    util::BasicCubeMesh cube;
    (void)cube.getBoundingBox();
    // The bounding box was already asked for above, so the comparison below fails if that earlier
    // result is still returned.
    cube.setBox({1, 2, 3}, {2, 2, 2});
    expectNear(cube.vertices[6], {3, 4, 5});
    expectNear(cube.vertices[0], {1, 2, 3});
    const std::array<float, 6> box = cube.getBoundingBox();
    EXPECT_EQ(box, (std::array<float, 6>{1, 2, 3, 3, 4, 5}));
    // A mesh with more than eight vertices keeps the others.
    cube.vertices.push_back({9, 9, 9});
    cube.setBox({0, 0, 0}, {1, 1, 1});
    expectNear(cube.vertices[8], {9, 9, 9});
}

} // namespace
