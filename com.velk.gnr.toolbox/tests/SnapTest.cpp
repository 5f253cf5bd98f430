/*
 * Checks which vertex, edge point or face point a snap picks, given a handle's parts, a pick
 * window passed as a clip matrix, and a ray. The first test walks a table: each row's meshes go
 * into a new intersector under the identity transform, so mesh and world coordinates agree, and
 * the returned kind, point and three corners are compared with the row. The second reads a quad's
 * triangulated mesh back to find which diagonal was added, then snaps at its middle, at one end
 * and at a side. The third calls the two geometric helpers directly, without an intersector.
 */
#include "ToolboxTestSupport.h"

#include "IntersectorQueries.h"
#include "TriIntersector.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace toolboxtest;

// One part of a row; the faces index into this part's own vertices. Each part becomes one entry,
// added in list order, and that order settles ties in depth.
struct PartSpec {
    std::vector<Vector3f> vertices;
    std::vector<std::vector<std::uint32_t>> faces;
};

// The corner order matters: expected corners are listed in this winding, so a snap to b reports b,
// c, a.
PartSpec triangle(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return {{a, b, c}, {{0, 1, 2}}};
}

// Exact comparison suits corners, which should come back as the very floats that went in.
bool same(const float* got, const Vector3f& want) {
    return got[0] == want.x && got[1] == want.y && got[2] == want.z;
}
// Face points are interpolated: equal within rounding.
bool near(const float* got, const Vector3f& want) {
    // The tolerance is absolute, which fits these fixtures because their coordinates are only a
    // few units in size.
    return std::fabs(got[0] - want.x) < 1e-6f && std::fabs(got[1] - want.y) < 1e-6f &&
           std::fabs(got[2] - want.z) < 1e-6f;
}

} // namespace

