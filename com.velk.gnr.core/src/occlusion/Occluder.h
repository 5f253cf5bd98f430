#pragma once

#include "occlusion/OccluderMeshCaches.h"

#include "util/Matrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class TriangleMesh;
}

namespace core {

// A shape's label: shared and immutable; shapes without one hold a shared empty string.
using OcclusionLabel = std::shared_ptr<const std::wstring>;
// World position of an initial shape's origin.
using OcclusionOrigin = std::array<double, 3>;

// An empty query label matches every entry; otherwise the same string object or the same text,
// unit for unit and case-sensitive.
inline bool labelMatches(const std::wstring& query, const OcclusionLabel& entry) {
    if (query.empty())
        return true;
    if (entry == nullptr)
        return false;
    return entry.get() == &query || *entry == query;
}

// The next occlusion handle: one process-wide counter from 1, so handles are unique across sets
// and never 0.
std::uint64_t nextOcclusionHandle();

// The occlusion engine the context queries ask. Query meshes are single-precision triangles
// relative to the querying initial shape's origin (`origin`, in world coordinates); matrices are
// column-major and map unit-cube or mesh coordinates to that frame. The exclusion key names the
// querying initial shape's own entry, which is never seen. Queries change nothing and may run on
// many threads at once.
class Occluder {
public:
    Occluder() = default;
    Occluder(const Occluder&) = delete;
    Occluder& operator=(const Occluder&) = delete;
    virtual ~Occluder() = default;

    // Whether the query lies inside the closed geometry of some matching entry, moved outwards by
    // the tolerance.
    virtual bool inside(util::TriangleMesh& query, const OcclusionOrigin& origin, double tolerance,
                        std::uint64_t exclusionKey, const std::wstring& label) const = 0;
    // Whether the query and the closed geometry of some matching entry, moved inwards by the
    // tolerance, intersect or one holds the other (the query only when queryClosed).
    virtual bool overlaps(util::TriangleMesh& query, bool queryClosed, const OcclusionOrigin& origin, double tolerance,
                          std::uint64_t exclusionKey, const std::wstring& label) const = 0;
    // Whether a query triangle and a triangle of some matching entry share a plane within the
    // tolerance and overlap in it.
    virtual bool touches(util::TriangleMesh& query, const OcclusionOrigin& origin, double tolerance,
                         std::uint64_t exclusionKey, const std::wstring& label) const = 0;
    // Smallest distance between the query scope's box and the scope boxes of the matching
    // entries: 1.7976931348623157e308 with none, negative when a distance did not converge.
    virtual double minimumDistance(const util::Matrixf& scope, const OcclusionOrigin& origin,
                                   std::uint64_t exclusionKey, const std::wstring& label) const = 0;
    // Appends the area of every matching entry.
    virtual void collectByLabel(std::vector<double>& out, std::uint64_t exclusionKey,
                                const std::wstring& label) const = 0;
    // Appends per matching entry its world box minimum (or maximum) on the axis (0 x, 1 y, 2 z)
    // less the origin's coordinate.
    virtual void collectForCompare(std::vector<double>& out, unsigned axis, bool useMaximum,
                                   const OcclusionOrigin& origin, std::uint64_t exclusionKey,
                                   const std::wstring& label) const = 0;
    // The number of matching entries.
    virtual std::uint64_t countByLabel(std::uint64_t exclusionKey, const std::wstring& label) const = 0;

protected:
    // Filled only while the occluder is built or written under exclusive access.
    OffsetDirectionCache mOffsetDirections;
};

} // namespace core
