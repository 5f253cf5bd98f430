/*
 * Stores groups of placed meshes and answers spatial and label queries against them. Each added
 * tree becomes one entry with its own octree of shapes, and an outer octree holds the entries, so
 * a mesh test narrows down to entries, then shapes, then meshes. Entries are owned by a map keyed
 * by handle, while the octrees hold bare pointers into them, so an entry has to leave the octree
 * before it leaves the map. Adding and disposing take the lock exclusively; queries share it.
 */
#include "occlusion/InterOccluder.h"

#include "occlusion/OccluderGeometry.h"
#include "xml/XMLWriters.h"

#include "gnrx/LogFormatter.h"
#include "util/Mesh.h"
#include "util/OBB.h"
#include "util/TriangleMesh.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <stdexcept>

namespace core {

namespace {

// The largest finite double. It seeds empty boxes and is also what minimumDistance returns when
// nothing matches.
constexpr double HUGE_D = 1.7976931348623157e308;
constexpr std::uint32_t ENTRY_OCTREE_DEPTH = 5;
// Added to the tolerance when the search box is widened, so that a shape right at the limit isn't
// lost to rounding.
constexpr double QUERY_MARGIN = 1e-6;

using Box = InterOccluder::Box;

// Minimum above maximum, so the first point or box merged in replaces both ends.
Box emptyBox() {
    return {HUGE_D, HUGE_D, HUGE_D, -HUGE_D, -HUGE_D, -HUGE_D};
}

void widen(Box& box, const Box& other) {
    for (int a = 0; a < 3; ++a) {
        box[a] = std::min(box[a], other[a]);
        box[3 + a] = std::max(box[3 + a], other[3 + a]);
    }
}

// Vertices mapped by the transform in single precision, then moved by the origin in double.
Box worldBoxOf(const std::vector<const util::Mesh*>& meshes, const util::Matrixf& m, const OcclusionOrigin& origin) {
    Box box = emptyBox();
    const auto& e = m.m;
    for (const util::Mesh* mesh : meshes) {
        for (const util::Vector3f& v : mesh->vertices) {
            const float p[3] = {v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12],
                                v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13],
                                v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]};
            for (int a = 0; a < 3; ++a) {
                // The origin is added in double because single precision can't hold both a large
                // origin and a small offset: near 10,000,000 a float steps in whole units.
                const double w = double(p[a]) + origin[a];
                box[a] = std::min(box[a], w);
                box[3 + a] = std::max(box[3 + a], w);
            }
        }
    }
    return box;
}

// Translation by (entry origin - query origin), computed in double and kept in single precision.
util::Matrixf originShift(const OcclusionOrigin& entry, const OcclusionOrigin& query) {
    util::Matrixf t = util::Matrixf::identity();
    // Subtracting before narrowing keeps the difference exact where it matters: 10,000,000.25
    // minus 10,000,000 gives 0.25, whereas two floats would give 0.
    for (int a = 0; a < 3; ++a)
        t.m[12 + a] = static_cast<float>(entry[a] - query[a]);
    return t;
}

util::Matrixd widened(const util::Matrixf& m) {
    util::Matrixd d;
    for (int i = 0; i < 16; ++i)
        d.m[i] = m.m[i];
    return d;
}

// Starts at 1, which leaves 0 free to mean no entry: addShapeTree returns it for an empty tree and
// dispose ignores it.
std::atomic<std::uint64_t> handleCounter{1};

} // namespace

std::uint64_t nextOcclusionHandle() {
    return handleCounter.fetch_add(1);
}

// The starting octree is only a placeholder around zero; addShapeTree calls ensureContains before
// each insert.
InterOccluder::InterOccluder()
    : mOctree(ENTRY_OCTREE_DEPTH, {0.0, 0.0, 0.0}, 1.0), mTriangleMeshes(INTER_OCCLUDER_CACHE_KIND) {}

InterOccluder::~InterOccluder() = default;

// Finds the smallest depth at which a full tree with eight children per node has at least n nodes,
// limited to 1 to 4. For n = 10, two levels give 1 + 8 = 9 nodes, too few, so the result is 3; the
// formula agrees, as the cube root of 71 is about 4.14 and its base-2 logarithm about 2.05.
std::uint32_t InterOccluder::shapeOctreeDepth(std::size_t n) {
    const double d = std::ceil(std::log(std::pow(7.0 * double(n) + 1.0, 1.0 / 3.0)) / std::log(2.0));
    return std::min<std::uint32_t>(4, d < 1.0 ? 1u : static_cast<std::uint32_t>(d));
}

