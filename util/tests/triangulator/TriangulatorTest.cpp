/*
 * Feeds small meshes to util::Triangulator and checks the triangles against geometry computed
 * separately: covered area, winding, containment and source face. Ring helpers give 2D outlines,
 * MeshBuilder turns them into a Mesh with outer rings and holes as separate faces, and checkOracle
 * compares the result with that source through the face map. Tests that need exact counts or raw
 * indices also call triangulateFace, which takes a flat x, y, z list and leaves zero-area
 * triangles in. Triangulators are reused across calls, so the counters are read right after the
 * call they describe.
 */
#include "TriangulatorTestSupport.h"

#include <cstdlib>
#include <numbers>
#include <optional>

namespace {

using namespace tritest;
using util::Triangulator;

// The tessellator needs no display: the whole binary runs without one.
const bool gDisplayUnset = (unsetenv("DISPLAY"), true);

// Area 3, with the reflex corner (1,1) at index 3. A plain fan from (0,0) happens to cover this
// ring correctly, so it cannot tell a fan from a real concave triangulation; lFrom20 can.
Ring lFrom00() {
    return {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
}
// The same L started one corner later. A fan from (2,0) goes wrong here: the triangle (2,0),
// (1,1), (1,2) comes out clockwise, so the winding and area checks would catch it.
Ring lFrom20() {
    return {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
}
// A 3 x 3 square with a 1 x 2 notch cut from the top: area 7, eight corners, six triangles.
Ring uShape() {
    return {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
}
// A band along an Archimedean spiral: outer edge outwards, inner edge back.
Ring spiral() {
    Ring outer, inner;
    // Both ends of the range are included, so each edge gets 49 points and the ring has 98
    // corners, which means 96 triangles.
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double t = 4 * std::numbers::pi * i / steps;
        // The radius grows by 3 per turn, from 1 to 7 over two turns. The band is 1 wide, so a gap
        // of 2 stays between turns and the ring never touches itself.
        const double r = 1 + 3 * t / (2 * std::numbers::pi);
        outer.push_back({(r + 1) * std::cos(t), (r + 1) * std::sin(t)});
        inner.push_back({r * std::cos(t), r * std::sin(t)});
    }
    Ring ring = outer;
    // The inner edge is appended backwards so that the ring closes without crossing itself and
    // stays counter-clockwise, as addFace expects of an outer ring.
    ring.insert(ring.end(), inner.rbegin(), inner.rend());
    return ring;
}
// A 2 x 2 square with the midpoint of each side as an extra corner. A fan from (0,0) has two flat
// triangles, 0-1-2 along the bottom and 0-6-7 along the left side.
Ring collinearSquareFromCorner() {
    return {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
}
// The same ring started at a side's midpoint. A fan from (1,0) has no flat triangle, so the start
// corner alone changes the zero-area count.
Ring collinearSquareFromMidpoint() {
    return {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
}
// n x n unit holes, one apart and one from the border. For n = 10 the last hole ends at 20, so the
// outer square needs side 21 to keep the rings disjoint.
std::vector<Ring> gridHoles(int n) {
    std::vector<Ring> holes;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            holes.push_back(rectHole(2 * i + 1, 2 * j + 1, 2 * i + 2, 2 * j + 2));
    }
    return holes;
}

// Sends x to the y axis and y to the z axis, so a counter-clockwise ring gets a normal along +x.
// Swapping the two would turn the faces over.
std::array<double, 3> alongX(double x, double y) {
    return {0, x, y};
}
// Sends x to z and y to x; this order keeps the normal of a counter-clockwise ring along +y.
std::array<double, 3> alongY(double x, double y) {
    return {y, 0, x};
}
// Whole-number corners near 1e4 are still exact in float, so the area check stays strict. Their
// products are near 1e8, beyond the whole numbers float can all hold, so arithmetic on absolute
// coordinates would lose digits.
std::array<double, 3> farAway(double x, double y) {
    return {x + 1e4, y + 1e4, 0};
}

// One row of the table. Rows are filled by position, so the field order matters, and {false, true}
// in the expectation means touching without crossing.
struct Case {
    const char* name;
    Ring outer;
    std::vector<Ring> holes;
    FaceExpectation expectation;
    // The simple-polygon count applies (rings neither touch nor share positions, no collinear run).
    bool countFormula;
    // Null leaves the rings in the plane z = 0.
    std::array<double, 3> (*lift)(double, double) = nullptr;
};

// Expected counts follow corners + 2 * holes - 2: two holes in a rectangle give 12 + 4 - 2 = 14
// triangles, and the 100-hole square gives 404 + 200 - 2 = 602. Outer rings are listed
// counter-clockwise and holes clockwise; a new row must keep to that.
std::vector<Case> cases() {
    return {
        {"convex quad", rect(0, 0, 1, 1), {}, {}, true},
        {"L from (0,0)", lFrom00(), {}, {}, true},
        {"L from (2,0)", lFrom20(), {}, {}, true},
        {"U", uShape(), {}, {}, true},
        {"comb", comb(6), {}, {}, true},
        {"spiral", spiral(), {}, {}, true},
        {"square with one hole", rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)}, {}, true},
        {"square with two holes", rect(0, 0, 6, 3), {rectHole(1, 1, 2, 2), rectHole(4, 1, 5, 2)}, {}, true},
        {"square with 100 holes", rect(0, 0, 21, 21), gridHoles(10), {}, true},
        {"hole touching the outer ring at a vertex",
         rect(0, 0, 4, 4),
         {{{0, 0}, {1, 2}, {2, 1}}},
         {false, true},
         false},
        {"hole sharing part of an outer edge",
         rect(0, 0, 4, 4),
         {{{1, 0}, {1, 2}, {3, 2}, {3, 0}}},
         {false, true},
         false},
        {"two holes touching each other",
         rect(0, 0, 4, 4),
         {rectHole(1, 1, 2, 2), rectHole(2, 2, 3, 3)},
         {false, true},
         false},
        {"collinear corners from a corner", collinearSquareFromCorner(), {}, {}, false},
        {"collinear corners from a midpoint", collinearSquareFromMidpoint(), {}, {}, false},
        {"collinear corners around a hole", collinearSquareFromCorner(), {rectHole(0.5, 0.5, 1.5, 1.5)}, {}, false},
        {"doubled corner around a hole",
         {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}},
         {rectHole(1, 1, 3, 3)},
         {false, true},
         false},
        {"two lobes touching at a point", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, {}, {false, true}, false},
        {"vertical L, normal along x", lFrom20(), {}, {}, true, &alongX},
        {"vertical square with hole, normal along y", rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)}, {}, true, &alongY},
        {"L around 1e4", lFrom20(), {}, {}, true, &farAway},
        {"square with hole around 1e4", rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)}, {}, true, &farAway},
    };
}

