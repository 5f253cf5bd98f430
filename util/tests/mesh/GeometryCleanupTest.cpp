/*
 * Exercises cleanup, vertex reduction and splitting on small meshes wrapped in reference-counted
 * geometry handles. Cleanup works through the handle: its result code is checked together with
 * whether the handle still points at the same geometry, which must hold when nothing changes,
 * everything collapses or a pass throws. Splitting leaves its source alone and fills a list with
 * one more geometry than there are cut positions. Expected coordinates depend on the fit
 * transformation, which maps a mesh onto the unit box before the caller's matrix applies.
 */
#include "MeshCleanupSupport.h"
#include "SolidMeshes.h"

#include "util/Geometry.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace meshtest;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;

// Takes the mesh by value, so a caller can pass a named mesh and keep its own copy. The handle
// returned is the sole owner of the new geometry.
GeometryPtr geometryOf(Mesh mesh) {
    return GeometryPtr(new Geometry("g", std::make_unique<Mesh>(std::move(mesh))));
}

// Two triangles in the unit box (so the fit transformation is the identity); the second one's
// first corner lies `gap` above the first one's second corner.
Mesh trianglesWithGap(float gap) {
    // Vertex 5 stretches the bounds to 1 on all three axes, so for gaps between 0 and 1 the
    // distance between vertices 1 and 3 is exactly the gap.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, gap, 0}, {1, 1, 0}, {1, 1, 1}};
    return Mesh("gap", v, {face(v, {0, 1, 2}), face(v, {3, 4, 5})});
}

TEST(GeometryCleanupTest, NothingToDoKeepsTheSameGeometry) {
    for (int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        GeometryPtr handle = geometryOf(box());
        Geometry* before = handle.get();
        EXPECT_EQ(util::cleanupGeometry(handle, Matrixf::identity(), mode, 0.0f), 0);
        EXPECT_EQ(handle.get(), before);
        EXPECT_TRUE(handle->isSharedContent());
    }
}

TEST(GeometryCleanupTest, EverythingCollapsingKeepsTheOriginal) {
    GeometryPtr handle = geometryOf(box());
    Geometry* before = handle.get();
    // The matrix shrinks the box edges to 0.0001, well below the merge distance at x = 0, so no
    // face survives. The result is then -1, and the handle must keep the six-faced box.
    EXPECT_EQ(util::cleanupGeometry(handle, scaling(1e-4f, 1e-4f, 1e-4f), 3, 0.0f), -1);
    EXPECT_EQ(handle.get(), before);
    EXPECT_EQ(handle->getMesh(0).faces.size(), 6u);
}

TEST(GeometryCleanupTest, ModeThreeTurnsCoplanarQuadsWithACopyIntoOneQuad) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {0, 0, 1}};
    // The third face repeats the first, and the first two share the edge 1-4. Once the copy is
    // gone and the quads are joined, vertices 1 and 4 lie on straight edges and drop out, leaving
    // corners 0, 5, 3 and 2.
    Mesh m("quads", v, {face(v, {0, 5, 4, 1}), face(v, {1, 4, 3, 2}), face(v, {0, 5, 4, 1})});
    GeometryPtr handle = geometryOf(m);
    ASSERT_EQ(util::cleanupGeometry(handle, Matrixf::identity(), 3, 0.0f), 1);
    ASSERT_EQ(handle->getMeshCount(), 1u);
    const Mesh& out = handle->getMesh(0);
    expectValidMesh(out, "mode 3");
    ASSERT_EQ(out.faces.size(), 1u);
    EXPECT_EQ(out.faces[0].indices.size(), 4u);
    EXPECT_EQ(out.vertices.size(), 4u);
    EXPECT_NEAR(out.getArea(), 1.0, 1e-5); // the fit transformation halves x
}

