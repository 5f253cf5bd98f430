// The box distance, the triangle test and the inter-occluder's mesh queries against CGAL's exact
// answers on random input.
#include "OcclusionTestSupport.h"

#include "occlusion/InterOccluder.h"
#include "occlusion/OccluderGeometry.h"

#include "cgaltest/OcclusionOracles.h"
#include "util/OBB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using cgaltest::OracleMesh;
using cgaltest::OraclePoint;

// A random rotation (unit quaternion from four normal draws) as three column vectors.
std::array<std::array<double, 3>, 3> randomRotation(std::mt19937& random) {
    // Four independent normal draws have no preferred direction, so the normalised quaternion
    // gives evenly spread rotations.
    std::normal_distribution<double> n;
    double q[4] = {n(random), n(random), n(random), n(random)};
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c /= l;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // Each inner array is the image of one axis. With w = z = 0.7071 and x = y = 0, the first is
    // (0, 1, 0): a quarter turn about z takes x to y.
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}}};
}

TEST(OcclusionOracle, BoxDistanceAgreesWithCGALsPolytopeDistance) {
    std::mt19937 random(104);
    std::uniform_real_distribution<double> u(0, 1);
    const auto extent = [&] {
        const double r = u(random);
        // One draw picks the kind: a tenth of the extents are 0, a tenth 0.001, and the rest lie
        // between 0.1 and 3.1. Flat and thin boxes are where a distance routine has nearly
        // dependent axes.
        return r < 0.1 ? 0.0 : r < 0.2 ? 0.001 : 0.1 + 3 * u(random); // flat, thin, solid
    };
    const auto box = [&] {
        const auto r = randomRotation(random);
        std::array<double, 16> m{};
        const double s[3] = {extent(), extent(), extent()};
        // The matrix is column-major and takes the unit cube onto the box: columns 0 to 2 are the
        // rotated edges with their lengths, and elements 12 to 14 hold the corner at the cube's
        // origin.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[4 * c + k] = r[c][k] * s[c];
        for (int k = 0; k < 3; ++k)
            m[12 + k] = 8 * u(random) - 4;
        m[15] = 1;
        return m;
    };
    const auto corners = [](const std::array<double, 16>& m) {
        std::vector<OraclePoint> out;
        for (int i = 0; i < 8; ++i) {
            // The three bits of i pick the corner. For i = 5, a = 1, b = 0 and c = 1, which gives
            // the origin corner plus edges 0 and 2. The oracle thus gets its points straight from
            // the matrix, without going through OBB.
            const double a = i & 1, b = (i >> 1) & 1, c = (i >> 2) & 1;
            out.push_back({a * m[0] + b * m[4] + c * m[8] + m[12], a * m[1] + b * m[5] + c * m[9] + m[13],
                           a * m[2] + b * m[6] + c * m[10] + m[14]});
        }
        return out;
    };
    double worst = 0;
    for (int i = 0; i < 1500; ++i) {
        const auto a = box();
        const auto b = box();
        const double d = util::obbDistance(util::OBB<double>(a), util::OBB<double>(b));
        const double exact = cgaltest::polytopeDistance(corners(a), corners(b));
        // A distance can't be negative, so -1 is no answer to compare; the test stops at the first
        // such pair.
        ASSERT_NE(d, -1.0) << i;
        EXPECT_NEAR(d, exact, 1e-4) << i;
        worst = std::max(worst, std::fabs(d - exact));
    }
    RecordProperty("worstError", std::to_string(worst));
}

