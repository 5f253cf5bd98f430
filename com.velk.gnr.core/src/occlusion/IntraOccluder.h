#pragma once

#include "occlusion/IntraOcclusionSwitch.h"
#include "occlusion/Occluder.h"
#include "occlusion/OccluderGeometry.h"

#include "util/BBoxOctree.h"

#include <map>

namespace util {
class Mesh;
}

namespace core {

// The shapes of the current initial shape's own first-pass tree, for the shapes derived again in
// the second pass. Coordinates are single precision in the initial shape's frame, so the origin
// and exclusion key of the queries are ignored; a shape does not see itself because the second
// pass switches off the entries of its exclusion list while it is derived. Written only between
// derivation runs; queries change nothing and take no lock.
class IntraOccluder final : public Occluder, public IntraOcclusionSwitch {
public:
    struct ShapeEntry {
        bool enabled = true;
        util::Matrixf geometryTransform; // mesh coordinates to the initial shape's frame
        util::Matrixf scopeTransform;    // unit cube onto the scope; identity without a label
        // Directions only for closed meshes; only those take part in inside, overlaps and touches.
        std::vector<std::pair<std::shared_ptr<util::TriangleMesh>, std::shared_ptr<const OffsetDirections>>> meshes;
        double area = 0.0;
        OcclusionLabel label;
    };
    using Octree = util::BBoxOctree<ShapeEntry*, float>;

    // An empty occluder whose octree starts as the cube around the centre (a negative or NaN half
    // size starts at 0; the octree grows to what entries need).
    IntraOccluder(const std::array<float, 3>& centre, float halfSize);
    ~IntraOccluder() override;

    // Adds the shape's entry; nothing for no meshes. The meshes are only read during the call.
    // std::logic_error for an id already held (nothing changes).
    void addShape(std::uint64_t id, const std::vector<const util::Mesh*>& meshes,
                  const util::Matrixf& geometryTransform, const util::Matrixf& scopeTransform, double area,
                  const OcclusionLabel& label);

    // Switches the entries of the shape's exclusion list (none: nothing).
    void setEntriesEnabled(std::int32_t queryId, bool enabled) override;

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

    // Per asking shape, the entries it must not see while it is derived again (repeats allowed).
    std::map<std::uint64_t, std::vector<std::uint64_t>> exclusionLists;

    const std::map<std::uint64_t, std::unique_ptr<ShapeEntry>>& entries() const { return mEntries; }
    const Octree& octree() const { return mOctree; }

private:
    bool testMeshes(OccluderMeshTest test, util::TriangleMesh& query, bool queryClosed, double tolerance,
                    const std::wstring& label) const;

    Octree mOctree;
    std::map<std::uint64_t, std::unique_ptr<ShapeEntry>> mEntries;
    util::TriangleMeshCache mTriangleMeshes;
};

} // namespace core
