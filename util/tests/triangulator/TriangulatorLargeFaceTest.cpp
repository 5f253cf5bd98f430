// Large faces on which the tessellator's sweep is slow (stars, combs, spirals, many holes) are
// triangulated another way: the triangles must still cover exactly the face minus its holes,
// wound with the face, on its own corners, every corner used.
#include "TriangulatorTestSupport.h"

#include "cgaltest/ExactPolygonSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>

using namespace tritest;

namespace {

Ring star(std::size_t corners, std::mt19937& rng) {
    std::uniform_real_distribution<double> jitter(-4, 4);
    Ring r;
    for (std::size_t i = 0; i < corners; ++i) {
        const double a = 2 * std::numbers::pi * double(i) / double(corners);
        const double radius = (i % 2 == 0 ? 100 : 60) + jitter(rng);
        r.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return r;
}

// A band wound outward along an Archimedean spiral and back inside it.
Ring spiral(std::size_t steps) {
    Ring outward, inward;
    for (std::size_t i = 0; i < steps; ++i) {
        const double a = 0.05 * double(i) + 0.5;
        const double radius = 4.0 * a;
        outward.push_back({(radius + 1.5) * std::cos(a), (radius + 1.5) * std::sin(a)});
        inward.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    Ring r(outward.begin(), outward.end());
    r.insert(r.end(), inward.rbegin(), inward.rend());
    // Counter-clockwise: the outward side leads when the band turns left.
    double area2 = 0;
    for (std::size_t i = 0; i < r.size(); ++i)
        area2 += r[i][0] * r[(i + 1) % r.size()][1] - r[(i + 1) % r.size()][0] * r[i][1];
    return area2 > 0 ? r : reversed(r);
}

std::vector<Ring> squareHoles(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    std::vector<Ring> holes;
    for (int k = 0; k < count; ++k) {
        const double x = 2.0 * (k % side) + 1, y = 2.0 * (k / side) + 1;
        holes.push_back(rectHole(x, y, x + 1, y + 1));
    }
    return holes;
}

// The triangles tile the face: every ring edge is the edge of exactly one triangle, in the ring's
// direction, and every other triangle edge is met once in each direction. With every triangle
// wound with the face (checked by the oracle) no two triangles overlap and none crosses a ring.
void expectTiling(const Mesh& mesh, const Mesh& result) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (const Polygon& t : result.faces) {
        for (std::size_t k = 0; k < 3; ++k)
            ++directed[{t.indices[k], t.indices[(k + 1) % 3]}];
    }
    std::set<std::pair<std::uint32_t, std::uint32_t>> ringEdges;
    for (const Polygon& ring : mesh.faces) {
        for (std::size_t k = 0; k < ring.indices.size(); ++k)
            ringEdges.insert({ring.indices[k], ring.indices[(k + 1) % ring.indices.size()]});
    }
    std::size_t wrong = 0;
    for (const auto& e : ringEdges) {
        const auto it = directed.find(e);
        wrong += it == directed.end() || it->second != 1 || directed.count({e.second, e.first}) ? 1 : 0;
    }
    for (const auto& [e, count] : directed) {
        if (ringEdges.count(e))
            continue;
        const auto back = directed.find({e.second, e.first});
        wrong += count != 1 || back == directed.end() || back->second != 1 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << "edges not paired";
}

// Every edge between two triangles is locally Delaunay (the far corner of either triangle is not
// inside the other's circumcircle): the mark of the constrained Delaunay triangulation, which
// the tessellator's sweep does not give on these faces. Plane z = 0.
std::size_t nonDelaunayEdges(const Mesh& result) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> opposite;
    for (const Polygon& t : result.faces) {
        for (std::size_t k = 0; k < 3; ++k)
            opposite[{t.indices[k], t.indices[(k + 1) % 3]}] = t.indices[(k + 2) % 3];
    }
    std::size_t count = 0;
    for (const auto& [e, c] : opposite) {
        const auto back = opposite.find({e.second, e.first});
        if (back == opposite.end() || e.first > e.second)
            continue;
        const Vector3f& a = result.vertices[e.first];
        const Vector3f& b = result.vertices[e.second];
        const Vector3f& p = result.vertices[c];
        const Vector3f& d = result.vertices[back->second];
        // The in-circle determinant of d against the counter-clockwise (a, b, p).
        const double adx = double(a.x) - d.x, ady = double(a.y) - d.y;
        const double bdx = double(b.x) - d.x, bdy = double(b.y) - d.y;
        const double pdx = double(p.x) - d.x, pdy = double(p.y) - d.y;
        const double det = (adx * adx + ady * ady) * (bdx * pdy - pdx * bdy) -
                           (bdx * bdx + bdy * bdy) * (adx * pdy - pdx * ady) +
                           (pdx * pdx + pdy * pdy) * (adx * bdy - bdx * ady);
        const double scale = (adx * adx + ady * ady + bdx * bdx + bdy * bdy + pdx * pdx + pdy * pdy);
        count += det > 1e-9 * scale * scale ? 1 : 0;
    }
    return count;
}

// The face's area in the plane z = 0 by the exact polygon set, at the mesh's own positions.
double exactArea(const Mesh& mesh) {
    const auto ring = [&mesh](const Polygon& p) {
        cgaltest::Ring r;
        for (std::uint32_t v : p.indices)
            r.push_back({mesh.vertices[v].x, mesh.vertices[v].y});
        return r;
    };
    cgaltest::PolygonWithHoles region{ring(mesh.faces[0]), {}};
    for (std::size_t h = 1; h < mesh.faces.size(); ++h)
        region.holes.push_back(ring(mesh.faces[h]));
    return cgaltest::ExactPolygonSet({region}).area();
}

std::array<double, 3> tilt(double x, double y) {
    // The plane y = z, seen along no axis; halving keeps single-precision positions exact, so the
    // face stays exactly planar.
    return {x, 0.5 * y, 0.5 * y};
}

} // namespace

TEST(TriangulatorLargeFaceTest, CoversTheFaceExactlyOnItsOwnCorners) {
    std::mt19937 rng(11);
    struct Case {
        std::string name;
        Ring outer;
        std::vector<Ring> holes;
    };
    std::vector<Case> cases = {
        {"star of 1000", star(1000, rng), {}},
        {"star of 4002", star(4002, rng), {}},
        {"comb of 400 teeth", comb(400), {}},
        {"spiral of 11 turns", spiral(1400), {}},
        {"square with 300 holes", rect(0, 0, 37, 37), squareHoles(300)},
        {"square with 1000 holes", rect(0, 0, 65, 65), squareHoles(1000)},
    };
    for (const Case& c : cases) {
        for (bool tilted : {false, true}) {
            const std::string name = c.name + (tilted ? " (tilted)" : "");
            SCOPED_TRACE(name);
            MeshBuilder builder;
            if (tilted)
                builder.lift = &tilt;
            const std::uint32_t f = builder.addFace(c.outer, c.holes);
            const Mesh mesh = builder.build();
            util::Triangulator triangulator;
            std::vector<std::uint32_t> faceMap;
            const auto result = triangulator.triangulate(mesh, &faceMap);
            // Winding, centroids inside, area and no new positions.
            checkOracle(mesh, *result, faceMap);
            EXPECT_EQ(result->faces.size(), expectedTriangleCount(mesh, f)) << name;
            EXPECT_EQ(triangulator.getTessellationErrorCount(), 0u) << name;
            std::set<std::uint32_t> used;
            for (const Polygon& t : result->faces)
                used.insert(t.indices.begin(), t.indices.end());
            EXPECT_EQ(used.size(), mesh.vertices.size()) << name << ": corners left out";
            expectTiling(mesh, *result);
            if (!tilted) {
                double sum = 0;
                for (const Polygon& t : result->faces) {
                    const Vector3f& a = result->vertices[t.indices[0]];
                    const Vector3f& b = result->vertices[t.indices[1]];
                    const Vector3f& c = result->vertices[t.indices[2]];
                    sum +=
                        0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
                }
                const double area = exactArea(mesh);
                EXPECT_NEAR(sum, area, 1e-6 * area);
                EXPECT_EQ(nonDelaunayEdges(*result), 0u);
            }
        }
    }
}

TEST(TriangulatorLargeFaceTest, SmallOrNarrowFacesKeepTheTessellator) {
    // A 999-corner star and a 1,500-corner convex face (two edges on any sweep line) stay with
    // the tessellator, whose fans and strips are not Delaunay here.
    std::mt19937 rng(8);
    Ring ellipse;
    for (std::size_t i = 0; i < 1500; ++i) {
        const double a = 2 * std::numbers::pi * double(i) / 1500.0;
        ellipse.push_back({300 * std::cos(a), 40 * std::sin(a)});
    }
    for (const Ring& ring : {star(999, rng), ellipse}) {
        MeshBuilder builder;
        builder.addFace(ring);
        const Mesh mesh = builder.build();
        util::Triangulator triangulator;
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        checkOracle(mesh, *result, faceMap);
        expectTiling(mesh, *result);
        EXPECT_GT(nonDelaunayEdges(*result), 0u) << ring.size() << " corners";
    }
}

TEST(TriangulatorLargeFaceTest, RingsTheOtherMethodRefusesStillTriangulate) {
    // Large faces whose rings touch, repeat a corner or cross go to the tessellator as before.
    std::mt19937 rng(5);
    Ring touching = star(1200, rng);
    // A hole with one corner on a corner of the outer ring.
    const Ring touchingHole = {touching[1], {30, -5}, {20, 0}, {30, 5}};
    Ring repeated = star(1200, rng);
    repeated.insert(repeated.begin() + 600, repeated[600]);
    // A star polygon {1201/3}: one ring crossing itself many times.
    Ring crossing;
    for (std::size_t i = 0; i < 1201; ++i) {
        const double a = 2 * std::numbers::pi * double(3 * i) / 1201.0;
        crossing.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    MeshBuilder builder;
    const std::uint32_t t = builder.addFace(touching, {touchingHole});
    const std::uint32_t r = builder.addFace(repeated);
    const std::uint32_t c = builder.addFace(crossing);
    const Mesh mesh = builder.build();
    util::Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    // The touching hole is checked by area only: the tessellator leaves slivers at the touch.
    const auto reports = checkOracle(
        mesh, *result, faceMap,
        {{t, FaceExpectation{true, true}}, {r, FaceExpectation{false, true}}, {c, FaceExpectation{true, true}}});
    for (std::uint32_t f : {t, r, c})
        EXPECT_GT(reports.at(f).triangles, 0u) << "face " << f;
}
