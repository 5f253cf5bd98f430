// The setback geometry against exact set operations and CGAL's straight-skeleton offset, on seeded
// convex, L, U and T faces and orthogonal city blocks: bands and remainder tile the face, a single
// band on a convex face is the face within d of its edge, and every edge at d below the first
// skeleton event leaves the skeleton offset.

#include "operations/PolygonSet.h"
#include "operations/setback/SetbackFace.h"

#include "SetbackTestSupport.h"

#include "cgaltest/ExactPolygonSet.h"
#include "cgaltest/SkeletonOffset.h"
#include "gnrtest/SetbackShapes.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using core::ops::SetbackFace;
using core::ops::SetbackParameters;
using namespace setbacktest;

struct Corpus {
    std::vector<Loop> convex;
    std::vector<Loop> all;
};

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus out;
        gnrtest::SeededDraws draws(20261219);
        for (int i = 0; i < 25; ++i)
            out.convex.push_back(gnrtest::convexLot(draws));
        out.all = out.convex;
        for (int i = 0; i < 10; ++i) {
            out.all.push_back(gnrtest::letterLot(draws, 0));
            out.all.push_back(gnrtest::letterLot(draws, 1));
            out.all.push_back(gnrtest::letterLot(draws, 2));
        }
        for (int i = 0; i < 20; ++i)
            out.all.push_back(gnrtest::cityBlockLot(draws, 3 + i % 6));
        return out;
    }();
    return c;
}

// Every edge its own group with the given distances: the group meshes and the remainder.
std::vector<std::unique_ptr<util::Mesh>> results(const Loop& outline, const std::vector<double>& distances) {
    const auto mesh = flatFace(outline);
    util::Triangulator triangulator;
    SetbackFace face(*mesh, util::Mesh::HoleMap(mesh->holes), 0, 0, outline.size(), triangulator);
    for (std::uint32_t e = 0; e < outline.size(); ++e)
        face.selectorEdges(e) = {e};
    SetbackParameters p;
    p.distances = distances;
    face.resetDistances(p, 0.0);
    face.buildBands(false);
    std::vector<std::unique_ptr<util::Mesh>> out;
    auto remainder = face.buildRemainderMesh();
    for (std::uint32_t e = 0; e < outline.size(); ++e)
        if (auto band = face.buildSelectorMesh(static_cast<std::int32_t>(e), remainder.get()))
            out.push_back(std::move(band));
    if (remainder)
        out.push_back(std::move(remainder));
    return out;
}

TEST(SetbackOracleTest, BandsAndRemainderTileTheFace) {
    gnrtest::SeededDraws draws(7);
    for (std::size_t i = 0; i < corpus().all.size(); ++i) {
        const Loop& outline = corpus().all[i];
        std::vector<double> distances;
        for (std::size_t e = 0; e < outline.size(); ++e)
            distances.push_back(draws.pick(4) == 0 ? 0.0 : draws.uniform(0.3, 2.5));
        const auto pieces = results(outline, distances);
        const double tolerance = perimeter(outline) * 1e-3;
        const cgaltest::ExactPolygonSet face = exactOfLoop(outline);
        cgaltest::ExactPolygonSet united;
        std::vector<cgaltest::ExactPolygonSet> exact;
        for (const auto& p : pieces) {
            exact.push_back(exactOfMesh(*p));
            united.join(exact.back());
        }
        EXPECT_LT(differenceArea(united, face), tolerance) << "face " << i;
        for (std::size_t a = 0; a < exact.size(); ++a)
            for (std::size_t b = a + 1; b < exact.size(); ++b)
                EXPECT_LT(overlapArea(exact[a], exact[b]), tolerance) << "face " << i << " pieces " << a << ", " << b;
    }
}

// On a convex face without corners above 165 degrees, one edge's band is the face within d of the
// edge's line.
TEST(SetbackOracleTest, ConvexBandIsTheStripAlongItsEdge) {
    gnrtest::SeededDraws draws(11);
    std::size_t checked = 0;
    for (const Loop& outline : corpus().convex) {
        if (gnrtest::largestCornerDegrees(outline) > 165.0)
            continue;
        const std::size_t n = outline.size();
        const std::uint32_t e = static_cast<std::uint32_t>(draws.pick(static_cast<int>(n)));
        const double d = draws.uniform(0.3, 3.0);
        std::vector<double> distances(n, 0.0);
        distances[e] = d;
        const auto pieces = results(outline, distances);
        ASSERT_GE(pieces.size(), 1u);
        const auto& a = outline[e];
        const auto& b = outline[(e + 1) % n];
        const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
        const double dx = (b[0] - a[0]) / len, dy = (b[1] - a[1]) / len;
        const double far = 1000.0;
        const Loop strip{{a[0] - far * dx, a[1] - far * dy},
                         {b[0] + far * dx, b[1] + far * dy},
                         {b[0] + far * dx - d * dy, b[1] + far * dy + d * dx},
                         {a[0] - far * dx - d * dy, a[1] - far * dy + d * dx}};
        cgaltest::ExactPolygonSet expected = exactOfLoop(outline);
        expected.intersection(exactOfLoop(strip));
        EXPECT_LT(differenceArea(exactOfMesh(*pieces.front()), expected), perimeter(outline) * 1e-3)
            << "edge " << e << " d " << d;
        ++checked;
    }
    EXPECT_GT(checked, 10u);
}

// With every edge at d, before any edge of the skeleton offset vanishes, the remainder is CGAL's
// interior offset.
TEST(SetbackOracleTest, RemainderIsTheSkeletonOffset) {
    std::size_t checked = 0;
    for (std::size_t i = 0; i < corpus().all.size(); ++i) {
        const Loop& outline = corpus().all[i];
        for (const double d : {0.25, 0.6}) {
            const std::vector<cgaltest::Ring> offset = cgaltest::interiorSkeletonOffset(outline, d);
            // Below the first event the offset keeps one ring of every edge.
            if (offset.size() != 1 || offset[0].size() != outline.size())
                continue;
            const auto mesh = flatFace(outline);
            util::Triangulator triangulator;
            SetbackFace face(*mesh, util::Mesh::HoleMap(mesh->holes), 0, 0, 1, triangulator);
            for (std::uint32_t e = 0; e < outline.size(); ++e)
                face.selectorEdges(0).push_back(e);
            SetbackParameters p;
            p.defaultDistance = d;
            face.resetDistances(p, 0.0);
            face.buildBands(false);
            const auto remainder = face.buildRemainderMesh();
            ASSERT_TRUE(remainder) << "face " << i << " d " << d;
            EXPECT_LT(differenceArea(exactOfMesh(*remainder), exactOfLoop(offset[0])), perimeter(outline) * 1e-3)
                << "face " << i << " d " << d;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40u);
}

} // namespace
