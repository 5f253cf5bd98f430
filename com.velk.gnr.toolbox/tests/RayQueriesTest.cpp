/*
 * Checks the ray queries of the picker and the intersector, first against a CGAL oracle on random
 * scenes, then against answers worked out by hand. Each random scene feeds the same meshes,
 * transforms and relocations to both objects, while the test keeps its own world-space triangles
 * for the oracle. The picker is asked about one entry at a time and the intersector about the
 * whole handle, so their expected hits come from different triangle lists. Rays that single
 * precision could decide either way are dropped before any comparison.
 */
#include "ToolboxTestSupport.h"

#include "cgaltest/RayOracles.h"

#include "toolbox/Toolbox.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace toolboxtest;

// The distance both queries write when the ray misses.
constexpr float HUGE_F = std::numeric_limits<float>::max();

Point sub(const Point& a, const Point& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const Point& a) {
    return std::sqrt(dot(a, a));
}

// Whether the ray is too close to call against the triangle for single precision: it meets the
// triangle's plane within 1e-4 of an edge (in barycentric terms) or near its origin, or runs
// nearly along the plane.
bool closeCall(const std::array<Point, 3>& t, const Point& o, const Point& d) {
    const Point e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]);
    const Point p = cross(d, e2);
    const double det = dot(p, e1);
    // Dividing det by this product would give a measure free of lengths, small both for a ray
    // nearly in the plane and for a sliver triangle. The absolute limit below also catches tiny
    // triangles, and returning early keeps a zero det out of the divisions.
    const double scale = length(d) * length(e1) * length(e2);
    if (std::fabs(det) < 1e-2 * scale || std::fabs(det) < 1e-4)
        return true;
    const Point s = sub(o, t[0]);
    const double u = dot(s, p) / det;
    const Point q = cross(s, e1);
    const double v = dot(d, q) / det;
    const double tt = dot(e2, q) / det;
    const double w = 1 - u - v;
    // Absolute values drop rays just outside an edge as well as just inside: u = 0.00005 and u =
    // -0.00005 are both too close. Rays near an edge's extended line go too, which costs only a
    // few comparisons.
    const double nearEdge = std::min({std::fabs(u), std::fabs(v), std::fabs(w)});
    return nearEdge < 1e-4 || std::fabs(tt) < 1e-4;
}

// The defaults describe a miss.
struct Expected {
    bool hit = false;
    double t = 0;
    Point normal{};
};

// Finds the first hit by brute construction of a new soup from the given triangles. The normal
// follows the winding, cross(t1 - t0, t2 - t0), and is not turned towards the ray.
Expected oracle(const std::vector<std::array<Point, 3>>& triangles, const Point& o, const Point& d) {
    std::vector<Point> points;
    std::vector<std::uint32_t> indices;
    for (const auto& t : triangles)
        for (const Point& p : t) {
            // Taken before the push, so it is the index of the point about to be added. No points
            // are shared, which keeps the soup's triangle numbers equal to positions in the input
            // list.
            indices.push_back(std::uint32_t(points.size()));
            points.push_back(p);
        }
    const cgaltest::TriangleSoupRays rays(points, indices);
    const auto hit = rays.firstHit(o, d);
    if (!hit)
        return {};
    const auto& t = triangles[hit->triangle];
    const Point n = cross(sub(t[1], t[0]), sub(t[2], t[0]));
    // Not zero for the rays tested: a triangle without area has det = 0 in closeCall, so its rays
    // are skipped before they get here.
    const double len = length(n);
    return {true, hit->t, {n[0] / len, n[1] / len, n[2] / len}};
}

std::vector<float> floats(const Point& p) {
    return {float(p[0]), float(p[1]), float(p[2])};
}

} // namespace

