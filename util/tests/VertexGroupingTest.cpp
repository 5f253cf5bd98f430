#include "util/VertexMerge.h"
#include "util/base/BatchThreads.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <future>
#include <limits>
#include <random>
#include <thread>

using util::MergeGroups;
using util::Vector3f;

namespace {

// Clusters of near-duplicates (some within, some beyond the tolerance) among scattered points.
std::vector<Vector3f> clusteredPoints(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coordinate(0.0f, 4.0f);
    std::uniform_real_distribution<float> jitter(-0.006f, 0.006f);
    std::uniform_int_distribution<std::size_t> pick(0, 1);
    std::vector<Vector3f> points;
    while (points.size() < n) {
        if (points.empty() || pick(rng) == 0) {
            points.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
        } else {
            std::uniform_int_distribution<std::size_t> earlier(0, points.size() - 1);
            const Vector3f base = points[earlier(rng)];
            points.push_back({base.x + jitter(rng), base.y + jitter(rng), base.z + jitter(rng)});
        }
    }
    return points;
}

// The map of findDuplicatePoints written out directly: the first earlier point within the
// tolerance, one before the start taken as it is.
std::vector<std::uint32_t> quadraticMap(const std::vector<Vector3f>& points, float tolerance, std::size_t start) {
    const double tol2 = double(tolerance) * double(tolerance);
    std::vector<std::uint32_t> expected(points.size() - start);
    auto next = static_cast<std::uint32_t>(start);
    for (std::size_t i = start; i < points.size(); ++i) {
        std::size_t j = 0;
        for (; j < i; ++j) {
            const double dx = double(points[i].x) - points[j].x, dy = double(points[i].y) - points[j].y,
                         dz = double(points[i].z) - points[j].z;
            if (dx * dx + dy * dy + dz * dz <= tol2)
                break;
        }
        expected[i - start] = j == i ? next++ : j < start ? std::uint32_t(j) : expected[j - start];
    }
    return expected;
}

} // namespace

TEST(VertexGroupingTest, BruteForceAndOctreeFindTheSameGroups) {
    const std::vector<Vector3f> points = clusteredPoints(2000, 5);
    struct Case {
        std::uint32_t candidateStart, first;
    };
    const Case cases[] = {{0, 0}, {0, 1000}, {500, 1500}, {1200, 1200}, {300, 1990}, {0, 1999}};
    for (const Case& c : cases) {
        for (const std::vector<bool>* marks : {static_cast<const std::vector<bool>*>(nullptr)}) {
            MergeGroups brute, octree;
            util::findCloseVertexGroups(points, 0.01f, c.first, c.candidateStart, marks, brute);
            util::findCloseVertexGroupsOctree(points, 0.01f, c.first, c.candidateStart, marks, octree);
            EXPECT_EQ(brute, octree) << c.candidateStart << " " << c.first;
            EXPECT_FALSE(brute.empty());
            for (const auto& group : brute) {
                ASSERT_GE(group.size(), 2u);
                EXPECT_TRUE(std::is_sorted(group.begin(), group.end()));
                EXPECT_GE(group.front(), c.candidateStart);
                // At most one member below first, and only as the representative.
                EXPECT_GE(group[1], c.first);
            }
        }
    }
    std::vector<bool> marks(points.size());
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i] = i % 3 != 0;
    MergeGroups brute, octree;
    util::findCloseVertexGroups(points, 0.01f, 0, 0, &marks, brute);
    util::findCloseVertexGroupsOctree(points, 0.01f, 0, 0, &marks, octree);
    EXPECT_EQ(brute, octree);
    for (const auto& group : brute) {
        for (std::uint32_t v : group)
            EXPECT_TRUE(marks[v]);
    }
}

