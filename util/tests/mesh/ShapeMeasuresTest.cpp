/*
 * Checks measures of whole meshes and single faces against values worked out by hand: boundary
 * length, vertical pair height, the slab test and face planarity. Small builders supply the
 * shapes, and tables of named cases run them through the measures. A last test compares the
 * boundary length of random meshes with an independent oracle.
 */
#include "MeshCleanupSupport.h"
#include "SolidMeshes.h"

#include "cgaltest/SurfaceOracles.h"
#include "util/mesh/FaceNormals.h"

#include <random>

namespace {

using namespace meshtest;

// The squares share the side from vertex 1 to vertex 4, which leaves 8 - 2 = 6 of their outline as
// boundary.
Mesh twoSquares() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}};
    return Mesh("two", v, {face(v, {0, 1, 4, 5}), face(v, {1, 2, 3, 4})});
}

// The two edges measure 5 (a 3-4-5 triangle) and 2, which makes the expected boundary 7.
Mesh edgeMesh() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {3, 4, 0}, {3, 4, 2}};
    return Mesh("edges", v, {Polygon(0, 1, {0, 0, 1}), Polygon(1, 2, {0, 0, 1})}, {}, util::Material());
}

Mesh pointMesh() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {3, 4, 0}};
    return Mesh("points", v, {}, {Polygon(0, {0, 1, 0}), Polygon(1, {0, 1, 0})}, util::Material());
}

// A box of the given size whose faces along y are open.
Mesh tube(const Vector3f& size) {
    Mesh m = box(size);
    m.faces.erase(m.faces.begin(), m.faces.begin() + 2); // faces 0 and 1 are the bottom and the top
    return m;
}

// The 1 x 3 x 1 box with its top face split in two.
Mesh boxWithSplitTop() {
    // The box brings vertices 0 to 7, so the two added points become 8 and 9.
    Mesh m = box({1, 3, 1});
    m.vertices.push_back({0.5f, 3, 0});
    m.vertices.push_back({0.5f, 3, 1});
    // Top: 7, 6, 5, 4 = (0,3,1), (1,3,1), (1,3,0), (0,3,0).
    m.faces[1] = face(m.vertices, {7, 9, 8, 4});
    m.faces.push_back(face(m.vertices, {9, 6, 5, 8}));
    return m;
}