// Seeded random scenes of soups and grids under random transforms, moved by relocations: the
// picker's distance per entry and the intersector's distance per handle agree with CGAL's first
// intersection on hit or miss, t (within 1e-5 relative) and the hit triangle's normal. Origins lie
// among the triangles too, so hits behind the origin are met and must be passed over.
TEST(ToolboxRays, DistancesAgreeWithTheFirstIntersectionOfAnAabbTree) {
    // The seed is fixed and all draws come from this one generator, so adding or reordering a draw
    // changes every scene after it.
    std::mt19937 rng(1402);
    util::Triangulator own;
    std::size_t compared = 0, hits = 0;
    for (int scene = 0; scene < 6; ++scene) {
        std::unique_ptr<Picker> picker(Picker::createPicker());
        std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
        util::Triangulator triangulator;
        // Entry ids in the picker are mesh positions, while the intersector holds all the meshes
        // under one handle.
        const std::uint64_t p = picker->createHandle();
        const std::uint64_t h = intersector->createHandle();
        std::vector<std::unique_ptr<util::Mesh>> meshes;
        meshes.push_back(randomSoup(rng, 30, 2.5f));
        meshes.push_back(randomSoup(rng, 4, 2.0f)); // below 16 vertices: moved into place
        meshes.push_back(gridMesh(3));              // exactly 16: kept with its transform
        meshes.push_back(randomSoup(rng, 12, 1.5f, {1, 1, 1}));
        std::vector<Floats16> transforms;
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            transforms.push_back(randomTransform(rng, 3));
            picker->addEntry(p, std::uint32_t(i), {meshes[i].get()}, transforms[i].data());
            intersector->addEntry(h, *meshes[i], transforms[i].data(), triangulator);
        }
        // Relocations apply after each transform.
        std::uniform_real_distribution<float> move(-2, 2);
        // Two moves in a row show that relocations add up rather than replace each other: x by 1
        // and then by 0.5 must end at 1.5. The queries follow without a processQueue call.
        for (int r = 0; r < 2; ++r) {
            const float dx = move(rng), dy = move(rng), dz = move(rng);
            picker->relocateEntry(p, dx, dy, dz);
            intersector->relocateHandle(h, dx, dy, dz);
            for (Floats16& t : transforms)
                t = multiply(translation(dx, dy, dz), t);
        }

        std::vector<std::vector<std::array<Point, 3>>> world;
        std::vector<std::array<Point, 3>> all;
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            std::vector<float> v;
            for (const auto& q : meshes[i]->vertices)
                v.insert(v.end(), {q.x, q.y, q.z});
            // By now the transforms include both relocations, so these triangles are where the
            // toolbox should see its own.
            world.push_back(worldTriangles(*own.triangulateFace(*meshes[i], std::move(v), 0), transforms[i]));
            all.insert(all.end(), world.back().begin(), world.back().end());
        }

        std::uniform_real_distribution<double> spread(-7, 7), target(-4, 4), scale(0.3, 3);
        for (int ray = 0; ray < 300; ++ray) {
            // Braced lists are evaluated from left to right, which keeps the order of the draws
            // fixed.
            const Point o{spread(rng), spread(rng), spread(rng)};
            const Point aim{target(rng), target(rng), target(rng)};
            const double s = scale(rng);
            // The direction is deliberately not of unit length, since t counts in multiples of d:
            // with s = 2 the aim point is reached at t = 0.5.
            const Point d{(aim[0] - o[0]) * s, (aim[1] - o[1]) * s, (aim[2] - o[2]) * s};
            const std::vector<float> of = floats(o), df = floats(d);
            // The oracle sees the float inputs the toolbox gets.
            const Point od{of[0], of[1], of[2]}, dd{df[0], df[1], df[2]};
            // Tested against the triangles of all meshes, so one decision serves the per-entry
            // checks and the whole-handle check.
            if (std::any_of(all.begin(), all.end(), [&](const auto& t) { return closeCall(t, od, dd); }))
                continue;
            // A failed ASSERT leaves only this lambda, not the test, so the remaining entries and
            // rays still run.
            const auto check = [&](bool hit, float distance, const float* normal, const Expected& e, const char* what) {
                ASSERT_EQ(hit, e.hit) << what << " ray " << ray << " scene " << scene;
                if (!hit)
                    return;
                EXPECT_NEAR(distance, e.t, 1e-5 * e.t) << what;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(normal[k], e.normal[k], 1e-4) << what;
            };
            for (std::size_t i = 0; i < meshes.size(); ++i) {
                // The value -1 is neither a miss distance nor a miss normal, so it reveals whether
                // the query wrote its outputs.
                float distance = -1, normal[3] = {-1, -1, -1};
                const bool hit =
                    picker->getDistanceToShape(p, std::int32_t(i), of.data(), df.data(), &distance, normal);
                const Expected e = oracle(world[i], od, dd);
                check(hit, distance, normal, e, "picker");
                if (!hit) {
                    // On a miss the picker writes both outputs, the normal as zeros; the
                    // intersector further down leaves the normal alone.
                    EXPECT_EQ(distance, HUGE_F);
                    EXPECT_EQ(normal[0], 0.0f);
                }
            }
            float distance = -1, normal[3] = {-1, -1, -1};
            const bool hit = intersector->getDistanceToHandle(h, of.data(), df.data(), &distance, normal);
            const Expected e = oracle(all, od, dd);
            check(hit, distance, normal, e, "intersector");
            if (!hit) {
                EXPECT_EQ(distance, HUGE_F);
                EXPECT_EQ(normal[0], -1.0f) << "the normal is written on a hit only";
            }
            ++compared;
            hits += e.hit;
        }
    }
    // Guards against an empty success: of at most 1800 rays more than 500 must survive the filter,
    // with over a quarter hitting and roughly a tenth or more missing.
    EXPECT_GT(compared, 500u);
    EXPECT_GT(hits, compared / 4);
    EXPECT_LT(hits, compared - compared / 10);
}

