/*
 * Holds the shapes of one initial shape and answers geometric and label queries against them. The
 * id map owns each entry, while the octree keeps a plain pointer to it beside the box of its
 * placed vertices, so the two must change together. The three mesh tests share one routine that
 * culls by box, places the remaining closed meshes with the test's offset and compares triangles.
 * The distance, area and count queries walk the map, and the compare query reads the boxes kept in
 * the octree.
 */
#include "occlusion/IntraOccluder.h"

#include "occlusion/OccluderGeometry.h"

#include "util/Mesh.h"
#include "util/OBB.h"
#include "util/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace core {

namespace {

constexpr std::uint32_t OCTREE_DEPTH = 5;
constexpr double HUGE_D = 1.7976931348623157e308;
// Widens the query box slightly even at tolerance 0, so an entry whose box just meets the query is
// less easily lost to float rounding.
constexpr double QUERY_MARGIN = 1e-6;

util::Matrixd widened(const util::Matrixf& m) {
    util::Matrixd d;
    for (int i = 0; i < 16; ++i)
        d.m[i] = m.m[i];
    return d;
}

// A box without extent cannot grow by doubling, and a root without meshes has a negative extent.
float startingHalfSize(float halfSize) {
    return halfSize > 0.0f ? halfSize : 0.0f;
}

} // namespace

IntraOccluder::IntraOccluder(const std::array<float, 3>& centre, float halfSize)
    : mOctree(OCTREE_DEPTH, centre, startingHalfSize(halfSize)), mTriangleMeshes(INTRA_OCCLUDER_CACHE_KIND) {}

IntraOccluder::~IntraOccluder() = default;

// The entry is built in full before the map or the octree change, so a throw from the mesh caches
// leaves both as they were.
void IntraOccluder::addShape(std::uint64_t id, const std::vector<const util::Mesh*>& meshes,
                             const util::Matrixf& geometryTransform, const util::Matrixf& scopeTransform, double area,
                             const OcclusionLabel& label) {
    if (meshes.empty())
        return;
    // The octree points at the entry held under the id: replacing it would leave a dangling item.
    if (mEntries.count(id) != 0)
        throw std::logic_error("IntraOccluder::addShape : the shape is already an entry");
    auto entry = std::make_unique<ShapeEntry>();
    entry->geometryTransform = geometryTransform;
    entry->scopeTransform = scopeTransform;
    entry->area = area;
    entry->label = label;
    // testMeshes turns the directions with a scale-free matrix, so the scale has to enter here,
    // where they are fetched.
    const std::array<float, 3> scale = matrixColumnLengths(geometryTransform);
    constexpr float big = std::numeric_limits<float>::max();
    // Starts inverted so that the first vertex sets both ends: x values 5 and then 2 give 5..5 and
    // then 2..5.
    Octree::Box box{big, big, big, -big, -big, -big};
    const auto& e = geometryTransform.m;
    entry->meshes.reserve(meshes.size());
    for (const util::Mesh* mesh : meshes) {
        std::shared_ptr<util::TriangleMesh> triangles = mTriangleMeshes.get(*mesh);
        std::shared_ptr<const OffsetDirections> directions;
        // An open mesh keeps a null pointer, which makes testMeshes skip it; its vertices still
        // widen the box.
        if (mesh->isClosedSurface())
            directions = mOffsetDirections.get(triangles, scale);
        const std::vector<float>& v = triangles->vertices;
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            const float p[3] = {v[i] * e[0] + v[i + 1] * e[4] + v[i + 2] * e[8] + e[12],
                                v[i] * e[1] + v[i + 1] * e[5] + v[i + 2] * e[9] + e[13],
                                v[i] * e[2] + v[i + 1] * e[6] + v[i + 2] * e[10] + e[14]};
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], p[a]);
                box[3 + a] = std::max(box[3 + a], p[a]);
            }
        }
        entry->meshes.emplace_back(std::move(triangles), std::move(directions));
    }
    ShapeEntry* raw = entry.get();
    mEntries.emplace(id, std::move(entry));
    try {
        mOctree.ensureContains(box);
        mOctree.insert(box, raw);
    } catch (...) {
        // The pointer leaves the octree while the entry is still alive; erasing the entry first
        // would leave the tree pointing at freed memory.
        mOctree.remove(box, raw);
        mEntries.erase(id);
        throw;
    }
}

// The flag is set rather than counted, so a repeated id does no harm and one enabling call undoes
// several disabling ones. Listed ids without an entry are skipped; addShape makes none for a shape
// without meshes.
void IntraOccluder::setEntriesEnabled(std::int32_t queryId, bool enabled) {
    const auto list = exclusionLists.find(static_cast<std::uint64_t>(queryId));
    if (list == exclusionLists.end())
        return;
    for (const std::uint64_t id : list->second) {
        const auto it = mEntries.find(id);
        if (it != mEntries.end())
            it->second->enabled = enabled;
    }
}