// Points on a lattice as wide as the tolerance (neighbours just inside or just outside it),
// repeated and shuffled, far from the origin, and tolerances the cell search leaves to the octree.
TEST(VertexGroupingTest, LatticesAndOffsetsFindTheBruteForceGroups) {
    struct Case {
        float spacing, tolerance, offset;
    };
    const Case cases[] = {{0.01f, 0.01f, 0.0f}, {0.001f, 0.001f, 3.0f},   {1.0f, 1.0f, -7.5f},
                          {0.5f, 1.0f, 1.0e6f}, {0.01f, 0.0049f, 0.0f},   {1.0f, 1.0f, 1.0e30f},
                          {0.01f, 0.0f, 0.0f},  {0.0007f, 0.001f, -0.25f}};
    for (const Case& c : cases) {
        std::vector<Vector3f> points;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 5; ++j)
                for (int k = 0; k < 6; ++k)
                    points.push_back({c.offset + float(i) * c.spacing, float(j) * c.spacing - c.offset,
                                      c.offset + float(k) * c.spacing});
        const std::size_t base = points.size();
        for (std::size_t i = 0; i < base; i += 7)
            points.push_back(points[i]);
        std::shuffle(points.begin(), points.end(), std::mt19937(11));
        // Enough points for the merge to take this search.
        while (points.size() < 1200)
            points.push_back({c.offset + 1000.0f + float(points.size()) * 3.0f, 0, 0});
        for (std::uint32_t first : {0u, 100u}) {
            MergeGroups brute, fast;
            util::findCloseVertexGroups(points, c.tolerance, first, first / 2, nullptr, brute);
            util::findCloseVertexGroupsOctree(points, c.tolerance, first, first / 2, nullptr, fast);
            EXPECT_EQ(brute, fast) << c.spacing << " " << c.tolerance << " " << c.offset << " " << first;
        }
    }
}

// Pairs of points just within or just beyond the tolerance along one, two or three axes, either
// way, each pair swept in steps of a fraction of the tolerance over several tolerances (so that
// pairs straddle the boundaries of whatever cells a grid takes) and far from the others: the grid
// gives the brute-force groups.
TEST(VertexGroupingTest, PairsSweptAcrossCellBoundariesFindTheBruteForceGroups) {
    for (const float tolerance : {0.001f, 0.01f, 0.37f}) {
        std::vector<Vector3f> points;
        double far = 0.0;
        for (const double gap : {0.5, 0.999, 0.99999, 1.0, 1.00001, 1.001}) {
            for (int axes = 1; axes < 8; ++axes) {
                for (const double sign : {1.0, -1.0}) {
                    const double step = gap * double(tolerance) / std::sqrt(double(std::bitset<3>(axes).count()));
                    for (int k = 0; k < 40; ++k) {
                        far += 50.0 * double(tolerance);
                        const double at = far + 0.23 * double(tolerance) * double(k);
                        double p[3], q[3];
                        for (int a = 0; a < 3; ++a) {
                            p[a] = at;
                            q[a] = at + ((axes >> a) & 1 ? sign * step : 0.0);
                        }
                        points.push_back({float(p[0]), float(p[1]), float(p[2])});
                        points.push_back({float(q[0]), float(q[1]), float(q[2])});
                    }
                }
            }
        }
        std::shuffle(points.begin(), points.end(), std::mt19937(5));
        MergeGroups brute, grid;
        util::findCloseVertexGroups(points, tolerance, 0, 0, nullptr, brute);
        util::findCloseVertexGroupsOctree(points, tolerance, 0, 0, nullptr, grid);
        EXPECT_GT(brute.size(), points.size() / 8);
        EXPECT_EQ(brute, grid) << tolerance;
    }
}

TEST(VertexGroupingTest, NaNVertexFailsOnlyInTheOctree) {
    std::vector<Vector3f> points = clusteredPoints(200, 3);
    points[150] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    MergeGroups brute;
    util::findCloseVertexGroups(points, 0.01f, 0, 0, nullptr, brute);
    for (const auto& group : brute)
        EXPECT_EQ(std::count(group.begin(), group.end(), 150u), 0);
    MergeGroups octree;
    try {
        util::findCloseVertexGroupsOctree(points, 0.01f, 0, 0, nullptr, octree);
        FAIL() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Merge failed : Vertex (nan, 0, 0) not found in octree.");
    }
}

TEST(VertexGroupingTest, RemovingFromAPairDissolvesIt) {
    std::vector<std::uint32_t> groupOf(6, util::NO_MERGE_GROUP);
    std::vector<std::uint32_t> triple = {1, 3, 5};
    for (std::uint32_t v : triple)
        groupOf[v] = 0;
    util::removeFromMergeGroup(3, triple, groupOf);
    EXPECT_EQ(triple, (std::vector<std::uint32_t>{1, 5}));
    EXPECT_EQ(groupOf[3], util::NO_MERGE_GROUP);
    EXPECT_EQ(groupOf[1], 0u);
    util::removeFromMergeGroup(5, triple, groupOf);
    EXPECT_TRUE(triple.empty());
    EXPECT_EQ(groupOf, std::vector<std::uint32_t>(6, util::NO_MERGE_GROUP));
}

