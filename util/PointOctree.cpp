/*
 * Sorts references to vertices into the leaves of a cube-shaped octree and answers radius queries
 * from it. Building fits the root cube, walks each point down to its leaf while counting it in the
 * nodes passed, and then gives crowded leaves a nested octree. A query first collects the leaves
 * whose cubes meet a box around the position, then tests their points by exact distance or hands
 * the query to the nested octree. Building and querying derive the child cubes by the same halving
 * and octant bits, so the two must be changed together.
 */
#include "util/PointOctree.h"

#include <cmath>
#include <limits>

namespace util {

namespace {

PointOctree::CAdder& adder() {
    static PointOctree::CAdder instance;
    return instance;
}

std::vector<PointRef> referencesFrom(const std::vector<Vector3f>& vertices, std::size_t first) {
    std::vector<PointRef> points;
    // Without this check the subtraction would wrap round to a huge size when first lies beyond
    // the end.
    if (first < vertices.size())
        points.reserve(vertices.size() - first);
    for (std::size_t i = first; i < vertices.size(); ++i)
        points.push_back({&vertices[i], i});
    return points;
}

// The smallest doubling of 1e-8 that still moves both bounds of the root cube on one axis.
float axisTolerance(float centre, float halfSize) {
    float t = 0.00000001f;
    const float low = centre - halfSize;
    const float high = centre + halfSize;
    // Near a bound of 1, 1e-8 and 2e-8 are lost in float rounding and 4e-8 is the first step that
    // shows. The finiteness test ends the loop for an infinite bound, which no step can move.
    while (std::isfinite(t) && low - t == low + t)
        t *= 2.0f;
    while (std::isfinite(t) && high - t == high + t)
        t *= 2.0f;
    return t;
}

} // namespace

PointOctree::PointOctree(std::uint32_t depth, const std::vector<Vector3f>& vertices, std::size_t first)
    : Octree(depth) {
    build(referencesFrom(vertices, first));
}

// Also builds the nested octrees; the references keep their index into the caller's array.
PointOctree::PointOctree(std::uint32_t depth, const std::vector<PointRef>& points) : Octree(depth) {
    build(points);
}

PointOctree::~PointOctree() = default;

std::uint32_t PointOctree::depthFor(std::size_t n) {
    // Solves (8^depth - 1) / 7 = n for the depth and rounds up. For n = 1000 the cube root of 7001
    // is about 19.1, its base-2 logarithm about 4.3, so the depth is 5.
    const double d = std::ceil(std::log(std::cbrt(7.0 * double(n) + 1.0)) / std::log(2.0));
    if (!(d > 3.0))
        return 3;
    return d > 8.0 ? 8 : static_cast<std::uint32_t>(d);
}

void PointOctree::build(const std::vector<PointRef>& points) {
    constexpr float HUGE_F = std::numeric_limits<float>::max();
    std::array<float, 3> lo{HUGE_F, HUGE_F, HUGE_F};
    std::array<float, 3> hi{-HUGE_F, -HUGE_F, -HUGE_F};
    for (const PointRef& p : points) {
        const float c[3] = {p.position->x, p.position->y, p.position->z};
        for (int a = 0; a < 3; ++a) {
            if (c[a] < lo[a])
                lo[a] = c[a];
            if (c[a] > hi[a])
                hi[a] = c[a];
        }
    }
    // No node is created here, so a query finds no root and returns nothing.
    if (points.empty()) {
        mTolerance = {0.00000001f, 0.00000001f, 0.00000001f};
        return;
    }
    for (int a = 0; a < 3; ++a)
        mCentre[a] = lo[a] + (hi[a] - lo[a]) / 2.0f;
    float h = 0;
    // The cube takes the longest side plus 0.01, then one percent more, so even coinciding points
    // get a cube of some width. A longest side of 2 gives a half size of 2.01 * 0.5 * 1.01, about
    // 1.015.
    if (hi[0] - lo[0] >= 0)
        h = hi[0] - lo[0] + 0.01f;
    if (hi[1] - lo[1] >= h)
        h = hi[1] - lo[1] + 0.01f;
    if (hi[2] - lo[2] >= h)
        h = hi[2] - lo[2] + 0.01f;
    mHalfSize = h * 0.5f * 1.01f;
    for (int a = 0; a < 3; ++a)
        mTolerance[a] = axisTolerance(mCentre[a], mHalfSize);

    const std::uint32_t depth = getDepth();
    for (const PointRef& p : points) {
        std::array<float, 3> c = mCentre;
        float half = mHalfSize;
        std::size_t index = 0;
        const float pos[3] = {p.position->x, p.position->y, p.position->z};
        for (std::uint32_t level = 0; level + 1 < depth; ++level) {
            unsigned octant = 0;
            for (int a = 0; a < 3; ++a) {
                // A coordinate equal to the centre goes to the lower half.
                if (pos[a] > c[a])
                    octant |= 1u << a;
            }
            adder().visitInner(index, getNode(index));
            // Halving comes before the shift: from centre 0 and half size 8, a coordinate of 5
            // leads to half size 4 and centre 4, then to 2 and 6.
            half *= 0.5f;
            for (int a = 0; a < 3; ++a)
                c[a] += (octant & (1u << a)) ? half : -half;
            index = childIndex(index, octant);
        }
        PointOctreeNode& leaf = getNode(index);
        adder().visitTarget(index, leaf);
        leaf.points.push_back(p);
    }

    const std::uint64_t nodeCount = getNodeCount();
    for (std::size_t i = 0; i < nodeCount; ++i) {
        const PointOctreeNode* node = findNode(i);
        // The second size test makes each nested octree strictly smaller than its parent, which
        // ends the recursion even when thousands of points coincide.
        if (node && node->points.size() > SUB_OCTREE_THRESHOLD && node->points.size() < points.size())
            mSubOctrees.emplace(i, std::make_unique<PointOctree>(depthFor(node->points.size()), node->points));
    }
}

void PointOctree::collect(std::size_t index, std::uint32_t level, const std::array<float, 3>& centre, float halfSize,
                          const std::array<float, 6>& box, std::vector<std::size_t>& listed) const {
    for (int a = 0; a < 3; ++a) {
        if (!(std::max(centre[a] - halfSize, box[a]) <= std::min(centre[a] + halfSize, box[3 + a])))
            return;
    }
    const PointOctreeNode* node = findNode(index);
    if (!node)
        return;
    if (!node->points.empty())
        listed.push_back(index);
    // Leaves have no slots below them, so a child index computed here would run past the node
    // array.
    if (level + 1 >= getDepth())
        return;
    const float half = halfSize * 0.5f;
    for (unsigned k = 0; k < 8; ++k) {
        const std::size_t child = childIndex(index, k);
        const PointOctreeNode* c = findNode(child);
        if (!c || c->count == 0)
            continue;
        std::array<float, 3> cc = centre;
        for (int a = 0; a < 3; ++a)
            cc[a] += (k & (1u << a)) ? half : -half;
        collect(child, level + 1, cc, half, box, listed);
    }
}

void PointOctree::findWithin(const Vector3f& position, float radius, std::vector<PointRef>& out) const {
    const float pos[3] = {position.x, position.y, position.z};
    std::array<float, 6> box{};
    for (int a = 0; a < 3; ++a) {
        // A tiny radius could vanish when added to a large coordinate, so the box is at least the
        // tolerance wide on each side. The distance test below still uses the radius itself.
        const float e = std::max(radius, mTolerance[a]);
        box[a] = pos[a] - e;
        box[3 + a] = pos[a] + e;
    }
    std::vector<std::size_t> listed;
    collect(0, 0, mCentre, mHalfSize, box, listed);
    const double r2 = double(radius) * double(radius);
    for (std::size_t index : listed) {
        // The leaf keeps its own point list as well, so scanning it after the nested query would
        // report its points twice.
        if (const auto sub = mSubOctrees.find(index); sub != mSubOctrees.end()) {
            sub->second->findWithin(position, radius, out);
            continue;
        }
        for (const PointRef& p : findNode(index)->points) {
            const double dx = double(p.position->x) - pos[0];
            const double dy = double(p.position->y) - pos[1];
            const double dz = double(p.position->z) - pos[2];
            if (dx * dx + dy * dy + dz * dz <= r2)
                out.push_back(p);
        }
    }
}

} // namespace util