std::uint64_t InterOccluder::addShapeTree(const std::vector<std::vector<const util::Mesh*>>& groups,
                                          const std::vector<util::Matrixf>& geometryTransforms,
                                          const std::vector<util::Matrixf>& scopeTransforms,
                                          const std::vector<double>& areas, const std::vector<OcclusionLabel>& labels,
                                          const OcclusionOrigin& origin, const std::string& name) {
    const std::size_t n = groups.size();
    if (n == 0)
        return 0;
    // Checked before the lock and before any change, so a mismatch leaves the stored entries as
    // they were.
    if (geometryTransforms.size() != n || scopeTransforms.size() != n || areas.size() != n || labels.size() != n)
        throw std::invalid_argument("InterOccluder::addShapeTree : one transform, area and label per shape");

    // Boxes are worked out before the lock is taken, so queries aren't held up while all the
    // vertices are transformed.
    std::vector<Box> shapeBoxes(n);
    Box treeBox = emptyBox();
    for (std::size_t i = 0; i < n; ++i) {
        shapeBoxes[i] = worldBoxOf(groups[i], geometryTransforms[i], origin);
        widen(treeBox, shapeBoxes[i]);
    }
    const std::uint32_t depth = shapeOctreeDepth(n);
    std::array<double, 3> centre;
    double extent = 0.0;
    for (int a = 0; a < 3; ++a) {
        centre[a] = (treeBox[a] + treeBox[3 + a]) * 0.5;
        extent = std::max(extent, treeBox[3 + a] - treeBox[a]);
    }

    std::unique_lock lock(mLock);
    // The node is a cube around the centre, sized by the longest side. Half of that side would
    // just fit; 0.55 leaves a tenth to spare, so a longest side of 10 gives 5.5 instead of 5.
    auto entry = std::make_unique<ShapeTreeEntry>(depth, centre, 0.55 * extent);
    entry->worldBox = treeBox;
    entry->origin = origin;
    entry->name = name;
    entry->shapes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto shape = std::make_unique<ShapeEntry>();
        shape->geometryTransform = geometryTransforms[i];
        shape->scopeTransform = scopeTransforms[i];
        shape->area = areas[i];
        shape->label = labels[i];
        shape->worldBox = shapeBoxes[i];
        const std::array<float, 3> scale = matrixColumnLengths(geometryTransforms[i]);
        shape->meshes.reserve(groups[i].size());
        for (const util::Mesh* mesh : groups[i]) {
            std::shared_ptr<util::TriangleMesh> triangles = mTriangleMeshes.get(*mesh);
            std::shared_ptr<const OffsetDirections> directions;
            // Open meshes keep null directions, and testMeshes skips such meshes, so they never
            // produce a hit there. They still count for the box, distance, area and label queries.
            if (mesh->isClosedSurface())
                directions = mOffsetDirections.get(triangles, scale);
            shape->meshes.emplace_back(std::move(triangles), std::move(directions));
        }
        entry->octree.ensureContains(shape->worldBox);
        // The octree keeps the bare pointer. It stays valid when the shapes vector grows, because
        // the vector moves only the owning pointers and not the shapes.
        entry->octree.insert(shape->worldBox, shape.get());
        entry->shapes.push_back(std::move(shape));
    }
    // Only a whole entry goes in: the handle is drawn last, the map and the octree take it together.
    const std::uint64_t handle = nextOcclusionHandle();
    entry->handle = handle;
    ShapeTreeEntry* raw = entry.get();
    mEntries.emplace(handle, std::move(entry));
    try {
        mOctree.ensureContains(treeBox);
        mOctree.insert(treeBox, raw);
    } catch (...) {
        // Undoes both steps, so a failed insert leaves no entry behind. The octree goes first,
        // because erasing from the map destroys the entry that raw points to.
        mOctree.remove(treeBox, raw);
        mEntries.erase(handle);
        throw;
    }
    return handle;
}