TEST(DuplicatePointsTest, ChainsEndAtAKeptPointAndPointsBeforeStartAbsorb) {
    // From 0 the first point absorbs the next three; 5 is 1.5 from 4 and stays.
    const std::vector<Vector3f> points = {{0.5f, 0, 0}, {0, 0, 0}, {0.6f, 0, 0}, {1.2f, 0, 0}, {5, 0, 0}, {5, 0, 1.5f}};
    std::vector<std::uint32_t> map, kept;
    EXPECT_EQ(util::findDuplicatePoints(points, map, kept, 1.0f, 0), 3u);
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{0, 4, 5}));
    // From 1: the points near point 0 map to it and never become new; 0 itself is not renumbered.
    EXPECT_EQ(util::findDuplicatePoints(points, map, kept, 1.0f, 1), 3u);
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, 0, 0, 1, 2}));
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{4, 5}));
    // A chain welded behind a point near one before the start: 2 is near 1 only, 1 near 0.
    const std::vector<Vector3f> chain = {{0, 0, 0}, {0.8f, 0, 0}, {1.6f, 0, 0}, {9, 0, 0}};
    EXPECT_EQ(util::findDuplicatePoints(chain, map, kept, 1.0f, 1), 2u);
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{3}));
    // A start at the end finds nothing and leaves the maps as they were.
    EXPECT_EQ(util::findDuplicatePoints(points, map, kept, 1.0f, points.size()), 0u);
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{3}));
}

TEST(DuplicatePointsTest, OctreeSearchGivesTheQuadraticMap) {
    const std::vector<Vector3f> points = clusteredPoints(1500, 9);
    ASSERT_TRUE(util::useOctreeSearch(points.size(), 0));
    ASSERT_FALSE(util::useOctreeSearch(points.size(), 1400));
    std::vector<std::uint32_t> map, kept;
    const std::size_t removed = util::findDuplicatePoints(points, map, kept, 0.01f, 0);
    // Reference: the same rule written out directly.
    std::vector<std::uint32_t> expected(points.size());
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::size_t j = 0;
        for (; j < i; ++j) {
            const double dx = double(points[i].x) - points[j].x, dy = double(points[i].y) - points[j].y,
                         dz = double(points[i].z) - points[j].z;
            if (dx * dx + dy * dy + dz * dz <= double(0.01f) * double(0.01f))
                break;
        }
        expected[i] = j < i ? expected[j] : next++;
    }
    EXPECT_EQ(map, expected);
    EXPECT_EQ(removed, points.size() - next);
    EXPECT_GT(removed, 100u);
}

TEST(DuplicatePointsTest, OctreeSearchFromAStartGivesTheQuadraticMap) {
    const std::vector<Vector3f> points = clusteredPoints(1500, 11);
    for (std::size_t start : {std::size_t(300), std::size_t(1200)}) {
        ASSERT_TRUE(util::useOctreeSearch(points.size(), start));
        std::vector<std::uint32_t> map, kept;
        const std::size_t removed = util::findDuplicatePoints(points, map, kept, 0.01f, start);
        // Reference: the first earlier point within the tolerance, before the start taken as it is.
        std::vector<std::uint32_t> expected(points.size() - start);
        std::uint32_t next = static_cast<std::uint32_t>(start);
        std::size_t toEarlier = 0;
        for (std::size_t i = start; i < points.size(); ++i) {
            std::size_t j = 0;
            for (; j < i; ++j) {
                const double dx = double(points[i].x) - points[j].x, dy = double(points[i].y) - points[j].y,
                             dz = double(points[i].z) - points[j].z;
                if (dx * dx + dy * dy + dz * dz <= double(0.01f) * double(0.01f))
                    break;
            }
            toEarlier += j < start;
            expected[i - start] = j == i ? next++ : j < start ? std::uint32_t(j) : expected[j - start];
        }
        EXPECT_EQ(map, expected) << start;
        EXPECT_EQ(removed, points.size() - next) << start;
        EXPECT_GT(toEarlier, 10u) << start;
    }
}