bool IntraOccluder::testMeshes(OccluderMeshTest test, util::TriangleMesh& query, bool queryClosed, double tolerance,
                               const std::wstring& label) const {
    Octree::Box box = getTriangleMeshBounds(query);
    // The octree boxes hold the geometry before any offset, so the query box grows instead: with
    // tolerance 0.5 an x range of 0 to 1 becomes about -0.5 to 1.5. Overlaps moves the geometry
    // inwards, so the plain box is enough.
    if (test != OccluderMeshTest::Overlaps) {
        const float margin = static_cast<float>(tolerance + QUERY_MARGIN);
        for (int a = 0; a < 3; ++a) {
            box[a] -= margin;
            box[3 + a] += margin;
        }
    }
    const double offset = occluderOffset(test, tolerance);

    std::vector<float> placed;
    for (const ShapeEntry* shape : mOctree.queryValues(box)) {
        if (!shape->enabled || !labelMatches(label, shape->label))
            continue;
        const util::Matrixf r = rotationWithoutScale(shape->geometryTransform);
        for (const auto& [mesh, directions] : shape->meshes) {
            if (!directions || directions->empty())
                continue;
            placeOccluderMesh(placed, *mesh, directions.get(), shape->geometryTransform, r, offset);
            if (placedMeshCounts(test, query, queryClosed, placed, mesh->indices, tolerance))
                return true;
        }
    }
    return false;
}

bool IntraOccluder::inside(util::TriangleMesh& query, const OcclusionOrigin&, double tolerance, std::uint64_t,
                           const std::wstring& label) const {
    return testMeshes(OccluderMeshTest::Inside, query, false, tolerance, label);
}

bool IntraOccluder::overlaps(util::TriangleMesh& query, bool queryClosed, const OcclusionOrigin&, double tolerance,
                             std::uint64_t, const std::wstring& label) const {
    return testMeshes(OccluderMeshTest::Overlaps, query, queryClosed, tolerance, label);
}

bool IntraOccluder::touches(util::TriangleMesh& query, const OcclusionOrigin&, double tolerance, std::uint64_t,
                            const std::wstring& label) const {
    // Only the first triangle's indices are compared: 4, 4, 7 spans no plane and ends the query
    // before the octree is asked.
    const auto& idx = query.indices;
    if (idx.size() < 3 || idx[0] == idx[1] || idx[0] == idx[2] || idx[1] == idx[2])
        return false;
    return testMeshes(OccluderMeshTest::Touches, query, false, tolerance, label);
}

double IntraOccluder::minimumDistance(const util::Matrixf& scope, const OcclusionOrigin&, std::uint64_t,
                                      const std::wstring& label) const {
    const util::OBB<double> queryBox(widened(scope).m);
    double result = HUGE_D;
    for (const auto& [id, shape] : mEntries) {
        if (!labelMatches(label, shape->label))
            continue;
        const double d = util::obbDistance(queryBox, util::OBB<double>(widened(shape->scopeTransform).m));
        // A NaN (a non-finite scope) is a failed distance, like -1: it stays the answer.
        if (std::isnan(d))
            return d;
        // A distance of -1 wins this comparison and no later real distance is below it, so the
        // failure reaches the caller.
        if (d < result)
            result = d;
    }
    return result;
}

void IntraOccluder::collectByLabel(std::vector<double>& out, std::uint64_t, const std::wstring& label) const {
    for (const auto& [id, shape] : mEntries) {
        if (labelMatches(label, shape->label))
            out.push_back(shape->area);
    }
}

void IntraOccluder::collectForCompare(std::vector<double>& out, unsigned axis, bool useMaximum, const OcclusionOrigin&,
                                      std::uint64_t, const std::wstring& label) const {
    // A larger axis would read past the six values of a box.
    if (axis > 2)
        return;
    for (const std::size_t node : mOctree.collectNodes()) {
        for (const auto& item : mOctree.getNode(node).items) {
            // Box minima sit at 0 to 2 and maxima at 3 to 5, so the maximum on axis 1 is element
            // 4.
            if (labelMatches(label, item.value->label))
                out.push_back(double(useMaximum ? item.box[3 + axis] : item.box[axis]));
        }
    }
}

std::uint64_t IntraOccluder::countByLabel(std::uint64_t, const std::wstring& label) const {
    std::uint64_t count = 0;
    for (const auto& [id, shape] : mEntries)
        count += labelMatches(label, shape->label) ? 1 : 0;
    return count;
}

} // namespace core