// Zero handles are ignored, and unknown ones are logged and skipped without stopping the rest. A
// handle given twice is therefore removed once and logged the second time.
void InterOccluder::dispose(const std::vector<std::uint64_t>& handles) {
    std::unique_lock lock(mLock);
    bool removed = false;
    for (const std::uint64_t handle : handles) {
        if (handle == 0)
            continue;
        const auto it = mEntries.find(handle);
        if (it == mEntries.end()) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "InterOccluder::dispose() : illegal handle %u!") %
                static_cast<unsigned long long>(handle);
            continue;
        }
        // Has to come before the erase: it needs the entry's box, and the octree would otherwise
        // keep a pointer to a destroyed entry.
        mOctree.remove(it->second->worldBox, it->second.get());
        mEntries.erase(it);
        removed = true;
    }
    // Runs once after the loop, when the removed entries have given up their shared triangle
    // meshes.
    if (removed)
        mTriangleMeshes.prune();
    if (mEntries.empty())
        mOctree.refit();
}

// Common path of inside, overlaps and touches: the world box of the query picks candidates in both
// octrees, then each closed mesh with offset directions is placed and tested until the first hit.
// The work is done relative to the query's origin, so coordinates stay small enough for single
// precision.
bool InterOccluder::testMeshes(OccluderMeshTest test, util::TriangleMesh& query, bool queryClosed,
                               const OcclusionOrigin& origin, double tolerance, std::uint64_t exclusionKey,
                               const std::wstring& label) const {
    const OccluderBox bounds = getTriangleMeshBounds(query);
    // An overlap test searches the plain bounds. The other tests reach further: a tolerance of
    // 0.01 widens the box by 0.010001 on every side.
    const double margin = test == OccluderMeshTest::Overlaps ? 0.0 : tolerance + QUERY_MARGIN;
    Box box;
    for (int a = 0; a < 3; ++a) {
        box[a] = double(bounds[a]) + origin[a] - margin;
        box[3 + a] = double(bounds[3 + a]) + origin[a] + margin;
    }
    const double offset = occluderOffset(test, tolerance);

    std::shared_lock lock(mLock);
    // One buffer, handed to placeOccluderMesh for each mesh in turn, so its storage can be reused.
    std::vector<float> placed;
    for (const ShapeTreeEntry* entry : mOctree.queryValues(box)) {
        // Lets a caller leave out one entry, such as its own. Handles start at 1, so a key of 0
        // excludes nothing.
        if (entry->handle == exclusionKey)
            continue;
        const util::Matrixf shift = originShift(entry->origin, origin);
        for (const ShapeEntry* shape : entry->octree.queryValues(box)) {
            if (!labelMatches(label, shape->label))
                continue;
            // Looks for a usable mesh first, so that shapes with only open meshes don't cost the
            // matrix work below.
            bool anyClosed = false;
            for (const auto& [mesh, directions] : shape->meshes)
                anyClosed = anyClosed || (directions && !directions->empty());
            if (!anyClosed)
                continue;
            util::Matrixf m;
            util::Matrixf::multiply(m, shift, shape->geometryTransform);
            // Taken from the geometry transform alone, since the shift is a pure translation and
            // has no effect on rotation.
            const util::Matrixf r = rotationWithoutScale(shape->geometryTransform);
            for (const auto& [mesh, directions] : shape->meshes) {
                if (!directions || directions->empty())
                    continue;
                placeOccluderMesh(placed, *mesh, directions.get(), m, r, offset);
                if (placedMeshCounts(test, query, queryClosed, placed, mesh->indices, tolerance))
                    return true;
            }
        }
    }
    return false;
}

bool InterOccluder::inside(util::TriangleMesh& query, const OcclusionOrigin& origin, double tolerance,
                           std::uint64_t exclusionKey, const std::wstring& label) const {
    return testMeshes(OccluderMeshTest::Inside, query, false, origin, tolerance, exclusionKey, label);
}

bool InterOccluder::overlaps(util::TriangleMesh& query, bool queryClosed, const OcclusionOrigin& origin,
                             double tolerance, std::uint64_t exclusionKey, const std::wstring& label) const {
    return testMeshes(OccluderMeshTest::Overlaps, query, queryClosed, origin, tolerance, exclusionKey, label);
}

bool InterOccluder::touches(util::TriangleMesh& query, const OcclusionOrigin& origin, double tolerance,
                            std::uint64_t exclusionKey, const std::wstring& label) const {
    // Only the first triangle is examined. Fewer than three indices, or a repeated one as in {4,
    // 4, 7}, gives false before any search.
    const auto& idx = query.indices;
    if (idx.size() < 3 || idx[0] == idx[1] || idx[0] == idx[2] || idx[1] == idx[2])
        return false;
    return testMeshes(OccluderMeshTest::Touches, query, false, origin, tolerance, exclusionKey, label);
}

