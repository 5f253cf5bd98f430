/*
 * Builds roofs over small footprints whose volume, area and height can be worked out by hand, and
 * compares the meshes with those figures. A test turns its rings into a mesh with ringsMesh and
 * passes it to the roof helper, which calls createRoofMesh at base height 0; measure and maxZ then
 * reduce the result to numbers. Further tests pin down which inputs return null, which one throws,
 * and that concurrent calls give the same vertices as a single thread. The tests share only
 * constant data.
 */
#include "util/cgal/Roof.h"
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <thread>

namespace {

using namespace cgaltest;

std::unique_ptr<util::Mesh> roof(const util::Mesh& m, cgal::RoofTypeCode type, double value, bool byHeight = false,
                                 double ox = 0, double oy = 0, std::vector<std::uint64_t>* gables = nullptr) {
    // The list starts with a stale 99, so a test expecting no gables also shows that old entries
    // are cleared.
    std::vector<std::uint64_t> g{99};
    auto r = cgal::createRoofMesh(m, util::Mesh::HoleMap(m.holes), 0, type, value, byHeight, ox, oy, g);
    if (gables)
        *gables = g;
    return r;
}

// Volume under the faces (fan triangles: projected area times mean height) and projected area.
void measure(const util::Mesh& m, double& volume, double& area) {
    volume = 0;
    area = 0;
    for (const auto& f : m.faces) {
        // Triangle areas are signed, so on a concave face the parts outside it cancel out, and a
        // clockwise face would count as negative. Faces with fewer than three corners add nothing.
        for (std::size_t k = 1; k + 1 < f.indices.size(); ++k) {
            const auto& a = m.vertices[f.indices[0]];
            const auto& b = m.vertices[f.indices[k]];
            const auto& c = m.vertices[f.indices[k + 1]];
            const double s = ((b.x - a.x) * double(c.y - a.y) - (c.x - a.x) * double(b.y - a.y)) / 2;
            area += s;
            volume += s * (double(a.z) + b.z + c.z) / 3;
        }
    }
}

double maxZ(const util::Mesh& m) {
    // A mesh without vertices yields -1e30, which fails the height checks here.
    double z = -1e30;
    for (const auto& v : m.vertices)
        z = std::max(z, double(v.z));
    return z;
}

const Ring kRect{{0, 0}, {10, 0}, {10, 4}, {0, 4}};

TEST(Roof, HipRectangle) {
    const auto r = roof(ringsMesh(kRect), 0, 45);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->faces.size(), 4u);
    double volume, area;
    measure(*r, volume, area);
    // With tan 45 = 1, a = 10 and b = 4 this is 16 * 26 / 12, about 34.67.
    EXPECT_NEAR(volume, 4.0 * 4 * (3 * 10 - 4) / 12, 1e-3); // tan·b²(3a − b)/12
    EXPECT_NEAR(area, 40.0, 1e-4);
    EXPECT_NEAR(maxZ(*r), 2.0, 1e-5);
    int contourAtBase = 0;
    // The exact comparison holds only if eave corners stay at the base height without rounding. A
    // count of 4 also means neighbouring faces share these vertices.
    for (const auto& v : r->vertices)
        contourAtBase += v.z == 0.0f;
    EXPECT_EQ(contourAtBase, 4);
}

TEST(Roof, GableRectangle) {
    std::vector<std::uint64_t> gables;
    const auto r = roof(ringsMesh(kRect), 2, 45, false, 0, 0, &gables);
    ASSERT_TRUE(r);
    ASSERT_EQ(gables.size(), 2u);
    double volume, area;
    measure(*r, volume, area);
    EXPECT_NEAR(volume, 10.0 * 16 / 4, 1e-3); // tan·a·b²/4
    // Vertical walls project to zero area, so the two slopes alone must cover the 10 by 4
    // footprint.
    EXPECT_NEAR(area, 40.0, 1e-4);
    for (std::uint64_t g : gables) {
        const auto& f = r->faces[g];
        ASSERT_EQ(f.indices.size(), 3u);
        EXPECT_NEAR(f.normal.z, 0.0f, 1e-5); // vertical wall
        EXPECT_NEAR(maxZ(*r), 2.0, 1e-5);
    }
}

TEST(Roof, GableIndicesFollowWallsRemovedAsStraight) {
    // At slope 0 each wall's apex lies on its base edge: the straight-corner removal empties and
    // removes both walls, and the gable indices must not point past the faces left.
    std::vector<std::uint64_t> gables;
    const auto flat = roof(ringsMesh(kRect), 2, 0, false, 0, 0, &gables);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->faces.size(), 2u);
    EXPECT_TRUE(gables.empty());
    // With slope every index still names a vertical wall.
    for (double angle : {10.0, 45.0, 80.0}) {
        const auto r = roof(ringsMesh(kRect), 2, angle, false, 0, 0, &gables);
        ASSERT_TRUE(r);
        ASSERT_EQ(gables.size(), 2u);
        for (std::uint64_t g : gables) {
            // Must stop the test here, since the next lines index faces with g.
            ASSERT_LT(g, r->faces.size());
            EXPECT_EQ(r->faces[g].indices.size(), 3u);
            EXPECT_NEAR(r->faces[g].normal.z, 0.0f, 1e-5);
        }
    }
}