// Hand-computed snaps. Rays run down the z axis (depth 10 - z from an origin at z = 10) unless a
// row says otherwise; the pick window is an orthographic box around the cursor.
TEST(ToolboxSnap, HandComputedFixtures) {
    const Vector3f A{0, 0, 0}, B{2, 0, 0}, C{0, 2, 0};
    struct Row {
        const char* what;
        std::vector<PartSpec> parts;
        std::optional<std::pair<Point, Point>> box; // the model's box, none without
        Point lo, hi;                               // the pick window
        Vector3f o, d;
        // The magnitude tells what was found: 1 a vertex, 2 an edge, 3 a face, 0 nothing. A
        // negative value means the ray misses the triangle that the candidate belongs to.
        Intersector::SnapKind kind;
        // For a vertex, corner1 is the snapped vertex itself; for an edge, corner1 and corner2 are
        // its ends. Rows of kind 0 leave all four empty and they are not compared.
        Vector3f point, corner1, corner2, corner3;
    };
    const Vector3f down{0, 0, -1};
    // Its vertex A lies 0.2 below the plane point the ray hits: farther along the ray.
    const Vector3f tA{0, 0, -1}, tB{2, 0, 1}, tC{0, 2, 1};
    // Depth alone does not decide between kinds. In the first row the plane is z = x + y - 1, so
    // the ray at (0.1, 0.1) meets the face at z = -0.8, depth 10.8, yet the vertex at depth 11
    // wins. Depth is signed: from an origin at z = 0, the face at z = 2 has depth -2 and beats the
    // one at z = -3 with depth 3. In the equal-depth rows both triangles offer A at depth 10, so
    // only the other two corners show which part answered.
    const std::vector<Row> rows = {
        {"a vertex of the hit triangle wins over the nearer face point",
         {triangle(tA, tB, tC)},
         std::nullopt,
         {-0.2, -0.2, -5},
         {0.4, 0.4, 5},
         {0.1f, 0.1f, 10},
         down,
         1,
         tA,
         tA,
         tB,
         tC},
        {"the face alone",
         {triangle(A, B, C)},
         std::nullopt,
         {0.4, 0.4, -5},
         {0.6, 0.6, 5},
         {0.5f, 0.5f, 10},
         down,
         3,
         {0.5f, 0.5f, 0},
         A,
         B,
         C},
        {"an edge of the hit triangle: kind 2, its nearest point, ends then third vertex",
         {triangle(A, B, C)},
         std::nullopt,
         {0.9, -0.1, -5},
         {1.1, 0.2, 5},
         {1, 0.05f, 10},
         down,
         2,
         {1, 0, 0},
         A,
         B,
         C},
        {"an edge of a triangle the ray misses: -2",
         {triangle(A, B, C)},
         std::nullopt,
         {0.9, -0.2, -5},
         {1.1, 0.1, 5},
         {1, -0.05f, 10},
         down,
         -2,
         {1, 0, 0},
         A,
         B,
         C},
        {"a vertex of a triangle the ray misses: -1",
         {triangle(A, B, C)},
         std::nullopt,
         {-0.1, -0.1, -5},
         {0.1, 0.1, 5},
         {-0.05f, -0.05f, 10},
         down,
         -1,
         A,
         A,
         B,
         C},
        {"the vertex's corners run on cyclically",
         {triangle(A, B, C)},
         std::nullopt,
         {1.9, -0.1, -5},
         {2.1, 0.1, 5},
         {2.05f, -0.05f, 10},
         down,
         -1,
         B,
         B,
         C,
         A},
        {"equal depths keep the earlier part",
         {triangle(A, B, C), triangle(A, {-2, 0, 0}, {0, -2, 0})},
         std::nullopt,
         {-0.1, -0.1, -5},
         {0.1, 0.1, 5},
         {0.05f, -0.05f, 10},
         down,
         -1,
         A,
         A,
         B,
         C},
        {"equal depths keep the earlier part, swapped",
         {triangle(A, {-2, 0, 0}, {0, -2, 0}), triangle(A, B, C)},
         std::nullopt,
         {-0.1, -0.1, -5},
         {0.1, 0.1, 5},
         {0.05f, -0.05f, 10},
         down,
         -1,
         A,
         A,
         {-2, 0, 0},
         {0, -2, 0}},
        {"a face behind the origin ranks first",
         {triangle({-2, -2, -3}, {4, -2, -3}, {-2, 4, -3}), triangle({-2, -2, 2}, {4, -2, 2}, {-2, 4, 2})},
         std::nullopt,
         {0, 0, -5},
         {0.1, 0.1, 5},
         {0.05f, 0.05f, 0},
         down,
         3,
         {0.05f, 0.05f, 2},
         {-2, -2, 2},
         {4, -2, 2},
         {-2, 4, 2}},
        {"a box outside the window gives nothing",
         {triangle(A, B, C)},
         std::pair{Point{5, 5, 5}, Point{6, 6, 6}},
         {-0.1, -0.1, -5},
         {0.1, 0.1, 5},
         {0.05f, 0.05f, 10},
         down,
         0,
         {},
         {},
         {},
         {}},
        {"a box in the window lets the parts answer",
         {triangle(A, B, C)},
         std::pair{Point{0, 0, -0.5}, Point{2, 2, 0.5}},
         {-0.1, -0.1, -5},
         {0.1, 0.1, 5},
         {0.05f, 0.05f, 10},
         down,
         1,
         A,
         A,
         B,
         C},
        {"a part wholly outside the window gives nothing",
         {triangle(A, B, C)},
         std::nullopt,
         {3, 3, -5},
         {4, 4, 5},
         {3.5f, 3.5f, 10},
         down,
         0,
         {},
         {},
         {},
         {}},
    };

    util::Triangulator triangulator;
    for (const Row& row : rows) {
        // A new intersector for each row keeps parts and boxes of earlier rows out of the result.
        std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
        const std::uint64_t h = intersector->createHandle();
        // Each mesh is a temporary that dies at the end of its statement. No processQueue call
        // follows, so snap must answer for entries that were only just added.
        for (const PartSpec& part : row.parts)
            intersector->addEntry(h, *gnrtest::meshOf(part.vertices, part.faces), identity().data(), triangulator);
        if (row.box)
            intersector->setOABBox(h, *boxMesh(row.box->first, row.box->second), triangulator);
        // For the first row, x from -0.2 to 0.4 gives scale 3.33 and offset -0.33, so x = -0.2
        // maps to -1 and x = 0.4 to 1.
        const Floats16 pick = boxClip(row.lo, row.hi);
        const float o[3] = {row.o.x, row.o.y, row.o.z}, d[3] = {row.d.x, row.d.y, row.d.z};
        // The value -7 occurs in no expected result, so finding it afterwards shows that snap left
        // the output alone.
        float out[4][3] = {{-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}};
        const Intersector::SnapKind kind = intersector->snap(h, pick.data(), o, d, out[0], out[1], out[2], out[3]);
        EXPECT_EQ(int(kind), int(row.kind)) << row.what;
        if (row.kind == 0) {
            EXPECT_EQ(out[0][0], -7) << row.what << ": nothing written";
            EXPECT_EQ(out[3][2], -7) << row.what;
            continue;
        }
        EXPECT_TRUE(near(out[0], row.point)) << row.what << ": " << out[0][0] << " " << out[0][1] << " " << out[0][2];
        EXPECT_TRUE(same(out[1], row.corner1)) << row.what;
        EXPECT_TRUE(same(out[2], row.corner2)) << row.what;
        EXPECT_TRUE(same(out[3], row.corner3)) << row.what;
    }
}

