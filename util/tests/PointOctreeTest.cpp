/*
 * Builds octrees over a vector of points and checks their shape and their radius search. Each
 * search result is compared with a plain loop over the points, by index in the original vector.
 * The constructor takes a depth, the points and the index of the first point to use. A leaf with
 * too many points gets an octree of its own, and a search on the outer tree must find those points
 * too.
 */
#include "util/PointOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using util::PointOctree;
using util::PointRef;
using util::Vector3f;

namespace {

// The order in which a search returns points is not part of the test, so indices are sorted before
// they are compared.
std::vector<std::uint64_t> sortedIndices(const std::vector<PointRef>& refs) {
    std::vector<std::uint64_t> out;
    for (const PointRef& r : refs)
        out.push_back(r.index);
    std::sort(out.begin(), out.end());
    return out;
}

// A point on the root centre goes to the lower octant 0; there it lies on the upper corner of
// its cell, so every further level takes octant 7.
std::size_t leafOfTheRootCentre(std::uint32_t depth) {
    std::size_t index = PointOctree::childIndex(0, 0);
    // The root counts as level 1 and the call above already reached level 2. Depth 4 thus takes
    // two more steps, three in total.
    for (std::uint32_t level = 2; level < depth; ++level)
        index = PointOctree::childIndex(index, 7);
    return index;
}

} // namespace

TEST(PointOctreeTest, EqualPointsShareTheLowestLeaf) {
    const std::vector<Vector3f> points(50, Vector3f{2, -3, 7});
    const PointOctree octree(4, points, 0);
    // Equal points have no extent, yet the root cube must keep a positive size.
    EXPECT_FLOAT_EQ(octree.getHalfSize(), 0.00505f);
    // A full tree of four levels: 1 + 8 + 64 + 512 = 585.
    EXPECT_EQ(octree.getNodeCount(), 585u);
    const util::PointOctreeNode* leaf = octree.findNode(leafOfTheRootCentre(4));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->points.size(), 50u);
    EXPECT_EQ(leafOfTheRootCentre(4), 136u);
    EXPECT_EQ(octree.findNode(0)->count, 50u);
    EXPECT_TRUE(octree.getSubOctrees().empty());
}

TEST(PointOctreeTest, ToleranceMovesBothBoundsOfTheRootCube) {
    const std::vector<Vector3f> points = {{1000, 0, 0}, {1001, 1, 1}};
    const PointOctree octree(3, points, 0);
    for (int a = 0; a < 3; ++a) {
        const float t = octree.getTolerance()[a];
        const float c = octree.getCentre()[a], h = octree.getHalfSize();
        // Floats just below 1000 are about 0.00006 apart. A much smaller tolerance would be lost
        // in the sum and both sides would be equal, so this shows that it really moves the bound.
        EXPECT_NE(c - h - t, c - h + t);
        EXPECT_NE(c + h - t, c + h + t);
    }
}

TEST(PointOctreeTest, CrowdedLeavesGetTheirOwnOctree) {
    struct Case {
        std::size_t crowd;
        bool withOutlier;
        std::size_t subOctrees;
    };
    // A leaf may hold 10000 points, and one more gives it a nested octree. The outlier at 100
    // stretches the root cube so far that the crowd, at most 0.001 wide, falls into a single leaf.
    // Without it the cube fits the crowd, which spreads over the leaves.
    const Case cases[] = {{10000, true, 0}, {10001, true, 1}, {10001, false, 0}};
    for (const Case& c : cases) {
        std::vector<Vector3f> points;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> jitter(0.0f, 0.001f);
        for (std::size_t i = 0; i < c.crowd; ++i)
            points.push_back({jitter(rng), jitter(rng), jitter(rng)});
        if (c.withOutlier)
            points.push_back({100, 100, 100});
        const PointOctree octree(3, points, 0);
        ASSERT_EQ(octree.getSubOctrees().size(), c.subOctrees) << c.crowd;
        if (c.subOctrees == 0)
            continue;
        const PointOctree& sub = *octree.getSubOctrees().begin()->second;
        // Nested octrees are sized by their own point count.
        EXPECT_EQ(sub.getDepth(), PointOctree::depthFor(c.crowd));
        // Only the crowd is in the nested tree; the outlier is not counted.
        EXPECT_EQ(sub.findNode(0)->count, c.crowd);
        std::vector<PointRef> found;
        // Searches the outer octree, so the query must pass into the nested one and still report
        // indices of the original vector.
        octree.findWithin(points[5], 0.0005f, found);
        std::vector<std::uint64_t> expected;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double dx = double(points[i].x) - points[5].x, dy = double(points[i].y) - points[5].y,
                         dz = double(points[i].z) - points[5].z;
            // Widens 0.0005f instead of writing 0.0005, which is a different double, so that both
            // sides use the same radius.
            if (dx * dx + dy * dy + dz * dz <= double(0.0005f) * double(0.0005f))
                expected.push_back(i);
        }
        EXPECT_EQ(sortedIndices(found), expected);
    }
}