TEST(Roof, SquareHipIsPyramidAndGableGetsRidge) {
    const auto hip = roof(ringsMesh(square(0, 0, 10)), 0, 45);
    ASSERT_TRUE(hip);
    EXPECT_EQ(hip->faces.size(), 4u);
    EXPECT_NEAR(maxZ(*hip), 5.0, 1e-5);
    std::vector<std::uint64_t> gables;
    const auto gable = roof(ringsMesh(square(0, 0, 10)), 2, 45, false, 0, 0, &gables);
    ASSERT_TRUE(gable);
    EXPECT_EQ(gables.size(), 2u);
}

TEST(Roof, ByHeightReachesValue) {
    // With byHeight set, 3 is the ridge height; read as degrees it would give only 2 * tan 3,
    // about 0.1.
    const auto r = roof(ringsMesh(kRect), 0, 3, true);
    ASSERT_TRUE(r);
    EXPECT_NEAR(maxZ(*r), 3.0, 1e-5);
}

TEST(Roof, EaveOverhangDropsCorners) {
    const auto r = roof(ringsMesh(kRect), 0, 30, false, 0.5);
    ASSERT_TRUE(r);
    double lowest = 1e30;
    for (const auto& v : r->vertices)
        lowest = std::min(lowest, double(v.z));
    // The overhang is measured along the slope: 0.5 at 30 degrees drops 0.25, whereas 0.5 measured
    // level would drop about 0.29.
    EXPECT_NEAR(lowest, -0.5 * std::sin(M_PI / 6), 1e-4);
}

TEST(Roof, RefusedInputGivesNull) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(roof(ringsMesh({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), 0, 45));
    EXPECT_FALSE(roof(ringsMesh({{0, 0}, {10, 0}}), 0, 45));
    EXPECT_FALSE(roof(ringsMesh({{0, 0}, {10, nan}, {10, 4}, {0, 4}}), 0, 45));
    // A clockwise outer ring is refused, and further down so is a hole that runs the same way as
    // its outer ring.
    EXPECT_FALSE(roof(ringsMesh(reversed(kRect)), 0, 45));
    EXPECT_FALSE(roof(ringsMesh(kRect), 0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(roof(ringsMesh(kRect), 0, 45, false, nan));
    EXPECT_FALSE(roof(ringsMesh(square(0, 0, 10), {square(4, 4, 2)}), 0, 45));
    // This hole spans x from 8 to 12 and so leaves the outer square; the two holes in the last
    // case overlap between 4 and 5.
    EXPECT_FALSE(roof(ringsMesh(square(0, 0, 10), {reversed(square(8, 4, 4))}), 0, 45));
    EXPECT_FALSE(roof(ringsMesh({{0, 0}, {1e-38f, 0}, {1e30f, 1e30f}, {0, 1e30f}}), 0, 45));
    EXPECT_FALSE(roof(ringsMesh(square(0, 0, 10), {reversed(square(2, 2, 3)), reversed(square(4, 4, 3))}), 2, 45));
}

TEST(Roof, UnboundedTimeThrowsInSecondAttempt) {
    const Ring huge{{-FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}, {-FLT_MAX, FLT_MAX}};
    try {
        // Finite but extreme corners end in an exception, not in the null that refused input
        // gives.
        roof(ringsMesh(huge), 0, 45);
        FAIL() << "no exception";
    } catch (const cgal::SkeletonFailedRT& e) {
        EXPECT_STREQ(e.what(), "skeleton computation failed!");
    }
}

TEST(Roof, WithHoleCoversTheBand) {
    const auto r = roof(ringsMesh(square(0, 0, 10), {reversed(square(4, 4, 2))}), 0, 45);
    ASSERT_TRUE(r);
    double volume, area;
    measure(*r, volume, area);
    // The outer square's 100 less the hole's 4.
    EXPECT_NEAR(area, 96.0, 1e-3);
}

TEST(RoofConcurrency, EightThreadsMatchOneThread) {
    auto run = [](std::vector<std::vector<float>>& out) {
        for (int i = 0; i < 100; ++i) {
            const float a = 6.0f + static_cast<float>(i % 5);
            // Widths, roof types and angles cycle with periods 5, 4 and 3, so the first 60 rounds
            // cover every combination.
            const auto r = roof(ringsMesh({{0, 0}, {a, 0}, {a, 3}, {3, 3}, {3, 6}, {0, 6}}), i % 4, 30 + i % 3);
            std::vector<float> flat;
            if (r)
                for (const auto& v : r->vertices)
                    flat.insert(flat.end(), {v.x, v.y, v.z});
            // A null roof is stored as an empty list, which keeps results aligned by round.
            out.push_back(flat);
        }
    };
    std::vector<std::vector<float>> reference;
    run(reference);
    // Sized before the threads start, so each thread's reference to its own slot stays valid and
    // no lock is needed.
    std::vector<std::vector<std::vector<float>>> results(8);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&run, &r] { run(r); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, reference);
}

} // namespace
