#include "MeshTestSupport.h"

#include "util/BasicCubeMesh.h"
#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <array>
#include <atomic>
#include <thread>

namespace {

using namespace meshtest;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;

Matrixf scale(float x, float y, float z) {
    Matrixf m = Matrixf::identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

GeometryPtr geometryOf(const std::vector<Vector3f>& vertices, std::vector<Polygon> faces) {
    return GeometryPtr(new Geometry("g", std::make_unique<Mesh>("m", vertices, faces)));
}

GeometryPtr unitCube() {
    auto mesh = std::make_unique<util::BasicCubeMesh>();
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("cube", std::unique_ptr<Mesh>(std::move(mesh))));
}

TEST(ClassifyAgainstPlaneTest, BoxShortcutAndVertexBand) {
    const Matrixf id = Matrixf::identity();
    const GeometryPtr cube = unitCube();
    struct Case {
        std::array<float, 4> plane;
        int side;
    };
    const Case cases[] = {
        {{0, 1, 0, 1}, 0},        // y + 1: wholly positive
        {{0, 1, 0, -2}, 1},       // y - 2: wholly negative
        {{0, 1, 0, -0.5f}, 2},    // through the middle
        {{0, 1, 0, 0.0004f}, 0},  // touching within the band
        {{0, -1, 0, 1.0004f}, 0}, // touching the top within the band
    };
    for (const Case& c : cases) {
        GeometryPtr copy;
        EXPECT_EQ(cube->classifyAgainstPlane(id, cube->getFitTrafo(), c.plane, &copy), c.side) << c.plane[3];
    }

    // Vertices at +0.001 and -0.001 lie on both sides; at +-0.0007 inside the band.
    for (const auto& [offset, side] : {std::pair<float, int>{0.001f, 2}, {0.0007f, 0}}) {
        const std::vector<Vector3f> v = {{0, -offset, 0}, {1, offset, 0}, {1, offset, 1}};
        const GeometryPtr g = geometryOf(v, {face(v, {0, 1, 2})});
        GeometryPtr copy;
        // The identity fit keeps the coordinates: the fit box equals the geometry's box.
        Geometry::setFitBox(const_cast<GeometryPtr&>(g), {1, 2 * offset, 1}, {0, -offset, 0});
        EXPECT_EQ(g->classifyAgainstPlane(id, g->getFitTrafo(), {0, 1, 0, 0}, &copy), side) << offset;
        EXPECT_TRUE(copy); // the per-vertex test ran on a transformed copy
    }
}

TEST(ClassifyAgainstPlaneTest, MirroringTrafoNamesTheSameSideOnBothPaths) {
    const Matrixf mirror = scale(-1, 1, 1);
    // The box path: a cube placed at x in [-1, 0] is wholly below the plane x = 0.5.
    const GeometryPtr cube = unitCube();
    EXPECT_EQ(cube->classifyAgainstPlane(mirror, cube->getFitTrafo(), {1, 0, 0, -0.5f}, nullptr), 1);
    EXPECT_EQ(cube->classifyAgainstPlane(mirror, cube->getFitTrafo(), {-1, 0, 0, -2.0f}, nullptr), 1);
    EXPECT_EQ(cube->classifyAgainstPlane(mirror, cube->getFitTrafo(), {1, 0, 0, 1.5f}, nullptr), 0);

    // The vertex path: a triangle whose bounding box crosses the plane while its vertices do not.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const GeometryPtr tri = geometryOf(v, {face(v, {0, 1, 2})});
    GeometryPtr copy;
    // Placed: (0,0), (-1,0), (0,1). The plane -x + y - 1.5: values -1.5, -0.5, -0.5; the box
    // corner (-1, 1) gives +0.5, so only the vertices decide.
    EXPECT_EQ(tri->classifyAgainstPlane(mirror, tri->getFitTrafo(), {-1, 1, 0, -1.5f}, &copy), 1);
    EXPECT_TRUE(copy);
    // The same triangle without mirroring: (0,0), (1,0), (0,1) against x + y - 1.5.
    GeometryPtr plainCopy;
    EXPECT_EQ(tri->classifyAgainstPlane(Matrixf::identity(), tri->getFitTrafo(), {1, 1, 0, -1.5f}, &plainCopy), 1);
    EXPECT_TRUE(plainCopy);

    EXPECT_THROW(cube->classifyAgainstPlane(scale(0, 1, 1), Matrixf::identity(), {1, 0, 0, 0}, nullptr),
                 Matrixf::SingularMatrixException);
}

TEST(ClosedSurfaceTest, CubesAndEmptyMeshes) {
    EXPECT_TRUE(unitCube()->isClosedSurface());

    auto open = std::make_unique<util::BasicCubeMesh>();
    open->faces.pop_back();
    EXPECT_FALSE(GeometryPtr(new Geometry("open", std::unique_ptr<Mesh>(std::move(open))))->isClosedSurface());

    std::vector<std::unique_ptr<Mesh>> empties;
    empties.push_back(std::make_unique<Mesh>("a"));
    empties.push_back(std::make_unique<Mesh>("b"));
    EXPECT_FALSE(GeometryPtr(new Geometry("empty", std::move(empties)))->isClosedSurface());

    std::vector<std::unique_ptr<Mesh>> mixed;
    mixed.push_back(std::make_unique<Mesh>("a"));
    mixed.push_back(std::make_unique<util::BasicCubeMesh>());
    EXPECT_TRUE(GeometryPtr(new Geometry("mixed", std::move(mixed)))->isClosedSurface());
}

// Two meshes: one with set-0 coordinates (one of them unreferenced), one with none; hole
// faces counted over both.
TEST(GeometryUVRangeTest, RangesCombineMeshesAndSkipMeshesWithoutCoordinates) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto a = std::make_unique<Mesh>("a", v, std::vector<Polygon>{face(v, {0, 1, 2, 3})});
    a->uvSets[0] = {{0.5f, -2}, {3, 1}, {1, 4}, {-9, 9}};
    a->faces[0].uvIndices[0] = {0, 1, 2, 0};
    auto b = std::make_unique<Mesh>("b", v, std::vector<Polygon>{face(v, {0, 1, 2, 3}), face(v, {3, 2, 1, 0})});
    b->holes = {0, 1, util::HOLE_GROUP_END};
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::move(a));
    meshes.push_back(std::move(b));
    const GeometryPtr g(new Geometry("g", std::move(meshes)));

    float min = 0, max = 0;
    g->getUVRange(0, 0, min, max);
    EXPECT_FLOAT_EQ(min, 0.5f);
    EXPECT_FLOAT_EQ(max, 3);
    g->getUVRange(0, 1, min, max);
    EXPECT_FLOAT_EQ(min, -2);
    EXPECT_FLOAT_EQ(max, 4);
    g->getUVRange(1, 0, min, max);
    EXPECT_EQ(min, 3.4028235e38f);
    EXPECT_EQ(max, -3.4028235e38f);

    EXPECT_EQ(g->getHoleFaceCount(), 1u);
    EXPECT_EQ(g->getFaceCount(), 2u);
    EXPECT_EQ(unitCube()->getHoleFaceCount(), 0u);
}