TEST(OcclusionOracle, TriangleTestAgreesWithCGALOnClearPairs) {
    std::mt19937 random(105);
    std::uniform_real_distribution<float> u(-1, 1);
    const auto triangle = [&] {
        core::OccluderTriangle t;
        for (auto& p : t)
            p = {u(random), u(random), u(random) * 0.3f};
        return t;
    };
    const auto oracle = [](const core::OccluderTriangle& a, const core::OccluderTriangle& b, double dx, double dy,
                           double dz) {
        std::array<OraclePoint, 3> ea, eb;
        for (int k = 0; k < 3; ++k) {
            // The float corners widen to double exactly, and the shift is added in double, so a
            // step of 0.001 is not lost to float rounding.
            ea[k] = {a[k][0], a[k][1], a[k][2]};
            eb[k] = {b[k][0] + dx, b[k][1] + dy, b[k][2] + dz};
        }
        return cgaltest::trianglesIntersect(ea, eb);
    };
    std::size_t kept[2] = {};
    for (int i = 0; i < 4000; ++i) {
        const core::OccluderTriangle a = triangle();
        const core::OccluderTriangle b = triangle();
        const bool exact = oracle(a, b, 0, 0, 0);
        bool clear = true;
        constexpr double M = 1e-3;
        const double shifts[6][3] = {{M, 0, 0}, {-M, 0, 0}, {0, M, 0}, {0, -M, 0}, {0, 0, M}, {0, 0, -M}};
        // A pair counts only if moving b by 0.001 either way along each axis leaves the exact
        // answer as it was. Triangles that barely touch or barely miss would otherwise be decided
        // by rounding. After the first change the remaining oracle calls are skipped.
        for (const auto& s : shifts)
            clear = clear && oracle(a, b, s[0], s[1], s[2]) == exact;
        if (!clear)
            continue;
        // The bool is the index: kept[0] counts separate pairs, kept[1] crossing ones. Both need a
        // minimum at the end, or the filter could drop nearly everything and the test would still
        // pass.
        ++kept[exact];
        EXPECT_EQ(core::trianglesIntersect(a, b), exact) << i;
    }
    EXPECT_GT(kept[0], 500u);
    EXPECT_GT(kept[1], 500u);
}

// A closed random mesh under a rigid transform: a box or the hull of 20 points.
OracleMesh randomMesh(std::mt19937& random, double scale) {
    std::uniform_real_distribution<double> u(-1, 1);
    OracleMesh m;
    if (random() % 2 == 0) {
        // Each side lies 0.2 to 1.2 times scale from the origin, so the box has a positive size
        // and contains the origin before it is moved.
        const auto mesh = occltest::triangles(
            *occltest::boxMesh({-scale * (0.2 + std::fabs(u(random))), -scale * (0.2 + std::fabs(u(random))),
                                -scale * (0.2 + std::fabs(u(random))), scale * (0.2 + std::fabs(u(random))),
                                scale * (0.2 + std::fabs(u(random))), scale * (0.2 + std::fabs(u(random)))}));
        for (std::size_t i = 0; i < mesh->getVertexCount(); ++i)
            m.points.push_back({mesh->vertices[3 * i], mesh->vertices[3 * i + 1], mesh->vertices[3 * i + 2]});
        m.triangles = mesh->indices;
    } else {
        std::vector<OraclePoint> points;
        for (int i = 0; i < 20; ++i)
            points.push_back({scale * u(random), scale * u(random), scale * u(random)});
        m = cgaltest::convexHull(points);
    }
    const auto r = randomRotation(random);
    const OraclePoint t = {u(random), u(random), u(random)};
    for (OraclePoint& p : m.points) {
        // The copy is needed because p is overwritten one coordinate at a time while each new
        // coordinate depends on all three old ones.
        const OraclePoint q = p;
        for (int k = 0; k < 3; ++k)
            p[k] = float(r[0][k] * q[0] + r[1][k] * q[1] + r[2][k] * q[2] + t[k]);
    }
    return m;
}

OraclePoint centroid(const OracleMesh& m) {
    // This is the mean of the vertices, not the centre of volume. For the convex meshes made here
    // it still lies inside, which is enough for scaling and for placing queries.
    OraclePoint c{0, 0, 0};
    for (const OraclePoint& p : m.points)
        for (int k = 0; k < 3; ++k)
            c[k] += p[k] / double(m.points.size());
    return c;
}