TEST(TriangulatorOracleTest, EveryCaseKeepsAreaOrientationAndFaceMap) {
    Triangulator triangulator;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        MeshBuilder b;
        // Must be set before addFace, which applies the mapping while it stores the vertices.
        b.lift = c.lift;
        b.addFace(c.outer, c.holes);
        const Mesh mesh = b.build();
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        EXPECT_EQ(triangulator.getTessellationErrorCount(), 0u);
        EXPECT_EQ(triangulator.getSkippedFaceCount(), 0u);
        // The builder puts the outer ring at face 0 and its holes from face 1 on, so the
        // expectation is keyed by 0.
        const auto reports = checkOracle(mesh, *result, faceMap, {{0, c.expectation}});
        // Guards the reports.at(0) below, which would throw if the face had no report.
        ASSERT_EQ(reports.count(0), 1u);

        // The indexed form covers the same area.
        std::vector<float> positions;
        for (const Vector3f& v : mesh.vertices)
            positions.insert(positions.end(), {v.x, v.y, v.z});
        const auto indexed = triangulator.triangulateFace(mesh, positions, 0);
        double area = 0;
        // Writing the bound as t + 2 < size keeps the unsigned arithmetic from wrapping when the
        // index list is empty.
        for (std::size_t t = 0; t + 2 < indexed->indices.size(); t += 3) {
            D3 p[3];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = indexed->indices[t + k];
                // Stops the test before a bad index is used to read the flat vertex list, where
                // vertex v starts at 3 * v.
                ASSERT_LT(v, indexed->getVertexCount());
                p[k] = {indexed->vertices[3 * v], indexed->vertices[3 * v + 1], indexed->vertices[3 * v + 2]};
            }
            area += length(cross(sub(p[1], p[0]), sub(p[2], p[0]))) / 2;
        }
        // newell returns twice the vector area, hence the halving. Only lengths are used, so a
        // clockwise hole still counts as positive and is subtracted: 16 - 4 = 12 for the square
        // with one hole.
        double expected = length(newell(ringOf(mesh, mesh.faces[0]))) / 2;
        for (std::size_t h = 1; h < mesh.faces.size(); ++h)
            expected -= length(newell(ringOf(mesh, mesh.faces[h]))) / 2;
        EXPECT_NEAR(area, expected, 1e-9 * expected);
        // Before any clean-up a triangulation of simple disjoint rings uses every corner once.
        if (c.countFormula) {
            EXPECT_EQ(indexed->getTriangleCount(), expectedTriangleCount(mesh, 0));
            // Not an equality, because the mesh output may have lost zero-area triangles to the
            // clean-up while the indexed form keeps them.
            EXPECT_LE(reports.at(0).triangles, indexed->getTriangleCount());
        }
        EXPECT_FALSE(indexed->edges.has_value());
        EXPECT_FALSE(indexed->normals.has_value());
    }
}