// Compares oriented boxes built from the scope transforms, not the meshes. Every entry is visited
// without the octree, because the nearest shape may be at any distance and there is no box to
// search with.
double InterOccluder::minimumDistance(const util::Matrixf& scope, const OcclusionOrigin& origin,
                                      std::uint64_t exclusionKey, const std::wstring& label) const {
    const util::OBB<double> queryBox(widened(scope).m);
    std::shared_lock lock(mLock);
    double result = HUGE_D;
    for (const auto& [handle, entry] : mEntries) {
        if (handle == exclusionKey)
            continue;
        const util::Matrixf shift = originShift(entry->origin, origin);
        for (const auto& shape : entry->shapes) {
            if (!labelMatches(label, shape->label))
                continue;
            util::Matrixf m;
            util::Matrixf::multiply(m, shift, shape->scopeTransform);
            const double d = util::obbDistance(queryBox, util::OBB<double>(widened(m).m));
            if (d < result)
                result = d;
        }
    }
    return result;
}

// Appends the areas that were passed to addShapeTree; what out already holds is kept.
void InterOccluder::collectByLabel(std::vector<double>& out, std::uint64_t exclusionKey,
                                   const std::wstring& label) const {
    std::shared_lock lock(mLock);
    for (const auto& [handle, entry] : mEntries) {
        if (handle == exclusionKey)
            continue;
        for (const auto& shape : entry->shapes) {
            if (labelMatches(label, shape->label))
                out.push_back(shape->area);
        }
    }
}

// Appends one end of each matching shape's world box along the axis, relative to the caller's
// origin: a maximum of 12.5 with origin 10 gives 2.5. An axis above 2 leaves out untouched.
void InterOccluder::collectForCompare(std::vector<double>& out, unsigned axis, bool useMaximum,
                                      const OcclusionOrigin& origin, std::uint64_t exclusionKey,
                                      const std::wstring& label) const {
    if (axis > 2)
        return;
    std::shared_lock lock(mLock);
    for (const auto& [handle, entry] : mEntries) {
        if (handle == exclusionKey)
            continue;
        // Goes through the octree nodes, whose items carry the boxes, so values come in node order
        // and not in the order the shapes were added.
        for (const std::size_t node : entry->octree.collectNodes()) {
            for (const auto& item : entry->octree.getNode(node).items) {
                if (labelMatches(label, item.value->label))
                    out.push_back((useMaximum ? item.box[3 + axis] : item.box[axis]) - origin[axis]);
            }
        }
    }
}

std::uint64_t InterOccluder::countByLabel(std::uint64_t exclusionKey, const std::wstring& label) const {
    std::shared_lock lock(mLock);
    std::uint64_t count = 0;
    for (const auto& [handle, entry] : mEntries) {
        if (handle == exclusionKey)
            continue;
        for (const auto& shape : entry->shapes)
            count += labelMatches(label, shape->label) ? 1 : 0;
    }
    return count;
}

void InterOccluder::writeDebugXML(std::ostream& out) const {
    std::shared_lock lock(mLock);
    // Entries are listed from the outer octree and not from the map, so the output shows what the
    // mesh tests can find.
    const std::vector<ShapeTreeEntry*> entries = mOctree.collectValues();
    util::xmlWriteAttribute(out, L"entriesCount", static_cast<std::int32_t>(entries.size()));
    for (const ShapeTreeEntry* entry : entries) {
        out << "\n<entry>";
        util::xmlWriteAttribute(out, L"name", util::toUTF16FromUTF8(entry->name).c_str());
        util::xmlWriteAttribute(out, static_cast<std::int64_t>(entry->handle));
        out << "\n</entry>";
    }
}

// Even these small getters take the shared lock, since addShapeTree or dispose may be changing the
// containers on another thread.
std::size_t InterOccluder::entryCount() const {
    std::shared_lock lock(mLock);
    return mEntries.size();
}

std::size_t InterOccluder::cachedTriangleMeshCount() const {
    std::shared_lock lock(mLock);
    return mTriangleMeshes.size();
}

std::array<double, 3> InterOccluder::octreeCentre() const {
    std::shared_lock lock(mLock);
    return mOctree.getCentre();
}

double InterOccluder::octreeHalfSize() const {
    std::shared_lock lock(mLock);
    return mOctree.getHalfSize();
}

} // namespace core