TEST(GeometryCleanupTest, MergeDistanceGrowsWithX) {
    struct Case {
        float x;
        Matrixf matrix;
        float gap; // in the unit box, before the matrix
        int result;
    };
    // The distance is measured after the matrix. At x = 0 the limit lies between 0.0007 and
    // 0.0009. At x = 1 the gaps 0.09 and 0.11 become 0.9 and 1.1 under the tenfold scaling, so the
    // limit lies between those. A merge leaves five of the six vertices.
    const Case cases[] = {
        {0.0f, Matrixf::identity(), 0.0007f, 1},
        {0.0f, Matrixf::identity(), 0.0009f, 0},
        {1.0f, scaling(10, 10, 10), 0.09f, 1},
        {1.0f, scaling(10, 10, 10), 0.11f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        GeometryPtr handle = geometryOf(trianglesWithGap(c.gap));
        EXPECT_EQ(util::cleanupGeometry(handle, c.matrix, 4, c.x), c.result);
        if (c.result == 1) {
            EXPECT_EQ(handle->getMesh(0).vertices.size(), 5u);
        }
    }
}

TEST(GeometryCleanupTest, FailingPassLeavesTheHandleUnchanged) {
    std::mt19937 rng(7);
    Mesh grid = jitteredGrid(43, 45, 0.1f, 0.5f, rng); // 44 x 46 = 2024 vertices
    ASSERT_GE(grid.vertices.size(), 2000u);
    // NaN compares false with every number, so no range test can place this vertex.
    grid.vertices[1000].x = std::numeric_limits<float>::quiet_NaN();
    GeometryPtr handle = geometryOf(grid);
    Geometry* before = handle.get();
    try {
        util::cleanupGeometry(handle, Matrixf::identity(), 3, 0.0f);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not found in octree"), std::string::npos) << e.what();
    }
    EXPECT_EQ(handle.get(), before);
    // A count of 1 shows that the throwing call left no extra reference behind.
    EXPECT_EQ(handle->getRefCount(), 1);
}

TEST(GeometryCleanupTest, ReduceTargetsAFractionOfTheVertices) {
    std::vector<Vector3f> v;
    std::vector<std::array<std::uint32_t, 3>> tris;
    appendSphere(v, tris, 12, 16, {0, 0, 0}, 1.0f);
    const std::size_t n = v.size();
    {
        GeometryPtr handle = geometryOf(triangleMesh(v, tris));
        EXPECT_EQ(handle->reduce(0.0f), 0u);
        EXPECT_EQ(handle->getMesh(0).vertices.size(), n);
    }
    for (float x : {0.5f, 1.0f}) {
        SCOPED_TRACE(x);
        GeometryPtr handle = geometryOf(triangleMesh(v, tris));
        const std::uint64_t removed = handle->reduce(x);
        // The target never falls below three vertices: with 100 vertices, x = 0.5 gives 50 and x =
        // 1 gives 3. Reduction may stop early, so the removed count has only an upper bound, here
        // 50 or 97.
        const auto target = std::max<std::size_t>(std::size_t(float(n) * (1.0f - x)), 3);
        EXPECT_GT(removed, 0u);
        EXPECT_LE(removed, n - target);
        // The test also accepts a reduction that leaves no mesh, where there would be nothing to
        // inspect.
        if (handle->getMeshCount() == 1) {
            EXPECT_EQ(handle->getMesh(0).vertices.size(), n - removed);
            expectValidMesh(handle->getMesh(0), "reduced");
        }
    }
    // A triangle is at its target of three vertices already.
    GeometryPtr triangle =
        geometryOf(Mesh("t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})}));
    EXPECT_EQ(triangle->reduce(1.0f), 0u);
}

// Entries 0 to 2 hold the minimum x, y and z, and entries 3 to 5 the maximum.
std::array<float, 6> boxOf(const Geometry& g) {
    return g.getBoundingBox();
}

TEST(GeometrySplitTest, SlabsOfABox) {
    GeometryPtr handle = geometryOf(box());
    std::vector<GeometryPtr> out;
    // The scaling makes the box 4 high, so cuts at 1, 2 and 3 give four slabs of height and volume
    // 1, in ascending order.
    util::splitGeometry(handle, scaling(1, 4, 1), 1, {1.0f, 2.0f, 3.0f}, out);
    ASSERT_EQ(out.size(), 4u);
    double volume = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(out[i]);
        EXPECT_EQ(out[i]->getName(), "from split");
        EXPECT_TRUE(out[i]->isSharedContent());
        ASSERT_EQ(out[i]->getMeshCount(), 1u);
        const Mesh& slab = out[i]->getMesh(0);
        expectValidMesh(slab, "slab");
        EXPECT_TRUE(slab.isClosedSurface());
        const std::array<float, 6> b = boxOf(*out[i]);
        EXPECT_NEAR(b[1], float(i), 1e-5f);
        EXPECT_NEAR(b[4], float(i + 1), 1e-5f);
        // The volume is signed, so a slab with inward-facing faces would lower the sum.
        volume += signedVolume(slab);
    }
    EXPECT_NEAR(volume, 4.0, 1e-4);
    // The source keeps its geometry.
    EXPECT_EQ(handle->getMesh(0).faces.size(), 6u);
}

TEST(GeometrySplitTest, EmptyListFarPositionsAndPositionsOnVertices) {
    struct Case {
        const char* name;
        std::vector<float> positions;
        std::vector<bool> slabHasMesh;
    };
    // A position that misses the box still adds an entry to the result. The side without material
    // is a valid, named geometry with no mesh, so callers can index slabs by position without null
    // checks.
    const std::vector<Case> cases = {
        {"no positions", {}, {true}},
        {"below the box", {-5.0f}, {false, true}},
        {"above the box", {10.0f}, {true, false}},
        {"within 0.0008 of the top", {4.0005f}, {true, false}},
        {"within 0.0008 of the bottom", {-0.0005f}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryPtr handle = geometryOf(box());
        std::vector<GeometryPtr> out(5); // shrinking releases the extra handles
        util::splitGeometry(handle, scaling(1, 4, 1), 1, c.positions, out);
        ASSERT_EQ(out.size(), c.slabHasMesh.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(out[i]);
            EXPECT_EQ(out[i]->getName(), "from split");
            EXPECT_EQ(out[i]->getMeshCount(), c.slabHasMesh[i] ? 1u : 0u) << "slab " << i;
            if (c.slabHasMesh[i]) {
                EXPECT_EQ(out[i]->getMesh(0).faces.size(), 6u);
            }
        }
    }
}

// A unit quad in the x-z plane whose first UV set is (x, z).
Mesh texturedQuad(const std::vector<Vector3f>& v) {
    Mesh m("quad", v, {face(v, {0, 3, 2, 1})});
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The UV list repeats the vertex order, so each corner takes the coordinate with its own
    // vertex number.
    m.faces[0].uvIndices[0] = {0, 3, 2, 1};
    return m;
}

TEST(GeometrySplitTest, UVSplitCutsAtTextureValues) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    GeometryPtr handle = geometryOf(texturedQuad(v));
    std::vector<GeometryPtr> out;
    // The cut is given in texture units: u runs from 0 to 1 along x, so 0.25 falls at a quarter of
    // the fitted width.
    util::splitGeometryUV(handle, Matrixf::identity(), 0, 0, {0.25f}, 1.0f, out);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0]->getMeshCount(), 1u);
    ASSERT_EQ(out[1]->getMeshCount(), 1u);
    // The fit transformation maps the quad onto the unit box.
    EXPECT_NEAR(boxOf(*out[0])[3], 0.25f, 1e-5f);
    EXPECT_NEAR(boxOf(*out[1])[0], 0.25f, 1e-5f);
    EXPECT_NEAR(out[0]->getMesh(0).getArea() + out[1]->getMesh(0).getArea(), 1.0, 1e-5);

    // Past every texture value the remainder is kept without faces.
    util::splitGeometryUV(handle, Matrixf::identity(), 0, 1, {2.0f}, 1.0f, out);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0]->getMeshCount(), 1u);
    EXPECT_EQ(out[0]->getMesh(0).faces.size(), 1u);
    ASSERT_EQ(out[1]->getMeshCount(), 1u);
    EXPECT_TRUE(out[1]->getMesh(0).faces.empty());
}

TEST(GeometrySplitTest, UVSplitOfAGeometryWithoutExtent) {
    // Four coinciding vertices give a zero extent on all axes, where fitting by plain division
    // would compute 0 / 0 and spread NaN into the vertices.
    const std::vector<Vector3f> v(4, Vector3f{1, 1, 1});
    Mesh m = texturedQuad(v);
    GeometryPtr handle = geometryOf(m);
    std::vector<GeometryPtr> out;
    util::splitGeometryUV(handle, Matrixf::identity(), 0, 0, {0.5f}, 1.0f, out);
    ASSERT_EQ(out.size(), 2u);
    for (const GeometryPtr& g : out) {
        for (std::size_t i = 0; i < g->getMeshCount(); ++i)
            for (const Vector3f& p : g->getMesh(i).vertices)
                EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    }
}

} // namespace