TEST(TriangulatorEnvironmentTest, RunsWithoutADisplay) {
    EXPECT_TRUE(gDisplayUnset);
    // The comma expression makes the flag true whatever unsetenv returns, so this lookup is what
    // shows the variable is gone.
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
}

TEST(TriangulatorMeshTest, ConvexQuadGivesTwoTrianglesOfOneSourceFace) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 1, 1));
    const Mesh mesh = b.build();
    Triangulator triangulator;
    // Starts with stale entries to show that the map is replaced, not appended to.
    std::vector<std::uint32_t> faceMap{7, 7, 7};
    const auto result = triangulator.triangulate(mesh, &faceMap);
    EXPECT_EQ(result->faces.size(), 2u);
    EXPECT_EQ(faceMap, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(result->vertices, mesh.vertices);
    for (const Polygon& t : result->faces)
        EXPECT_FLOAT_EQ(t.normal.z, 1.0f);
}

TEST(TriangulatorMeshTest, SquareWithHoleGivesEightTrianglesAndNoHoleTable) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)});
    b.addFace({{5, 0}, {6, 0}, {5, 1}}); // a plain triangle after the hole face
    const Mesh mesh = b.build();
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    // The square with its hole gives 8 + 2 - 2 = 8 triangles, and the plain triangle adds one.
    EXPECT_EQ(result->faces.size(), 9u);
    EXPECT_TRUE(result->holes.empty());
    EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 0u), 8);
    EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 1u), 0); // the hole face
    // The map holds source face indices, and the hole occupies index 1, so the triangle after it
    // is 2.
    EXPECT_EQ(faceMap.back(), 2u);
    EXPECT_EQ(result->faces.back().indices, mesh.faces[2].indices); // copied whole
}

