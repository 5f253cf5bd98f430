/*
 * Measures how much area util::mesh::imprint leaves of flat targets in the plane z = 0 when a
 * box-shaped cutter passes through them. The tests build a target, with holes or as a grid of
 * quads, and work out the remaining area from plain rectangle arithmetic. expectImprintArea then
 * runs the imprint and compares the result with that number and with an independent clip by CGAL.
 * It also checks the return code, the mesh's validity and the shape of the remaining faces. The
 * random tests use fixed seeds, so a change in the order of the draws changes the cases that
 * follow.
 */
#include "MeshCleanupSupport.h"

#include "cgaltest/MeshClip.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using util::Mesh;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;
using Rect = std::array<float, 4>; // x0, y0, x1, y1

// Expects x0 <= x1 and y0 <= y1; two swapped pairs would cancel out and still give a positive
// area.
double area(const Rect& r) {
    return double(r[2] - r[0]) * double(r[3] - r[1]);
}

// Rectangles that are apart or only share an edge give 0. For {0, 0, 10, 6} and {-1, -1, 2, 3} the
// shared part is 2 wide and 3 high, so the result is 6.
double overlap(const Rect& a, const Rect& b) {
    const double w = std::min(a[2], b[2]) - std::max(a[0], b[0]);
    const double h = std::min(a[3], b[3]) - std::max(a[1], b[1]);
    return w > 0 && h > 0 ? w * h : 0.0;
}

// Appends the corners counter-clockwise as seen from +z and returns the index of the first, so
// callers address them as b to b + 3 and choose the winding themselves.
std::uint32_t addRect(std::vector<Vector3f>& v, const Rect& r) {
    const auto b = static_cast<std::uint32_t>(v.size());
    v.push_back({r[0], r[1], 0});
    v.push_back({r[2], r[1], 0});
    v.push_back({r[2], r[3], 0});
    v.push_back({r[0], r[3], 0});
    return b;
}

// The outer face must be face 0, because the hole list names it by that index. Two holes give the
// list 0, 1, 2, HOLE_GROUP_END; without holes the list stays empty.
Mesh rectangleWithHoles(const Rect& outer, const std::vector<Rect>& holeRects) {
    std::vector<Vector3f> v;
    std::vector<Mesh::Polygon> faces;
    std::uint32_t b = addRect(v, outer);
    faces.push_back(Mesh::Polygon({b, b + 1, b + 2, b + 3}));
    Indices holes;
    for (const Rect& h : holeRects) {
        // True for the first hole alone, so the outer face's index opens the group once.
        if (holes.empty())
            holes.push_back(0);
        holes.push_back(static_cast<std::uint32_t>(faces.size()));
        b = addRect(v, h);
        // The reversed order makes the hole clockwise, opposite to the outer face.
        faces.push_back(Mesh::Polygon({b, b + 3, b + 2, b + 1}));
    }
    if (!holes.empty())
        holes.push_back(util::HOLE_GROUP_END);
    Mesh m("target", v, faces, holes);
    util::mesh::updateFaceNormals(m);
    return m;
}