TEST(MaxSlopeTest, HorizontalVerticalAndInclined) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 1, 0}, {0, 1, -1}};
    const Polygon floor = face(v, {0, 1, 2}); // normal (0, 1, 0)
    double angle = -1;
    util::Vector3d direction{9, 9, 9};
    util::getMaxSlope({floor}, Matrixf::identity(), angle, direction);
    EXPECT_NEAR(angle, 0.0, 1e-9);

    Polygon vertical = floor;
    vertical.normal = Vector3f{1, 0, 0};
    Polygon inclined = floor;
    const float h = std::sqrt(0.5f);
    inclined.normal = Vector3f{0, h, h};
    util::getMaxSlope({floor, inclined, vertical}, Matrixf::identity(), angle, direction);
    EXPECT_NEAR(angle, 90.0, 1e-5);
    EXPECT_NEAR(direction.x, 1.0, 1e-9);

    util::getMaxSlope({inclined}, Matrixf::identity(), angle, direction);
    EXPECT_NEAR(angle, 45.0, 1e-4);
    EXPECT_NEAR(direction.z, 1.0, 1e-9);

    // A downward normal slopes the same; its direction is still its own horizontal part. The
    // matrix turns the normals first.
    Polygon down = floor;
    down.normal = Vector3f{0, -h, h};
    util::getMaxSlope({down}, Matrixf::identity(), angle, direction);
    EXPECT_NEAR(angle, 45.0, 1e-4);
    EXPECT_NEAR(direction.z, 1.0, 1e-9);
    Matrixf turn;
    Matrixf::fromEulerAngles(turn, 0, 0, 90);
    util::getMaxSlope({floor}, turn, angle, direction);
    EXPECT_NEAR(angle, 90.0, 1e-4);
}

TEST(GeometryTest, FreshMeshClosednessDoesNotDeadlock) {
    // Closedness builds the edge map under the same lock that the connectivity getter takes.
    util::BasicCubeMesh cube;
    EXPECT_TRUE(cube.isClosedSurface());
    EXPECT_EQ(cube.getConnectivity()->size(), 12u);
}

TEST(GeometryRefCountConcurrency, SixteenThreadsTakeAndRelease) {
    int destroyed = 0;
    struct Counted : Mesh {
        explicit Counted(int* d) : Mesh(square()), count(d) {}
        ~Counted() override { ++*count; }
        int* count;
    };
    {
        GeometryPtr shared(new Geometry("shared", std::unique_ptr<Mesh>(std::make_unique<Counted>(&destroyed))));
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&shared] {
                for (int i = 0; i < 2000; ++i) {
                    GeometryPtr a = shared;
                    GeometryPtr b;
                    b = a;
                    b.reset();
                }
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(shared->getRefCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