TEST(TriangulatorMeshTest, CollinearCornersArePinned) {
    Triangulator triangulator;
    const auto run = [&triangulator](const Ring& outer, const std::vector<Ring>& holes) {
        MeshBuilder b;
        b.addFace(outer, holes);
        return b.build();
    };
    {
        // No holes and no created vertex: no clean-up, the zero-area triangles stay.
        const Mesh mesh = run(collinearSquareFromCorner(), {});
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        const auto reports = checkOracle(mesh, *result, faceMap);
        // Eight corners give 8 - 2 = 6 triangles, flat ones included.
        EXPECT_EQ(reports.at(0).triangles, 6u);
        EXPECT_EQ(reports.at(0).zeroArea, 2u);
    }
    {
        const Mesh mesh = run(collinearSquareFromMidpoint(), {});
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        const auto reports = checkOracle(mesh, *result, faceMap);
        EXPECT_EQ(reports.at(0).triangles, 6u);
        EXPECT_EQ(reports.at(0).zeroArea, 0u);
    }
    {
        const Mesh mesh = run(collinearSquareFromCorner(), {rectHole(0.5, 0.5, 1.5, 1.5)});
        std::vector<float> positions;
        for (const Vector3f& v : mesh.vertices)
            positions.insert(positions.end(), {v.x, v.y, v.z});
        const auto raw = triangulator.triangulateFace(mesh, positions, 0);
        std::size_t zero = 0;
        for (std::size_t t = 0; t < raw->indices.size(); t += 3) {
            // Raw indices can be looked up in the mesh because the positions were copied from it
            // in the same order and no vertex is created for this face.
            const Vector3f& a = mesh.vertices[raw->indices[t]];
            const Vector3f& b = mesh.vertices[raw->indices[t + 1]];
            const Vector3f& c = mesh.vertices[raw->indices[t + 2]];
            // The same 1e-12 limit that checkOracle uses to count a triangle as zero-area.
            if (length(cross(sub(toD3(b), toD3(a)), sub(toD3(c), toD3(a)))) / 2 <= 1e-12)
                ++zero;
        }
        // 8 + 4 corners and one hole give 12 + 2 - 2 = 12; without the two flat ones the mesh
        // output below has 10.
        EXPECT_EQ(raw->getTriangleCount(), 12u);
        EXPECT_EQ(zero, 2u);
        // With a hole the clean-up runs, and the face map loses the same two entries.
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        EXPECT_EQ(result->faces.size(), 10u);
        EXPECT_EQ(faceMap, std::vector<std::uint32_t>(10, 0u));
        checkOracle(mesh, *result, faceMap);
    }
}

TEST(TriangulatorMeshTest, DoubledCornerAroundHoleTakesTheCombinePath) {
    MeshBuilder b;
    // The builder gives each corner its own vertex, so the two corners at (4,0) are distinct
    // indices at one position. Merging them is the one combine counted below, and the result has 8
    // triangles, as for a square without the doubled corner.
    b.addFace({{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, {rectHole(1, 1, 3, 3)});
    const Mesh mesh = b.build();
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    EXPECT_EQ(triangulator.getCombinedVertexCount(), 1u);
    EXPECT_EQ(result->faces.size(), 8u);
    checkOracle(mesh, *result, faceMap, {{0, {false, true}}});
}

// The clean-up works on the whole mesh: a hole in one face makes an unrelated tiny face disappear.
TEST(TriangulatorMeshTest, TinyFacesGoOnlyWhenTheCleanUpRuns) {
    // The clean-up's area threshold is absolute: a 1e-3 square (area 1e-6, triangles 5e-7) loses
    // its triangles, a 1e-3 x 1 strip keeps them.
    const auto build = [](bool withHole) {
        MeshBuilder b;
        b.addFace(rect(0, 0, 0.001, 0.001));
        b.addFace(rect(2, 0, 2.001, 1));
        if (withHole)
            b.addFace(rect(4, 0, 8, 4), {rectHole(5, 1, 7, 3)});
        return b.build();
    };
    Triangulator triangulator;
    {
        const Mesh mesh = build(true);
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 0u), 0);
        EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 1u), 2);
        EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 2u), 8);
        EXPECT_EQ(faceMap.size(), result->faces.size());
        // The tiny face's vertices went with it.
        EXPECT_EQ(result->vertices.size(), mesh.vertices.size() - 4);
    }
    {
        const Mesh mesh = build(false);
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        EXPECT_EQ(faceMap, (std::vector<std::uint32_t>{0, 0, 1, 1}));
    }
}