TEST(DuplicatePointsTest, ManyEqualPointsGiveTheQuadraticMap) {
    // Like the normals and texture coordinates of a large merged mesh: a few values repeated
    // thousands of times, some exactly, some with a jitter around the tolerance, between
    // scattered points, chains across cells, and signed zeros.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    std::uniform_int_distribution<int> pick(0, 9);
    const std::vector<Vector3f> values = {{0, 1, 0}, {0, -0.0f, 1}, {0.5f, 0.5f, 0}, {0.013f, 0.9999f, 0.0099f}};
    std::vector<Vector3f> points;
    while (points.size() < 6000) {
        const int k = pick(rng);
        const Vector3f& v = values[std::size_t(k) % values.size()];
        if (k < 6)
            points.push_back(v);
        else if (k < 8)
            points.push_back({v.x + jitter(rng), v.y + jitter(rng), v.z + jitter(rng)});
        else if (k == 8)
            points.push_back({float(points.size() % 97) * 0.0075f, 3.0f, -0.0f});
        else
            points.push_back({jitter(rng) * 500.0f, jitter(rng) * 500.0f, jitter(rng) * 500.0f});
    }
    for (float tolerance : {0.0f, 0.001f, 0.01f, 1.0f}) {
        for (std::size_t start : {std::size_t(0), std::size_t(2500)}) {
            ASSERT_TRUE(util::useOctreeSearch(points.size(), start));
            std::vector<std::uint32_t> map, kept;
            const std::size_t removed = util::findDuplicatePoints(points, map, kept, tolerance, start);
            const std::vector<std::uint32_t> expected = quadraticMap(points, tolerance, start);
            EXPECT_EQ(map, expected) << tolerance << " " << start;
            EXPECT_EQ(removed + kept.size(), points.size() - start) << tolerance << " " << start;
            for (std::size_t k = 0; k < kept.size(); ++k)
                EXPECT_EQ(map[kept[k] - start], start + k);
        }
    }
}