// Pinned ray answers of both objects, on two parallel triangles in the planes z = 2 and z = 5
// (the farther first in index order, normals (0, 0, -1) and (0, 0, 1) times their size).
TEST(ToolboxRays, NearestNonNegativeHitWithTheNormalOfItsTriangle) {
    // Opposite windings let the sign of nz tell which triangle was hit. The far one, {0, 2, 1},
    // has edges (0, 20, 0) and (20, 0, 0) and so points to -z; the near one points to +z.
    const auto pair = gnrtest::meshOf({{-10, -10, 5}, {10, -10, 5}, {-10, 10, 5}, {-1, -1, 2}, {1, -1, 2}, {-1, 1, 2}},
                                      {{0, 2, 1}, {3, 4, 5}});
    std::unique_ptr<Picker> picker(Picker::createPicker());
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    util::Triangulator triangulator;
    const std::uint64_t p = picker->createHandle();
    const std::uint64_t h = intersector->createHandle();
    picker->addEntry(p, 1, {pair.get()}, identity().data());
    intersector->addEntry(h, *pair, identity().data(), triangulator);

    struct Case {
        const char* what;
        Point o, d;
        bool hit;
        float t;
        float nz;
    };
    // Edges belong to the triangle: the ray at x = -1 meets the small one exactly on its border
    // and still hits. A ray lying in the plane z = 2 counts as a miss.
    const Case cases[] = {
        {"nearer triangle first, its unit normal", {0, 0, 0}, {0, 0, 1}, true, 2, 1},
        {"a direction of length 2 halves t", {0, 0, 0}, {0, 0, 2}, true, 1, 1},
        {"hits behind the origin are passed over", {0, 0, 3}, {0, 0, 1}, true, 2, -1},
        {"only hits behind the origin", {0, 0, 6}, {0, 0, 1}, false, 0, 0},
        {"through an edge (u = 0)", {-1, 0, 0}, {0, 0, 1}, true, 2, 1},
        {"beside the small one, onto the large one", {4, -6, 0}, {0, 0, 1}, true, 5, -1},
        {"along the planes", {-20, 0, 2}, {1, 0, 0}, false, 0, 0},
        {"missing both", {30, 0, 0}, {0, 0, 1}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<float> o = floats(c.o), d = floats(c.d);
        float distance = -1, normal[3] = {-1, -1, -1};
        EXPECT_EQ(picker->getDistanceToShape(p, 1, o.data(), d.data(), &distance, normal), c.hit) << c.what;
        // Exact equality is possible because the coordinates are small whole numbers.
        EXPECT_EQ(distance, c.hit ? c.t : HUGE_F) << c.what;
        EXPECT_EQ(normal[2], c.nz) << c.what;
        EXPECT_EQ(normal[0], 0.0f) << c.what;
        float idistance = -1, inormal[3] = {-1, -1, -1};
        EXPECT_EQ(intersector->getDistanceToHandle(h, o.data(), d.data(), &idistance, inormal), c.hit) << c.what;
        EXPECT_EQ(idistance, c.hit ? c.t : HUGE_F) << c.what;
        // On a miss the preset -1 must survive, whereas the picker's nz is expected to be 0.
        EXPECT_EQ(inormal[2], c.hit ? c.nz : -1.0f) << c.what;
    }
    // No normal wanted, and an id the handle does not hold (nothing written).
    const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    float distance = -1;
    EXPECT_TRUE(picker->getDistanceToShape(p, 1, o, d, &distance, nullptr));
    EXPECT_EQ(distance, 2.0f);
    // Reset, because the call above wrote 2 and the next one must be seen to write nothing. An
    // unknown id thus differs from a miss on a held id, which sets the distance to the largest
    // float.
    distance = -1;
    float normal[3] = {-1, -1, -1};
    EXPECT_FALSE(picker->getDistanceToShape(p, 2, o, d, &distance, normal));
    EXPECT_EQ(distance, -1.0f);
    EXPECT_EQ(normal[0], -1.0f);
}