TEST(TriangulatorMeshTest, FacesWithHolesOnlyKeepsOtherFacesWhole) {
    MeshBuilder b;
    b.addFace(lFrom00());
    b.addFace(rect(4, 0, 8, 4), {rectHole(5, 1, 7, 3)});
    b.addFace({{0, 5}, {1, 5}});
    const Mesh mesh = b.build();
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    // Only face 1 has a hole. The concave L stays a single six-corner polygon, and the two-corner
    // face, source index 3, is dropped, which leaves 1 + 8 faces.
    const auto result = triangulator.triangulateFacesWithHoles(mesh, &faceMap);
    ASSERT_EQ(result->faces.size(), 9u);
    EXPECT_EQ(result->faces[0].indices, mesh.faces[0].indices);
    EXPECT_EQ(faceMap, (std::vector<std::uint32_t>{0, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(result->holes.empty());
}

TEST(TriangulatorMeshTest, CornerAttributesFollowTheirPolygons) {
    // Normal and UV indices of hole corners come from the hole face.
    MeshBuilder b;
    b.addFace(rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)});
    Mesh mesh = b.build();
    // One normal and one coordinate per vertex, in vertex order. With the index lists copied from
    // the positions, every output corner must carry three equal indices, and a hole corner that
    // took its attributes from the outer face would differ.
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        mesh.normals.push_back(Vector3f{0, 0, 1});
        mesh.uvSets[2].push_back(util::Vector2f{mesh.vertices[v].x / 4, mesh.vertices[v].y / 4});
    }
    for (Polygon& f : mesh.faces) {
        f.normalIndices = f.indices;
        f.uvIndices[2] = f.indices;
    }
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    ASSERT_EQ(result->faces.size(), 8u);
    for (const Polygon& t : result->faces) {
        EXPECT_EQ(t.normalIndices, t.indices);
        EXPECT_EQ(t.uvIndices[2], t.indices);
        // A coordinate set the source does not use must stay empty instead of being filled with
        // placeholder indices.
        EXPECT_TRUE(t.uvIndices[0].empty());
    }
}

TEST(TriangulatorFaceTest, TriangleWithHoleIsEmittedWhole) {
    MeshBuilder b;
    b.addFace({{0, 0}, {6, 0}, {0, 6}}, {{{1, 1}, {1, 2}, {2, 1}}});
    const Mesh mesh = b.build();
    Triangulator triangulator;
    std::vector<float> positions;
    for (const Vector3f& v : mesh.vertices)
        positions.insert(positions.end(), {v.x, v.y, v.z});
    const auto tm = triangulator.triangulateFace(mesh, positions, 0);
    // triangulateFace hands a three-cornered face back as it is and ignores its hole, so a caller
    // that needs the opening has to use triangulate, which gives 3 + 3 + 2 - 2 = 6 triangles.
    EXPECT_EQ(tm->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // The mesh output tessellates it with its hole.
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    EXPECT_EQ(result->faces.size(), expectedTriangleCount(mesh, 0));
    checkOracle(mesh, *result, faceMap);
}

TEST(TriangulatorFaceTest, EdgeModes) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 1, 1));
    Mesh mesh = b.build();
    // A loose edge between vertices 1 and 3, kept apart from the faces; only mode 2 below brings
    // it out.
    mesh.edges.push_back(Polygon(1, 3, Vector3f{0, 0, 1}));
    std::vector<float> positions;
    for (const Vector3f& v : mesh.vertices)
        positions.insert(positions.end(), {v.x, v.y, v.z});
    Triangulator triangulator;
    const auto none = triangulator.triangulateFace(mesh, positions, 0);
    EXPECT_EQ(none->getTriangleCount(), 2u);
    EXPECT_FALSE(none->edges.has_value());
    // Mode 1 adds a list of vertex pairs, smaller index first. It holds the four sides of the
    // quad, with neither a diagonal nor the loose edge 1-3.
    const auto withEdges = triangulator.triangulateFace(mesh, positions, 1);
    ASSERT_TRUE(withEdges->edges.has_value());
    // Key order: by larger index, then smaller: (1,2) comes before (0,3).
    EXPECT_EQ(*withEdges->edges, (std::vector<std::uint32_t>{0, 1, 1, 2, 0, 3, 2, 3}));
    // Mode 2 gives no edge list. The loose edge follows the two real triangles as a flat one that
    // repeats its last vertex: 1, 3, 3.
    const auto degenerate = triangulator.triangulateFace(mesh, positions, 2);
    EXPECT_FALSE(degenerate->edges.has_value());
    ASSERT_EQ(degenerate->getTriangleCount(), 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(degenerate->indices.end() - 3, degenerate->indices.end()),
              (std::vector<std::uint32_t>{1, 3, 3}));
}