// Clusters far apart on one axis or on all three (more grid cells than a packed cell number
// holds, coordinates past the grid's clamp, signed zeros) give the quadratic map too.
TEST(DuplicatePointsTest, WideSpreadsGiveTheQuadraticMap) {
    struct Case {
        float tolerance;
        std::vector<Vector3f> offsets;
    };
    const std::vector<Case> cases = {
        {0.01f, {{0, 0, 0}, {30000.0f, 0, 0}}},
        {0.001f, {{0, 0, 0}, {0, -5000.0f, 0}, {0, 0, 2100.0f}}},
        {0.01f, {{-0.0f, 1e6f, 0}, {-1e6f, -1e6f, 3e5f}, {1e20f, 0, 0}, {-3e30f, 2e25f, 0}}},
        {1e-6f, {{0, 0, 0}, {4.0f, 4.0f, 4.0f}}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<Vector3f> points;
        const std::vector<Vector3f> cluster = clusteredPoints(400, static_cast<unsigned>(c + 21));
        for (std::size_t k = 0; k < cluster.size(); ++k) {
            for (const Vector3f& o : cases[c].offsets) {
                const Vector3f& p = cluster[(k * 7 + points.size()) % cluster.size()];
                points.push_back({o.x + p.x * 0.01f, o.y + p.y * 0.01f, o.z + p.z * 0.01f});
            }
        }
        for (const std::size_t start : {std::size_t{0}, std::size_t{500}}) {
            std::vector<std::uint32_t> map, kept;
            const std::size_t removed = util::findDuplicatePoints(points, map, kept, cases[c].tolerance, start);
            EXPECT_EQ(map, quadraticMap(points, cases[c].tolerance, start)) << c << " " << start;
            EXPECT_EQ(removed + kept.size(), points.size() - start) << c << " " << start;
        }
    }
}

TEST(DuplicatePointsTest, NaNPointFailsTheOctreeSearch) {
    std::vector<Vector3f> points = clusteredPoints(1200, 3);
    points[600] = {std::nanf(""), 0, 0};
    std::vector<std::uint32_t> map, kept;
    try {
        util::findDuplicatePoints(points, map, kept, 0.01f, 0);
        FAIL() << "no error";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Merge failed : Vertex (nan, 0, 0) not found in octree.");
    }
}

// Below the octree's sizes the merge and the duplicate search take the grid when enough points
// are searched: the brute-force groups and the quadratic map, with marks, starts, a tolerance of 0
// and a NaN point (which falls back to the brute force instead of failing).
TEST(VertexGroupingTest, MidSizedSearchesOnTheGridGiveTheBruteForceAnswers) {
    for (const std::size_t n : {130u, 600u, 999u}) {
        std::vector<Vector3f> points = clusteredPoints(n, static_cast<unsigned>(n));
        std::vector<Vector3f> withNaN = points;
        withNaN[n / 2] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
        std::vector<bool> marks(n);
        for (std::size_t i = 0; i < n; ++i)
            marks[i] = i % 4 != 1;
        for (const auto* set : {&points, &withNaN}) {
            for (const float tolerance : {0.01f, 0.0f}) {
                for (const std::vector<bool>* mark :
                     {static_cast<const std::vector<bool>*>(nullptr), static_cast<const std::vector<bool>*>(&marks)}) {
                    for (const std::uint32_t start : {0u, 7u}) {
                        MergeGroups brute, grid;
                        util::findCloseVertexGroups(*set, tolerance, start + 3, start, mark, brute);
                        util::findCloseVertexGroupsOnGridOrBruteForce(*set, tolerance, start + 3, start, mark, grid);
                        EXPECT_EQ(brute, grid) << n << " " << tolerance << " " << start;
                    }
                }
                for (const std::size_t start : {std::size_t{0}, std::size_t{5}}) {
                    ASSERT_TRUE(util::useGridSearch(n, start));
                    ASSERT_FALSE(util::useOctreeSearch(n, start));
                    std::vector<std::uint32_t> map, kept;
                    util::findDuplicatePoints(*set, map, kept, tolerance, start);
                    EXPECT_EQ(map, quadraticMap(*set, tolerance, start)) << n << " " << tolerance << " " << start;
                }
            }
        }
        MergeGroups groups;
        util::findCloseVertexGroups(points, 0.01f, 0, 0, nullptr, groups);
        EXPECT_FALSE(groups.empty());
    }
}

// Large searches take the neighbours of every point from the batch threads ahead of the greedy
// grouping: the groups are those of the search with the batch threads held elsewhere (all on one
// thread), over a lattice whose spacing is the tolerance (chains of points exactly at the
// tolerance, points on cell edges), jittered clusters, marks, and searches starting later.
TEST(VertexGroupingTest, LargeGridSearchesGiveTheGroupsOfTheSearchOnOneThread) {
    const float tolerance = 0.25f;
    std::vector<Vector3f> points;
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y)
            for (int z = 0; z < 24; ++z)
                if ((x * 7 + y * 3 + z) % 5 != 0)
                    points.push_back({x * tolerance, y * tolerance, z * tolerance});
    std::mt19937 rng(11);
    std::shuffle(points.begin(), points.end(), rng);
    const std::vector<Vector3f> clusters = clusteredPoints(60000, 17);
    for (const Vector3f& p : clusters)
        points.push_back({p.x * 3.0f, p.y * 3.0f, p.z * 1.5f});
    std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
    for (int i = 0; i < 5000; ++i) {
        const Vector3f base = points[pick(rng)];
        points.push_back({base.x + tolerance, base.y, base.z - tolerance});
    }
    const std::uint32_t n = static_cast<std::uint32_t>(points.size());
    ASSERT_GT(n, 100000u);
    std::vector<bool> marks(n);
    for (std::size_t i = 0; i < n; ++i)
        marks[i] = (i * 2654435761u) % 7 != 3;
    struct Case {
        std::uint32_t candidateStart, first;
        const std::vector<bool>* marks;
    };
    const Case cases[] = {{0, 0, nullptr}, {0, 0, &marks}, {1000, 30000, nullptr}, {20000, 20000, &marks}};
    for (const Case& c : cases) {
        MergeGroups alone, ahead, aheadOnHeld;
        {
            // Held by another thread: the search stays on this one.
            std::promise<void> taken, release;
            std::thread holder([&] {
                const util::BatchThreads::Lease held = util::BatchThreads::tryShared();
                taken.set_value();
                release.get_future().wait();
            });
            taken.get_future().wait();
            util::findCloseVertexGroupsOnGridOrBruteForce(points, tolerance, c.first, c.candidateStart, c.marks, alone);
            release.set_value();
            holder.join();
        }
        util::findCloseVertexGroupsOnGridOrBruteForce(points, tolerance, c.first, c.candidateStart, c.marks, ahead);
        {
            // Held by this thread's caller: the search runs on them.
            const util::BatchThreads::Lease held = util::BatchThreads::tryShared();
            util::findCloseVertexGroupsOnGridOrBruteForce(points, tolerance, c.first, c.candidateStart, c.marks,
                                                          aheadOnHeld);
        }
        EXPECT_FALSE(alone.empty());
        EXPECT_TRUE(alone == ahead) << c.candidateStart << " " << c.first << " " << alone.size() << " " << ahead.size();
        EXPECT_TRUE(alone == aheadOnHeld) << c.candidateStart << " " << c.first;
    }
}