OracleMesh scaledAboutCentroid(const OracleMesh& m, double s) {
    const OraclePoint c = centroid(m);
    OracleMesh out = m;
    for (OraclePoint& p : out.points)
        for (int k = 0; k < 3; ++k)
            p[k] = c[k] + s * (p[k] - c[k]);
    return out;
}

std::unique_ptr<util::Mesh> utilMesh(const OracleMesh& m) {
    std::vector<util::Vector3f> v;
    for (const OraclePoint& p : m.points)
        v.push_back({float(p[0]), float(p[1]), float(p[2])});
    std::vector<util::Mesh::Polygon> faces;
    for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3)
        faces.emplace_back(std::vector<std::uint32_t>{m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]});
    return std::make_unique<util::Mesh>("oracle", v, faces);
}

TEST(OcclusionOracle, MeshQueriesAgreeWithCGALOnClearCases) {
    std::mt19937 random(106);
    std::size_t kept[2][2] = {};
    for (int i = 0; i < 600; ++i) {
        const OracleMesh entry = randomMesh(random, 1.0);
        // About two thirds of the queries are small, since a query as large as the entry seldom
        // fits inside it.
        OracleMesh query = randomMesh(random, random() % 3 != 0 ? 0.15 : 1.0);
        if (i % 2 == 0) {
            // Half the queries near the entry's centre, so that many lie inside it.
            const OraclePoint ce = centroid(entry);
            const OraclePoint cq = centroid(query);
            std::uniform_real_distribution<double> near(-0.2, 0.2);
            const OraclePoint shift = {ce[0] - cq[0] + near(random), ce[1] - cq[1] + near(random),
                                       ce[2] - cq[2] + near(random)};
            for (OraclePoint& p : query.points)
                for (int k = 0; k < 3; ++k)
                    p[k] = float(p[k] + shift[k]);
        }
        const auto entryMesh = utilMesh(entry);
        const auto queryMesh = occltest::triangles(*utilMesh(query));
        ASSERT_TRUE(entryMesh->isClosedSurface()) << i;

        // A new occluder for each round holds just this one entry, so the answer can be compared
        // with the oracle's answer for one pair.
        core::InterOccluder occluder;
        const std::uint64_t h =
            occluder.addShapeTree({{entryMesh.get()}}, {util::Matrixf::identity()}, {util::Matrixf::identity()}, {0.0},
                                  {std::make_shared<const std::wstring>()}, {1e5, 0, 0}, "oracle");
        ASSERT_NE(h, 0u);

        const bool overlaps = cgaltest::meshesOverlap(query, entry);
        // As with the triangles, borderline cases are left out: the answer must hold for the query
        // shrunk and grown by one percent. Overlap and containment are filtered separately,
        // because a case can be clear for one and borderline for the other.
        if (cgaltest::meshesOverlap(scaledAboutCentroid(query, 0.99), entry) == overlaps &&
            cgaltest::meshesOverlap(scaledAboutCentroid(query, 1.01), entry) == overlaps) {
            ++kept[0][overlaps];
            EXPECT_EQ(occluder.overlaps(*queryMesh, true, {1e5, 0, 0}, 0.001, 0, L""), overlaps) << i;
        }
        const bool inside = cgaltest::meshInside(query, entry);
        if (cgaltest::meshInside(scaledAboutCentroid(query, 0.99), entry) == inside &&
            cgaltest::meshInside(scaledAboutCentroid(query, 1.01), entry) == inside) {
            ++kept[1][inside];
            EXPECT_EQ(occluder.inside(*queryMesh, {1e5, 0, 0}, 0.001, 0, L""), inside) << i;
        }
    }
    // The first index is the question, overlap or containment, and the second the expected answer,
    // so each question must have been tried with both outcomes.
    EXPECT_GT(kept[0][0], 20u);
    EXPECT_GT(kept[0][1], 20u);
    EXPECT_GT(kept[1][0], 20u);
    EXPECT_GT(kept[1][1], 20u);
}

} // namespace