TEST(TriangulatorFaceTest, VertexIndexBeyondTheListIsAnError) {
    MeshBuilder b;
    b.addFace(lFrom00());
    const Mesh mesh = b.build();
    Triangulator triangulator;
    // Six floats are two vertices, while the L refers to indices up to 5.
    EXPECT_THROW(triangulator.triangulateFace(mesh, std::vector<float>(6, 0.0f), 0), std::out_of_range);
    // The triangulator stays usable.
    std::vector<float> positions;
    for (const Vector3f& v : mesh.vertices)
        positions.insert(positions.end(), {v.x, v.y, v.z});
    EXPECT_EQ(triangulator.triangulateFace(mesh, positions, 0)->getTriangleCount(), 4u);
}

TEST(TriangulatorHoleTableTest, MissingOrBrokenHoleEntries) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)});
    Mesh mesh = b.build();
    EXPECT_EQ(mesh.getFaceVertexCountWithHoles(0), 8u);
    // Asked about the hole face itself, the count is just its own four corners.
    EXPECT_EQ(mesh.getFaceVertexCountWithHoles(1), 4u);
    // A group is the outer face, its holes and an end marker. Index 9 lies beyond the two faces of
    // this mesh.
    mesh.holes = {0, 9, util::HOLE_GROUP_END};
    EXPECT_THROW(
        {
            try {
                mesh.getFaceVertexCountWithHoles(0);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "illegal hole index.");
                // Rethrown so that EXPECT_THROW can check the type after the message has been
                // compared.
                throw;
            }
        },
        std::runtime_error);
    Triangulator triangulator;
    EXPECT_THROW(triangulator.triangulate(mesh), std::runtime_error);
    // Usable again afterwards.
    mesh.holes = {0, 1, util::HOLE_GROUP_END};
    EXPECT_EQ(triangulator.triangulate(mesh)->faces.size(), 8u);
}

