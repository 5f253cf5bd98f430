#include "util/PointOctree.h"
#include "util/RuntimeErrorST.h"
#include "util/VertexMerge.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

namespace util {

namespace {

double squaredDistance(const Vector3f& a, const Vector3f& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    const double dz = double(a.z) - double(b.z);
    return dx * dx + dy * dy + dz * dz;
}

// Done bits over all vertices; vertices below the candidate start and unmarked ones never join.
std::vector<bool> initialDone(std::size_t n, std::uint32_t candidateStart, const std::vector<bool>* marks) {
    std::vector<bool> done(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < candidateStart || (marks && (i >= marks->size() || !(*marks)[i])))
            done[i] = true;
    }
    return done;
}

std::string notFoundInOctreeText(const Vector3f& v) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "Merge failed : Vertex (" << v.x << ", " << v.y << ", " << v.z << ") not found in octree.";
    return text.str();
}

} // namespace

void findCloseVertexGroups(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                           std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups) {
    const std::size_t n = vertices.size();
    const double tol2 = double(tolerance) * double(tolerance);
    std::vector<bool> done = initialDone(n, candidateStart, marks);
    for (std::size_t l = first; l < n; ++l) {
        if (done[l])
            continue;
        std::vector<std::uint32_t> group;
        for (std::size_t k = candidateStart; k < l; ++k) {
            if (!done[k] && squaredDistance(vertices[k], vertices[l]) <= tol2) {
                group.push_back(static_cast<std::uint32_t>(k));
                break;
            }
        }
        group.push_back(static_cast<std::uint32_t>(l));
        done[l] = true;
        for (std::size_t m = l + 1; m < n; ++m) {
            if (!done[m] && squaredDistance(vertices[m], vertices[l]) <= tol2) {
                group.push_back(static_cast<std::uint32_t>(m));
                done[m] = true;
            }
        }
        done[group.front()] = true;
        if (group.size() >= 2)
            groups.push_back(std::move(group));
    }
}

void findCloseVertexGroupsOctree(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                                 std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups) {
    const std::size_t n = vertices.size();
    if (candidateStart >= n)
        return;
    const PointOctree octree(PointOctree::depthFor(n - candidateStart), vertices, candidateStart);
    std::vector<bool> done = initialDone(n, candidateStart, marks);
    std::vector<PointRef> found;
    for (std::size_t i = first; i < n; ++i) {
        if (done[i])
            continue;
        found.clear();
        octree.findWithin(vertices[i], tolerance, found);
        if (found.empty())
            throw RuntimeErrorST(notFoundInOctreeText(vertices[i]));
        if (found.size() == 1) {
            done[i] = true;
            continue;
        }
        std::sort(found.begin(), found.end(), [](const PointRef& a, const PointRef& b) { return a.index < b.index; });
        // Like the brute force: the lowest free entry (which may lie before first), then every
        // free entry from first on.
        std::vector<std::uint32_t> group;
        for (const PointRef& p : found) {
            const std::size_t v = p.index;
            if (done[v] || (!group.empty() && v < first))
                continue;
            group.push_back(static_cast<std::uint32_t>(v));
            done[v] = true;
        }
        done[i] = true;
        if (group.size() >= 2)
            groups.push_back(std::move(group));
    }
}

void removeFromMergeGroup(std::uint32_t vertex, std::vector<std::uint32_t>& group, std::vector<std::uint32_t>& groupOf) {
    const auto it = std::lower_bound(group.begin(), group.end(), vertex);
    if (it == group.end() || *it != vertex)
        return;
    if (group.size() == 2) {
        for (std::uint32_t v : group)
            groupOf[v] = NO_MERGE_GROUP;
        group.clear();
        return;
    }
    group.erase(it);
    groupOf[vertex] = NO_MERGE_GROUP;
}

std::size_t findDuplicatePoints(const std::vector<Vector3f>& points, std::vector<std::uint32_t>& map,
                                std::vector<std::uint32_t>& kept, float tolerance, std::size_t start) {
    const std::size_t n = points.size();
    if (start >= n)
        return 0;
    map.assign(n - start, 0);
    kept.clear();
    const double tol2 = double(tolerance) * double(tolerance);
    // Points before start take part as partners only: a point near one of them maps to it.
    std::unique_ptr<PointOctree> octree;
    if (useOctreeSearch(n, start))
        octree = std::make_unique<PointOctree>(PointOctree::depthFor(n), points, 0);
    std::vector<PointRef> found;
    std::size_t removed = 0;
    for (std::size_t i = start; i < n; ++i) {
        std::size_t earlier = i;
        if (octree) {
            found.clear();
            octree->findWithin(points[i], tolerance, found);
            if (found.empty())
                throw RuntimeErrorST(notFoundInOctreeText(points[i]));
            for (const PointRef& p : found)
                earlier = std::min<std::size_t>(earlier, p.index);
        } else {
            for (std::size_t j = 0; j < i; ++j) {
                if (squaredDistance(points[j], points[i]) <= tol2) {
                    earlier = j;
                    break;
                }
            }
        }
        if (earlier < start) {
            map[i - start] = static_cast<std::uint32_t>(earlier);
            ++removed;
        } else if (earlier < i) {
            map[i - start] = map[earlier - start];
            ++removed;
        } else {
            map[i - start] = static_cast<std::uint32_t>(start + kept.size());
            kept.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return removed;
}

} // namespace util
