#pragma once

#include "occlusion/Occluder.h"
#include "occlusion/OccluderGeometry.h"
#include "occlusion/ReaderWriterLock.h"

#include "util/BBoxOctree.h"

#include <iosfwd>
#include <map>

namespace util {
class Mesh;
}

namespace core {

// The shapes of other initial shapes, one entry per initial shape under a process-wide handle.
// Entries keep their meshes in their own single-precision coordinates, their placement relative
// to their initial shape's origin and that origin in double precision, so initial shapes far from
// the world origin compare exactly; a query moves the few meshes it needs into its own frame.
// Two octrees cull: one over the entries' world boxes, one per entry over its shapes. Queries
// share a reader-writer lock; addShapeTree and dispose take it exclusively.
class InterOccluder final : public Occluder {
public:
    using Box = std::array<double, 6>;

    // One shape of an entry.
    struct ShapeEntry {
        util::Matrixf geometryTransform; // mesh coordinates to the origin's frame
        util::Matrixf scopeTransform;    // unit cube onto the scope; identity without a label
        // Directions only for closed meshes; only those take part in inside, overlaps and touches.
        std::vector<std::pair<std::shared_ptr<util::TriangleMesh>, std::shared_ptr<const OffsetDirections>>> meshes;
        double area = 0.0;
        OcclusionLabel label;
        Box worldBox;
    };
    using ShapeOctree = util::BBoxOctree<const ShapeEntry*, double>;

    // One initial shape.
    struct ShapeTreeEntry {
        ShapeTreeEntry(std::uint32_t depth, const std::array<double, 3>& centre, double halfSize)
            : octree(depth, centre, halfSize) {}

        Box worldBox;
        OcclusionOrigin origin;
        std::vector<std::unique_ptr<ShapeEntry>> shapes;
        ShapeOctree octree;
        std::uint64_t handle = 0;
        std::string name; // UTF-8
    };

    InterOccluder();
    ~InterOccluder() override;

    // Adds one initial shape: per shape its meshes, geometry transform, scope transform, area and
    // label (the five lists have one element per shape), the world position of its origin and its
    // name (UTF-8). Returns the new handle, or 0 for no shapes (nothing changes). The meshes are
    // only read during the call.
    std::uint64_t addShapeTree(const std::vector<std::vector<const util::Mesh*>>& groups,
                               const std::vector<util::Matrixf>& geometryTransforms,
                               const std::vector<util::Matrixf>& scopeTransforms, const std::vector<double>& areas,
                               const std::vector<OcclusionLabel>& labels, const OcclusionOrigin& origin,
                               const std::string& name);
    // Removes the entries of the handles: 0 is skipped, an unknown handle is logged as an error.
    // Triangle meshes no entry uses leave the cache; with no entry left the octree recentres on
    // (0, 0, 0) with half size 32.
    void dispose(const std::vector<std::uint64_t>& handles);

    bool inside(util::TriangleMesh& query, const OcclusionOrigin& origin, double tolerance, std::uint64_t exclusionKey,
                const std::wstring& label) const override;
    bool overlaps(util::TriangleMesh& query, bool queryClosed, const OcclusionOrigin& origin, double tolerance,
                  std::uint64_t exclusionKey, const std::wstring& label) const override;
    bool touches(util::TriangleMesh& query, const OcclusionOrigin& origin, double tolerance, std::uint64_t exclusionKey,
                 const std::wstring& label) const override;
    double minimumDistance(const util::Matrixf& scope, const OcclusionOrigin& origin, std::uint64_t exclusionKey,
                           const std::wstring& label) const override;
    void collectByLabel(std::vector<double>& out, std::uint64_t exclusionKey, const std::wstring& label) const override;
    void collectForCompare(std::vector<double>& out, unsigned axis, bool useMaximum, const OcclusionOrigin& origin,
                           std::uint64_t exclusionKey, const std::wstring& label) const override;
    std::uint64_t countByLabel(std::uint64_t exclusionKey, const std::wstring& label) const override;

    // The debug description: the "entriesCount" attribute and one entry element per entry (name,
    // handle), in octree order. Takes the shared lock.
    void writeDebugXML(std::ostream& out) const;

    // For tests and statistics, under the shared lock.
    std::size_t entryCount() const;
    std::size_t cachedTriangleMeshCount() const;
    std::array<double, 3> octreeCentre() const;
    double octreeHalfSize() const;

    // Depth of an entry's shape octree for n shapes: the smallest complete octree with n nodes,
    // at most 4.
    static std::uint32_t shapeOctreeDepth(std::size_t n);

private:
    bool testMeshes(OccluderMeshTest test, util::TriangleMesh& query, bool queryClosed, const OcclusionOrigin& origin,
                    double tolerance, std::uint64_t exclusionKey, const std::wstring& label) const;

    mutable ReaderWriterLock mLock;
    util::BBoxOctree<ShapeTreeEntry*, double> mOctree;
    std::map<std::uint64_t, std::unique_ptr<ShapeTreeEntry>> mEntries;
    util::TriangleMeshCache mTriangleMeshes;
};

} // namespace core