TEST(TriangulatorSelfIntersectionTest, BowTieInterpolatesAtTheCrossing) {
    MeshBuilder b;
    b.addFace({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    Mesh mesh = b.build();
    // The crossing at (1,1) is the middle of both diagonals, so each corner weighs 1/4. The two z
    // normals cancel, leaving (1, 1, 0) / 4, and the u values 0 to 3 of set 3 average to 1.5.
    const Vector3f normals[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (std::size_t v = 0; v < 4; ++v) {
        mesh.normals.push_back(normals[v]);
        mesh.uvSets[0].push_back(util::Vector2f{mesh.vertices[v].x / 2, mesh.vertices[v].y / 2});
        mesh.uvSets[3].push_back(util::Vector2f{float(v), 0});
    }
    mesh.faces[0].normalIndices = {0, 1, 2, 3};
    mesh.faces[0].uvIndices[0] = {0, 1, 2, 3};
    mesh.faces[0].uvIndices[3] = {0, 1, 2, 3};
    // The ring's own normal vanishes (equal lobes), so the stored one is handed on.
    mesh.faces[0].normal = Vector3f{0, 0, 1};
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    EXPECT_EQ(triangulator.getCombinedVertexCount(), 1u);
    // Private copies with the new vertex, normal and coordinates appended.
    ASSERT_EQ(result->vertices.size(), 5u);
    EXPECT_EQ(result->vertices[4], (Vector3f{1, 1, 0}));
    ASSERT_EQ(result->normals.size(), 5u);
    const float s = 1 / std::sqrt(2.0f); // (1, 1, 0) / 4, normalised
    EXPECT_NEAR(result->normals[4].x, s, 1e-6);
    EXPECT_NEAR(result->normals[4].y, s, 1e-6);
    EXPECT_NEAR(result->normals[4].z, 0, 1e-6);
    ASSERT_EQ(result->uvSets[0].size(), 5u);
    EXPECT_NEAR(result->uvSets[0][4].x, 0.5f, 1e-6);
    EXPECT_NEAR(result->uvSets[0][4].y, 0.5f, 1e-6);
    EXPECT_NEAR(result->uvSets[3][4].x, 1.5f, 1e-6);
    EXPECT_EQ(mesh.vertices.size(), 4u); // the source is untouched
    // The signed areas of the two lobes cancel, so this face needs the crossing rule, which counts
    // both: 1 + 1 = 2, one triangle per lobe.
    checkOracle(mesh, *result, faceMap, {{0, {true, false}}});
    EXPECT_EQ(result->faces.size(), 2u);
}

Ring zigzag(int teeth) {
    // Corners alternate across y = 0; the straight return along y = 0 crosses every segment.
    Ring r;
    // 2 * teeth + 1 alternating corners make 2 * teeth segments, each crossing y = 0 halfway, at x
    // = j + 0.5. With the two return corners the ring has 2 * teeth + 3. Its signed area is 1 in
    // size for any number of teeth, so unlike the bow tie it has a normal of its own.
    for (int j = 0; j <= 2 * teeth; ++j)
        r.push_back({double(j), j % 2 == 0 ? 1.0 : -1.0});
    r.push_back({2.0 * teeth + 1, 0});
    r.push_back({-1, 0});
    return r;
}

TEST(TriangulatorSelfIntersectionTest, ZigzagKeepsTheOddWindingArea) {
    Triangulator triangulator;
    for (int teeth : {1, 5, 300}) {
        SCOPED_TRACE(teeth);
        MeshBuilder b;
        b.addFace(zigzag(teeth));
        const Mesh mesh = b.build();
        EXPECT_EQ(mesh.faces[0].indices.size(), std::size_t(2 * teeth + 3));
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        // The count is for the latest call alone: five teeth must give 10, where a running total
        // over the loop would give 12.
        EXPECT_EQ(triangulator.getCombinedVertexCount(), std::size_t(2 * teeth));
        checkOracle(mesh, *result, faceMap, {{0, {true, false}}});
    }
}

TEST(TriangulatorMaterialTest, EqualConsecutiveRangesBecomeOne) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 1, 1));
    b.addFace(rect(2, 0, 3, 1));
    b.addFace(rect(4, 0, 5, 1));
    Mesh mesh = b.build();
    util::Shader red;
    red.setName(L"Red");
    util::Shader blue;
    blue.setName(L"Blue");
    // Two ranges of equal materials, then a different one.
    mesh.faceMaterials = {util::Material(red), util::Material(red), util::Material(blue)};
    // Each start is the first face of its material's range. In the result the starts count
    // triangles, so the two red quads become 0 to 3 and blue begins at 4.
    mesh.faceMaterialStarts = {0, 1, 2};
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto kept = triangulator.triangulate(mesh, &faceMap, true);
    ASSERT_EQ(kept->faceMaterials.size(), 2u);
    EXPECT_EQ(kept->faceMaterialStarts, (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(kept->faceMaterials[0].getShader().getName(), L"Red");
    EXPECT_EQ(kept->faceMaterials[1].getShader().getName(), L"Blue");

    // Equal materials throughout: a single material, no per-face list.
    mesh.faceMaterials = {util::Material(red), util::Material(red)};
    mesh.faceMaterialStarts = {0, 2};
    const auto single = triangulator.triangulate(mesh, &faceMap, true);
    EXPECT_TRUE(single->faceMaterials.empty());
    EXPECT_EQ(single->material.getShader().getName(), L"Red");

    // Without keepFaceMaterials the result has the source's material only.
    const auto plain = triangulator.triangulate(mesh, &faceMap, false);
    EXPECT_TRUE(plain->faceMaterials.empty());
    EXPECT_EQ(plain->material, mesh.material);
}

} // namespace
