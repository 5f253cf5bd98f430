#pragma once

#include "util/Octree.h"
#include "util/Vector3.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace util {

// A vertex of the caller's coordinate array as the point octree holds it: no copy, so the
// array must outlive the octree and must not be reallocated meanwhile.
struct PointRef {
    const Vector3f* position;
    std::uint64_t index;
};

struct PointOctreeNode {
    std::vector<PointRef> points;
    std::uint32_t count = 0; // points stored in this node or below it
};

// Vertices sorted into the leaves (level depth - 1) of a cubic octree, for finding the vertices
// near a point. Leaves of more than 10000 points (unless they hold all) get an octree of their own.
class PointOctree : public Octree<PointOctreeNode> {
public:
    class IOctreeVisitor {
    public:
        virtual ~IOctreeVisitor() = default;
        virtual void visitInner(std::size_t index, PointOctreeNode& node) = 0;
        virtual void visitTarget(std::size_t index, PointOctreeNode& node) = 0;
    };
    class CAdder : public IOctreeVisitor {
    public:
        void visitInner(std::size_t, PointOctreeNode& node) override { ++node.count; }
        void visitTarget(std::size_t, PointOctreeNode& node) override { ++node.count; }
    };
    class CRemover : public IOctreeVisitor {
    public:
        void visitInner(std::size_t, PointOctreeNode& node) override { --node.count; }
        void visitTarget(std::size_t, PointOctreeNode& node) override { --node.count; }
    };

    static constexpr std::size_t SUB_OCTREE_THRESHOLD = 10000;

    // Over the vertices from first on.
    PointOctree(std::uint32_t depth, const std::vector<Vector3f>& vertices, std::size_t first);
    PointOctree(std::uint32_t depth, const std::vector<PointRef>& points);
    ~PointOctree() override;

    // The depth whose complete octree has about n cells, clamped to 3 ... 8.
    static std::uint32_t depthFor(std::size_t n);

    // Appends every point within the radius of the position (squared distances in double,
    // radius inclusive). Missing nodes count as empty; nothing is created.
    void findWithin(const Vector3f& position, float radius, std::vector<PointRef>& out) const;

    const std::array<float, 3>& getCentre() const { return mCentre; }
    float getHalfSize() const { return mHalfSize; }
    const std::array<float, 3>& getTolerance() const { return mTolerance; }
    const std::map<std::size_t, std::unique_ptr<PointOctree>>& getSubOctrees() const { return mSubOctrees; }

private:
    void build(const std::vector<PointRef>& points);
    void collect(std::size_t index, std::uint32_t level, const std::array<float, 3>& centre, float halfSize,
                 const std::array<float, 6>& box, std::vector<std::size_t>& listed) const;

    std::array<float, 3> mCentre{0, 0, 0};
    float mHalfSize = 0;
    std::array<float, 3> mTolerance{0, 0, 0};
    std::map<std::size_t, std::unique_ptr<PointOctree>> mSubOctrees;
};

} // namespace util