// A quad's diagonal, which the triangulation adds, is never a snap candidate; its end vertices
// are, and so are the quad's own edges.
TEST(ToolboxSnap, EdgesTheTriangulationAddedAreNoCandidates) {
    util::Triangulator triangulator;
    const auto quad = gnrtest::meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}});
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    const std::uint64_t h = intersector->createHandle();
    intersector->addEntry(h, *quad, identity().data(), triangulator);
    intersector->processQueue();
    const auto& mesh = *static_cast<toolbox::TriIntersector&>(*intersector).findEntry(h)->parts[0]->mesh;
    // The loops below read indices 0 to 5, so a different size has to stop the test here.
    ASSERT_EQ(mesh.indices.size(), 6u);
    ASSERT_TRUE(mesh.edges.has_value());
    // Edges are stored as index pairs: four sides with two ends each make 8, and the diagonal
    // would make it 10.
    EXPECT_EQ(mesh.edges->size(), 8u) << "the four sides, not the diagonal";
    // The diagonal's ends: the vertices both triangles use.
    std::vector<std::uint32_t> ends;
    // Comparing the two triangles avoids assuming how the quad was split: {0, 1, 2} and {0, 2, 3}
    // would give 0 and 2.
    for (int i = 0; i < 3; ++i)
        for (int k = 3; k < 6; ++k)
            if (mesh.indices[i] == mesh.indices[k])
                ends.push_back(mesh.indices[i]);
    ASSERT_EQ(ends.size(), 2u);

    const float d[3] = {0, 0, -1};
    float out[4][3];
    // Around the quad's centre only the diagonal crosses the window: the face answers.
    const Floats16 centre = boxClip({0.9, 0.9, -5}, {1.1, 1.1, 5});
    const float oc[3] = {1.05f, 0.95f, 10};
    EXPECT_EQ(intersector->snap(h, centre.data(), oc, d, out[0], out[1], out[2], out[3]), 3);
    EXPECT_TRUE(near(out[0], {1.05f, 0.95f, 0}));
    // At one of its ends, the vertex answers.
    const Vector3f end = toolbox::vertexAt(mesh.vertices, ends[0]);
    const Floats16 atEnd = boxClip({end.x - 0.1, end.y - 0.1, -5}, {end.x + 0.1, end.y + 0.1, 5});
    // The origin moves 0.05 from the corner towards the quad's middle: (0, 0) gives (0.05, 0.05)
    // and (2, 2) gives (1.95, 1.95).
    const float oe[3] = {end.x + (end.x < 1 ? 0.05f : -0.05f), end.y + (end.y < 1 ? 0.05f : -0.05f), 10};
    // That ray lands on the diagonal, the border of both triangles, so either sign is accepted and
    // only the vertex kind is checked.
    EXPECT_EQ(std::abs(intersector->snap(h, atEnd.data(), oe, d, out[0], out[1], out[2], out[3])), 1);
    EXPECT_TRUE(same(out[0], end));
    // A side of the quad is an edge candidate.
    const Floats16 side = boxClip({0.9, -0.1, -5}, {1.1, 0.1, 5});
    const float os[3] = {1, 0.05f, 10};
    EXPECT_EQ(intersector->snap(h, side.data(), os, d, out[0], out[1], out[2], out[3]), 2);
    // Exact comparison works here because the nearest point is halfway along the side from 0 to 2,
    // which floats represent without rounding.
    EXPECT_TRUE(same(out[0], {1, 0, 0}));
}

// The projected-segment test and the nearest point of a segment to the ray.
TEST(ToolboxSnap, SegmentHelpers) {
    using toolbox::nearestPointToRay;
    using toolbox::segmentMeetsClipCube;
    EXPECT_TRUE(segmentMeetsClipCube({-2, 0, 0}, {2, 0, 0})) << "through the cube";
    EXPECT_TRUE(segmentMeetsClipCube({0, 0, 0}, {0.5f, 0, 0})) << "inside";
    // The cube's boundary counts as inside: this segment shares only the point (1, 1, 0) with it.
    EXPECT_TRUE(segmentMeetsClipCube({1, 1, 0}, {3, 3, 0})) << "touching a corner";
    EXPECT_FALSE(segmentMeetsClipCube({1.5f, 0, 0}, {3, 0, 0})) << "beyond, on the same line";
    // Here y never changes, so there is no crossing with the planes y = -1 and y = 1 to compute;
    // the constant 1.5 alone rules the segment out.
    EXPECT_FALSE(segmentMeetsClipCube({-2, 1.5f, 0}, {2, 1.5f, 0})) << "parallel, above";
    // Each end is within the cube's range on one axis, so testing the ends is not enough: the line
    // x + y = 3 passes the corner, where x + y is at most 2.
    EXPECT_FALSE(segmentMeetsClipCube({0, 3, 0}, {3, 0, 0})) << "cutting past the corner";
    EXPECT_TRUE(segmentMeetsClipCube({0, 2, 0}, {2, 0, 0})) << "cutting the corner";
    // A segment of zero length has no direction and must still be accepted when its point is
    // inside.
    EXPECT_TRUE(segmentMeetsClipCube({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f})) << "a point inside";
    // Nearest points: the ray's closest approach, clamped to the ends; parallel gives the first end.
    const Vector3f q = nearestPointToRay({-1, 0, 0}, {3, 0, 0}, {1, 1, 10}, {0, 0, -1});
    EXPECT_EQ(q.x, 1.0f);
    // The unclamped closest point would be x = 1, before the first end, so the result stays at 2.
    EXPECT_EQ(nearestPointToRay({2, 0, 0}, {3, 0, 0}, {1, 1, 10}, {0, 0, -1}).x, 2.0f);
    EXPECT_EQ(nearestPointToRay({2, 0, 0}, {2, 0, 5}, {0, 0, 0}, {0, 0, 1}).z, 0.0f);
}