TEST(ShapeMeasuresTest, BoundaryLengthAndPairHeight) {
    struct Case {
        const char* name;
        Mesh mesh;
        float boundary;
        float pairHeight;
    };
    // No two corners share both x and z, so the pair height is 0 although the corners differ in y.
    // The sides have squared lengths 0.36 + 4 = 4.36, 19.36 + 4 + 9 = 32.36 and 25 + 9 = 34.
    Mesh pair =
        Mesh("pair", {{0, 0, 0}, {0.6f, 2, 0}, {5, 0, 3}}, {face({{0, 0, 0}, {0.6f, 2, 0}, {5, 0, 3}}, {0, 1, 2})});
    std::vector<Case> cases = {
        {"unit square standing in x-y", square(), 4, 1},
        {"two squares sharing an edge", twoSquares(), 6, 1},
        {"closed cube", box(), 0, 1},
        {"1 x 3 x 1 box on y = 0", box({1, 3, 1}), 0, 3},
        {"points", pointMesh(), 0, 0},
        {"edges", edgeMesh(), 7, 0},
        {"corners 0.6 apart in x", pair, std::sqrt(4.36f) + std::sqrt(32.36f) + std::sqrt(34.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.mesh.getBoundaryLength(), c.boundary, 1e-5f);
        EXPECT_FLOAT_EQ(c.mesh.getVerticalPairHeight(), c.pairHeight);
    }
    // A horizontal face has no vertical pair.
    const std::vector<Vector3f> flat = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    EXPECT_EQ(Mesh("flat", flat, {face(flat, {0, 1, 2, 3})}).getVerticalPairHeight(), 0.0f);
}

TEST(ShapeMeasuresTest, SlabAlongY) {
    Mesh offPlane = box({1, 3, 1});
    // Vertex 6 is a top corner; at 2.5 it lies on neither y = 0 nor y = 3. The normals are
    // recomputed because the stored ones describe the box before the move.
    offPlane.vertices[6].y = 2.5f;
    util::mesh::updateFaceNormals(offPlane);
    Mesh tilted = box({1, 3, 1});
    // Shifts the whole top sideways. All vertices stay on the two planes, so only the leaning
    // sides can make the test fail.
    for (std::size_t i : {4u, 5u, 6u, 7u})
        tilted.vertices[i].x += 0.5f;
    util::mesh::updateFaceNormals(tilted);
    struct Case {
        const char* name;
        Mesh mesh;
        bool slab;
    };
    const std::vector<Case> cases = {
        {"box", box({1, 3, 1}), true},
        {"open tube", tube({1, 3, 1}), true},
        {"top split into two faces", boxWithSplitTop(), false},
        {"vertex off both planes", offPlane, false},
        {"tilted side", tilted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.isSlab(1, 0.0008f, 0.0f, 3.0f), c.slab);
    }
    // The same box fails once the upper plane is given as 2, since its top lies at 3.
    EXPECT_FALSE(box({1, 3, 1}).isSlab(1, 0.0008f, 0.0f, 2.0f));
}

TEST(ShapeMeasuresTest, FacePlanarity) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {1, 1, 0.5f}};
    // In order: two corners, which span no plane; a triangle; a flat L shape; and a quad whose
    // last corner is lifted by 0.5, which fails the narrow limit and passes the wide one.
    Mesh m("faces", v, {face(v, {0, 1}), face(v, {0, 1, 2}), face(v, {0, 1, 2, 3, 4, 5}), face(v, {0, 1, 2, 6})});
    EXPECT_FALSE(m.isFacePlanar(0, 0.05));
    EXPECT_TRUE(m.isFacePlanar(1, 0.05));
    EXPECT_TRUE(m.isFacePlanar(2, 0.05)); // the reflex corner turns the other way round
    EXPECT_FALSE(m.isFacePlanar(3, 0.05));
    EXPECT_TRUE(m.isFacePlanar(3, 45.0));
}

TEST(ShapeMeasuresTest, BoundaryLengthMatchesBorderHalfedges) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Gives grids of 3 to 8 cells a side; seed 7, for example, gives 3 + 1 = 4.
        const std::uint32_t n = 3 + seed % 6;
        Mesh grid = jitteredGrid(n, n, 0.2f, 0.5f, rng);
        std::bernoulli_distribution drop(0.25);
        std::vector<Polygon> kept;
        for (const Polygon& f : grid.faces) {
            // Dropping about a quarter of the cells leaves gaps and ragged borders. The others are
            // split along one diagonal, because the oracle is given triangles; both halves use
            // that diagonal, so it adds no border.
            if (drop(rng))
                continue;
            kept.push_back(Polygon({f.indices[0], f.indices[1], f.indices[2]}));
            kept.push_back(Polygon({f.indices[0], f.indices[2], f.indices[3]}));
        }
        // With all cells dropped there is nothing to measure.
        if (kept.empty())
            continue;
        Mesh m("cells", grid.vertices, kept);
        std::vector<cgaltest::Point3> points;
        for (const Vector3f& p : m.vertices)
            points.push_back({p.x, p.y, p.z});
        std::vector<cgaltest::Cycle> cycles;
        for (const Polygon& f : m.faces)
            cycles.push_back({f.indices[0], f.indices[1], f.indices[2]});
        const double expected = cgaltest::borderLength(points, cycles);
        // Ends the test on a negative oracle result, which could not serve as a length or as the
        // relative tolerance below.
        ASSERT_GE(expected, 0.0);
        EXPECT_NEAR(m.getBoundaryLength(), expected, 1e-5 * expected);
    }
}

} // namespace
