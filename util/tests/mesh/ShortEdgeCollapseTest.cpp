#include "util/mesh/ShortEdgeCollapse.h"
#include "MeshCleanupSupport.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>

using namespace meshtest;

namespace {

bool hasVertex(const Mesh& m, const Vector3f& p) {
    return std::find(m.vertices.begin(), m.vertices.end(), p) != m.vertices.end();
}

// A 3 x 3 grid of flat unit quads; vertex y * 4 + x sits at (x, y, 0).
Mesh flatGrid() {
    std::mt19937 rng(1);
    return jitteredGrid(3, 3, 0.0f, 0.0f, rng);
}

} // namespace

TEST(ShortEdgeCollapseTest, SurvivorKeepsTheFaceAndBorderPlanes) {
    // A strip folded along x = 1: z = 0 before the fold, z = x - 1 after it. Vertex 2 sits on the
    // fold; vertex 4, 1e-4 beyond it along the slope, lies in the slope's plane only.
    const std::vector<Vector3f> v = {{0, 0, 0},       {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1.0001f, 0, 0.0001f},
                                     {1.5f, 1, 0.5f}, {2, 0, 1}, {2, 1, 1}};
    Mesh m("strip", v, {face(v, {0, 2, 3, 1}), face(v, {2, 4, 5, 3}), face(v, {4, 6, 7, 5})});
    EXPECT_EQ(util::mesh::collapseShortEdges(m, 8e-4f), 1u);
    EXPECT_EQ(m.vertices.size(), 7u);
    EXPECT_TRUE(hasVertex(m, {1, 0, 0}));
    EXPECT_FALSE(hasVertex(m, {1.0001f, 0, 0.0001f}));
    ASSERT_EQ(m.faces.size(), 3u);
    EXPECT_EQ(m.faces[1].indices.size(), 3u);
    expectValidMesh(m, "strip");
}

TEST(ShortEdgeCollapseTest, InteriorVertexCollapsesOntoTheBorder) {
    Mesh m = flatGrid();
    m.vertices[5] = {1, 0.0003f, 0}; // interior vertex next to border vertex 1
    util::mesh::updateFaceNormals(m);
    m.resetCache();
    EXPECT_EQ(util::mesh::collapseShortEdges(m, 8e-4f), 1u);
    EXPECT_EQ(m.vertices.size(), 15u);
    EXPECT_TRUE(hasVertex(m, {1, 0, 0}));
    EXPECT_FALSE(hasVertex(m, {1, 0.0003f, 0}));
    for (const Polygon& f : m.faces)
        EXPECT_GT(f.normal.z, 0.99f);
    expectValidMesh(m, "grid");
}

TEST(ShortEdgeCollapseTest, LengthLimits) {
    Mesh m = flatGrid();
    m.vertices[5] = {1, 0.0003f, 0}; // an edge of 3e-4 to vertex 1
    m.vertices[6] = m.vertices[2];   // an edge of length 0
    util::mesh::updateFaceNormals(m);
    m.resetCache();
    const Mesh before = m;
    EXPECT_EQ(util::mesh::collapseShortEdges(m, -1.0f), 0u);
    EXPECT_EQ(m.vertices, before.vertices);
    EXPECT_EQ(m.faces[1].indices, before.faces[1].indices);
    EXPECT_EQ(util::mesh::collapseShortEdges(m, 0.0f), 1u);
    EXPECT_EQ(m.vertices.size(), 15u);
    EXPECT_TRUE(hasVertex(m, {1, 0.0003f, 0}));
    expectValidMesh(m, "zero length");
}

TEST(ShortEdgeCollapseTest, EdgesMadeIdenticalStayOne) {
    // A tiny triangle (0, 1, 2) whose three edges are all short, beside a large one.
    const std::vector<Vector3f> v = {{0, 0, 0}, {0.0001f, 0, 0}, {0.00005f, 0.0005f, 0}, {3, 0, 0}, {0, 3, 0}};
    Mesh m("tiny", v, {face(v, {0, 1, 2}), face(v, {1, 3, 4, 2})});
    // The first collapse turns the two other edges into one edge; it collapses once more.
    EXPECT_EQ(util::mesh::collapseShortEdges(m, 8e-4f), 2u);
    EXPECT_EQ(m.vertices.size(), 3u);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].indices.size(), 3u);
    expectValidMesh(m, "tiny");
}

TEST(ShortEdgeCollapseTest, NothingShortChangesNothing) {
    Mesh m = flatGrid();
    const Mesh before = m;
    EXPECT_EQ(util::mesh::collapseShortEdges(m, 0.5f), 0u);
    EXPECT_EQ(m.vertices, before.vertices);
    EXPECT_EQ(m.faces.size(), before.faces.size());
}

TEST(ShortEdgeCollapseTest, OnlyRealShortSidesCountAndAreFoundWithoutCollapsing) {
    struct Case {
        const char* name;
        std::vector<Vector3f> vertices;
        std::vector<std::vector<std::uint32_t>> faces;
        std::size_t collapsed;
    };
    const std::vector<Vector3f> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<Case> cases{
        {"a repeated corner is no edge", square, {{0, 1, 1, 2, 3}}, 0},
        {"a corner beyond the vertices", square, {{0, 1, 2, 7}}, 0},
        {"a one-corner face", square, {{0, 1, 2, 3}, {2}}, 0},
        {"the closing side", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.0002f, 0.0001f, 0}}, {{0, 1, 2, 3}}, 1},
        {"a side of the second face",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1.0003f, 1, 0}},
         {{0, 1, 2, 3}, {1, 4, 2}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Polygon> faces;
        for (const auto& indices : c.faces)
            faces.push_back(Polygon(indices));
        Mesh m("m", c.vertices, faces);
        // Normals read every corner's vertex: only for faces whose corners all name one.
        for (Polygon& face : m.faces) {
            if (std::all_of(face.indices.begin(), face.indices.end(),
                            [&m](std::uint32_t v) { return v < m.vertices.size(); }))
                util::computePolygonNormal(m.vertices, &face.indices, face.normal);
        }
        const Mesh before = m;
        EXPECT_EQ(m.hasShortEdge(8e-4f), c.collapsed != 0);
        EXPECT_EQ(util::mesh::collapseShortEdges(m, 8e-4f), c.collapsed);
        if (c.collapsed == 0) {
            EXPECT_EQ(m.vertices, before.vertices);
            ASSERT_EQ(m.faces.size(), before.faces.size());
            for (std::size_t f = 0; f < m.faces.size(); ++f)
                EXPECT_EQ(m.faces[f].indices, before.faces[f].indices);
        }
    }
    Mesh m = flatGrid();
    m.vertices[6] = m.vertices[2]; // an edge of length 0
    EXPECT_FALSE(m.hasShortEdge(-1.0f));
    EXPECT_TRUE(m.hasShortEdge(0.0f));
}