// Unit quads sharing their vertices, columns along x.
Mesh quadGrid(std::uint32_t columns, std::uint32_t rows) {
    std::vector<Vector3f> v;
    for (std::uint32_t y = 0; y <= rows; ++y)
        for (std::uint32_t x = 0; x <= columns; ++x)
            v.push_back({float(x), float(y), 0});
    std::vector<Mesh::Polygon> faces;
    // Vertices per row, one more than the quads. With 4 columns w is 5, and the quad at x = 1, y =
    // 2 uses vertices 11, 12, 17 and 16.
    const std::uint32_t w = columns + 1;
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x)
            faces.push_back(Mesh::Polygon({y * w + x, y * w + x + 1, (y + 1) * w + x + 1, (y + 1) * w + x}));
    Mesh m("grid", v, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The prism reaches from z = -1 to z = 1, so its caps stay clear of the target plane and its side
// faces do the cutting.
std::unique_ptr<Mesh> prismOver(const Rect& r) {
    std::vector<Vector3f> v;
    const std::uint32_t b = addRect(v, r);
    Mesh base("base", v, Mesh::Polygon({b, b + 1, b + 2, b + 3}));
    util::mesh::updateFaceNormals(base);
    return util::mesh::extrudeFaceToPrism(base, 0, {0, 0, 1}, -1, 1);
}

// Triangulating first turns a face with holes into plain triangles, which is what the clip takes
// as the surface to be cut.
cgaltest::TriangleMesh surfaceOf(const Mesh& m) {
    util::Triangulator triangulator;
    const std::unique_ptr<Mesh> t = triangulator.triangulate(m);
    cgaltest::TriangleMesh out;
    for (const Vector3f& p : t->vertices)
        out.points.push_back({p.x, p.y, p.z});
    for (const Mesh::Polygon& f : t->faces)
        out.triangles.push_back({f.indices.at(0), f.indices.at(1), f.indices.at(2)});
    return out;
}

// Passes the faces on as they are and drops the hole list, so it suits meshes without holes, such
// as the cutter prism.
cgaltest::PolygonSoup soupOf(const Mesh& m) {
    cgaltest::PolygonSoup out;
    for (const Vector3f& p : m.vertices)
        out.points.push_back({p.x, p.y, p.z});
    for (const Mesh::Polygon& f : m.faces)
        out.polygons.emplace_back(f.indices.begin(), f.indices.end());
    return out;
}

// Newell's method: half the length of the summed edge terms, which works for a planar outline in
// any orientation, concave ones included. A hole face is measured as an outline of its own. For
// the unit square z sums to 2, giving an area of 1.
double faceArea(const Mesh& m, const Mesh::Polygon& f) {
    double x = 0, y = 0, z = 0;
    for (std::size_t i = 0; i < f.indices.size(); ++i) {
        const Vector3f& a = m.vertices[f.indices[i]];
        const Vector3f& b = m.vertices[f.indices[(i + 1) % f.indices.size()]];
        x += (double(a.y) - b.y) * (double(a.z) + b.z);
        y += (double(a.z) - b.z) * (double(a.x) + b.x);
        z += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// No sliver faces and no outline passing a vertex twice.
void expectCleanFaces(const Mesh& m) {
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const Mesh::Polygon& p = m.faces[f];
        EXPECT_GE(faceArea(m, p), 1e-6) << "face " << f;
        // A repeated index shrinks the set: {0, 1, 2, 1} has four indices but three distinct ones.
        EXPECT_EQ(std::set<std::uint32_t>(p.indices.begin(), p.indices.end()).size(), p.indices.size()) << "face " << f;
    }
}

// Imprints the cutter and checks the area against the analytic one and against the target's
// area less CGAL's clip of it by the cutter.
void expectImprintArea(Mesh target, const Rect& cutterRect, double analytic, const std::string& where,
                       double tolerance = 1e-5) {
    SCOPED_TRACE(where);
    const std::unique_ptr<Mesh> cutter = prismOver(cutterRect);
    // The area and the CGAL clip have to be taken here, because imprint changes the target in
    // place.
    const double before = target.getArea();
    const cgaltest::ClipMeasures inside = cgaltest::clipByClosedMesh(surfaceOf(target), soupOf(*cutter));
    const int result = static_cast<int>(util::mesh::imprint(target, *cutter, {{0, 0, 1}, -30, 30, 8e-4f}));
    const double after = target.getArea();
    EXPECT_NEAR(after, analytic, tolerance);
    // The tolerance grows with the target: an area of 60 allows 6e-4.
    EXPECT_NEAR(after, before - inside.area, std::max(tolerance, 1e-5 * before));
    // The codes are 0 for an unchanged target, 1 when nothing is left and 2 when a part was
    // removed.
    EXPECT_EQ(result, analytic == before ? 0 : analytic == 0 ? 1 : 2);
    meshtest::expectValidMesh(target, where);
    expectCleanFaces(target);
}

TEST(ImprintArea, RectangleWithRandomHoles) {
    std::mt19937 rng(49);
    std::uniform_real_distribution<float> unit(0, 1);
    const Rect outer{0, 0, 10, 6};
    for (int trial = 0; trial < 40; ++trial) {
        // At most one hole per 2 x 2 cell, so holes never overlap.
        std::vector<Rect> holes;
        // The 5 x 3 cells cover the 10 x 6 outer rectangle exactly.
        for (int cy = 0; cy < 3; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                if (unit(rng) < 0.5f)
                    continue;
                // A hole starts 0.1 to 0.9 into its cell and is 0.1 to 1.0 long per side, so it
                // ends at 1.9 at most. That keeps about 0.1 of material to the cell border, and so
                // to the outer edge as well.
                const float x0 = 2.0f * cx + 0.1f + 0.8f * unit(rng), y0 = 2.0f * cy + 0.1f + 0.8f * unit(rng);
                holes.push_back({x0, y0, x0 + 0.1f + 0.9f * unit(rng), y0 + 0.1f + 0.9f * unit(rng)});
            }
        // The cutter may start up to 1 outside the lower and left edges and may run past the
        // others, so notches and cuts right across occur as well as inner openings.
        const float x0 = -1 + 10 * unit(rng), y0 = -1 + 6 * unit(rng);
        const Rect cutter{x0, y0, x0 + 0.5f + 5 * unit(rng), y0 + 0.5f + 4 * unit(rng)};
        // The part of a hole under the cutter already went with the cutter's overlap, so the loop
        // takes off just the rest. With 60 outside, 12 under the cutter and a hole of 1 that is
        // 0.25 covered, 60 - 12 - 0.75 = 47.25 remains.
        double analytic = area(outer) - overlap(outer, cutter);
        for (const Rect& h : holes)
            analytic -= area(h) - overlap(h, cutter);
        expectImprintArea(rectangleWithHoles(outer, holes), cutter, analytic, "trial " + std::to_string(trial));
    }
}

TEST(ImprintArea, QuadGrid) {
    std::mt19937 rng(4949);
    std::uniform_real_distribution<float> unit(0, 1);
    const Rect extent{0, 0, 8, 6};
    for (int trial = 0; trial < 30; ++trial) {
        const float x0 = -1 + 8 * unit(rng), y0 = -1 + 6 * unit(rng);
        const Rect cutter{x0, y0, x0 + 0.3f + 4 * unit(rng), y0 + 0.3f + 3 * unit(rng)};
        // The quads tile the extent without gaps, so the grid's area can be treated as that of one
        // rectangle.
        expectImprintArea(quadGrid(8, 6), cutter, area(extent) - overlap(extent, cutter),
                          "trial " + std::to_string(trial));
    }
}

TEST(ImprintArea, CutterOnTargetEdgesAndVertices) {
    const Rect grid{0, 0, 4, 3};
    // Side faces containing grid edges; corners on grid vertices; both at once.
    for (const Rect& cutter : {Rect{1, -1, 3, 5}, Rect{1, 1, 3, 2}, Rect{0, 0, 2, 3}, Rect{0.5f, 1, 2.5f, 2}})
        expectImprintArea(quadGrid(4, 3), cutter, area(grid) - overlap(grid, cutter),
                          "grid cutter " + std::to_string(cutter[0]) + " " + std::to_string(cutter[1]));
    // Cutter sides along a hole's sides, and a corner on a hole corner.
    const Rect outer{0, 0, 6, 4};
    const Rect hole{2, 1, 4, 3};
    for (const Rect& cutter : {Rect{2, -1, 4, 5}, Rect{-1, 1, 3, 3}, Rect{1, 0, 2, 4}, Rect{4, 3, 7, 5}}) {
        // In order: 24 - 8 - 0 = 16 with the hole covered, 24 - 6 - 2 = 16 with half of it
        // covered, 24 - 4 - 4 = 16 with the cutter beside it, and 24 - 2 - 4 = 18 for the corner
        // contact.
        const double analytic = area(outer) - overlap(outer, cutter) - (area(hole) - overlap(hole, cutter));
        // The last notch meets the hole at one corner: the rebuilt face gets the hole back, and
        // the hole's corner is moved 0.0016 off the outline so the two no longer touch.
        const bool pinched = cutter[0] == 4;
        // Moving one corner of the 2 x 2 hole by 0.0016 changes its area by at most half the
        // diagonal times the shift, 0.5 * 2.83 * 0.0016 = 0.0023, which fits in 0.004.
        expectImprintArea(rectangleWithHoles(outer, {hole}), cutter, analytic,
                          "hole cutter " + std::to_string(cutter[0]) + " " + std::to_string(cutter[1]),
                          pinched ? 0.004 : 1e-5);
    }
}

} // namespace