TEST(PointOctreeTest, FirstIndexAtTheEndBuildsAnEmptyOctree) {
    const std::vector<Vector3f> points = {{0, 0, 0}, {1, 1, 1}};
    // The first index equals the number of points, so none is left to insert, although the vector
    // itself is not empty.
    const PointOctree octree(3, points, 2);
    for (std::size_t i = 0; i < octree.getNodeCount(); ++i)
        EXPECT_EQ(octree.findNode(i), nullptr);
    std::vector<PointRef> found;
    octree.findWithin({0, 0, 0}, 10.0f, found);
    EXPECT_TRUE(found.empty());
}

TEST(PointOctreeTest, DepthFollowsThePointCount) {
    EXPECT_EQ(PointOctree::depthFor(0), 3u);
    // 585 is the node count of a tree of depth 4, so one more point asks for depth 5. The smallest
    // depth is 3, even for no points. Ten million points exceed the 2396745 nodes of depth 8 and
    // still give 8.
    EXPECT_EQ(PointOctree::depthFor(585), 4u);
    EXPECT_EQ(PointOctree::depthFor(586), 5u);
    EXPECT_EQ(PointOctree::depthFor(10000000), 8u);
}

TEST(PointOctreeTest, FindWithinMatchesBruteForceRadiusInclusive) {
    // A grid of spacing 0.25 puts neighbours exactly at the radius.
    std::vector<Vector3f> points;
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y)
            for (int z = 0; z < 12; ++z)
                points.push_back({x * 0.25f, y * 0.25f, z * 0.25f});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-0.5f, 3.5f);
    for (int i = 0; i < 500; ++i)
        points.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    // With 700 the tree leaves out the earlier points, but the indices it reports still count from
    // the start of the vector.
    for (std::size_t first : {std::size_t{0}, std::size_t{700}}) {
        const PointOctree octree(PointOctree::depthFor(points.size() - first), points, first);
        for (std::size_t q = first; q < points.size(); q += 37) {
            // Radius 0 must still find the query point itself.
            for (float radius : {0.0f, 0.25f, 0.6f}) {
                std::vector<PointRef> found;
                octree.findWithin(points[q], radius, found);
                std::vector<std::uint64_t> expected;
                for (std::size_t i = first; i < points.size(); ++i) {
                    const double dx = double(points[i].x) - points[q].x, dy = double(points[i].y) - points[q].y,
                                 dz = double(points[i].z) - points[q].z;
                    if (dx * dx + dy * dy + dz * dz <= double(radius) * double(radius))
                        expected.push_back(i);
                }
                ASSERT_EQ(sortedIndices(found), expected) << q << " " << radius;
                // The 12 * 12 * 12 = 1728 grid points come first in the vector. Even a corner of
                // the full grid has three neighbours at exactly 0.25, and these are found only if
                // the radius is inclusive.
                if (q < 1728 && radius == 0.25f && q >= first) {
                    EXPECT_GE(found.size(), 4u); // itself and at least three grid neighbours
                }
            }
        }
    }
}
