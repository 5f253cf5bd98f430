/*
 * Welds close vertices of a mesh in two stages: groups of near vertices are searched for, then
 * merged into one vertex each. mergeVertices narrows the range, picks a search by size and passes
 * the groups to weldGroups, which lets the guards split them before it renumbers anything. The
 * groups and their inverse table, vertex to group, travel through the guards together and must
 * agree when the numbering starts. Face clean-up and new face normals follow even if nothing was
 * welded.
 */
#include "util/mesh/VertexWeld.h"

#include "util/VertexMerge.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/MergeFaces.h"
#include "util/mesh/MergeGuards.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace util {

namespace {

constexpr std::uint32_t NO_GROUP = NO_MERGE_GROUP;

// Welding in hole mode ends by joining holes of one outer face that now share an edge.
void mergeFacesAfterHoleWeld(Mesh& mesh, bool keepFaces, std::vector<bool>* marks) {
    util::mesh::mergeFaces(mesh, -1.0f, false, keepFaces, marks, false);
}

// The guards and the renumbering of mergeVertices; returns the vertices merged away.
std::size_t weldGroups(Mesh& mesh, MergeGroups& groups, std::uint32_t first, float tolerance, bool holeMode,
                       std::vector<bool>* marks) {
    // The inverse of the groups, so that a vertex's group is found without a search; vertices in
    // no group keep NO_GROUP.
    const std::size_t n = mesh.vertices.size();
    std::vector<std::uint32_t> groupOf(n, NO_GROUP);
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        for (std::uint32_t v : groups[g])
            groupOf[v] = g;
    }
    mesh::splitPinchingMerges(mesh, groups, groupOf);
    if (!mesh.holes.empty()) {
        if (holeMode)
            mesh::splitHoleMergesStrict(mesh, groups, groupOf, first);
        else
            mesh::splitHoleMerges(mesh, groups, groupOf, first);
    }
    if (tolerance > 0.15f)
        mesh::splitFlippingMerges(mesh, groups, groupOf);

    // Kept vertices from first on are numbered on from first; a merged one takes the number of
    // its representative.
    std::vector<std::uint32_t> newIndex(n);
    for (std::uint32_t v = 0; v < first; ++v)
        newIndex[v] = v;
    std::uint32_t next = first;
    // The front of a group is its representative and survives; the other members are merged into
    // it.
    const auto isMerged = [&](std::uint32_t v) { return groupOf[v] != NO_GROUP && groups[groupOf[v]].front() != v; };
    // All kept vertices are numbered before any merged one, so a representative's new number is
    // known wherever it stands. With first 0, five vertices and the group {1, 3}, the kept 0, 1,
    // 2, 4 become 0, 1, 2, 3 and vertex 3 becomes 1.
    for (std::uint32_t v = first; v < n; ++v) {
        if (!isMerged(v))
            newIndex[v] = next++;
    }
    std::size_t removed = 0;
    for (std::uint32_t v = first; v < n; ++v) {
        if (!isMerged(v))
            continue;
        const std::uint32_t rep = groups[groupOf[v]].front();
        newIndex[v] = rep >= first ? newIndex[rep] : rep;
        ++removed;
    }
    if (removed == 0)
        return 0;
    // Faces, and edges and points too, so that no index is left pointing past the compacted
    // vertices.
    for (auto* list : {&mesh.faces, &mesh.edges, &mesh.points}) {
        for (Mesh::Polygon& p : *list) {
            for (std::uint32_t& v : p.indices) {
                if (v >= first && v < n)
                    v = newIndex[v];
            }
        }
    }
    // Moving in place works because a kept vertex's new number is never above its old one and the
    // loop ascends, so no vertex is overwritten before it has been moved.
    for (std::uint32_t v = first; v < n; ++v) {
        if (!isMerged(v))
            mesh.vertices[newIndex[v]] = mesh.vertices[v];
    }
    mesh.vertices.resize(next);
    if (marks) {
        // A surviving vertex is marked if any vertex merged into it was marked.
        std::vector<bool> moved(next, false);
        for (std::size_t v = 0; v < n && v < marks->size(); ++v) {
            if ((*marks)[v])
                moved[newIndex[v]] = true;
        }
        *marks = std::move(moved);
    }
    mesh.resetCache();
    return removed;
}

} // namespace

std::size_t mesh::mergeVertices(Mesh& mesh, float tolerance, std::uint32_t first, std::uint32_t candidateStart,
                                bool keepFaces, std::vector<std::uint32_t>* removedFaces, bool holeMode,
                                std::vector<bool>* marks) {
    if (mesh.faces.empty())
        return 0;
    const std::size_t n = mesh.vertices.size();
    std::size_t start = std::min<std::size_t>(candidateStart, n);
    std::size_t from = first;
    if (marks) {
        // Marks move both starts up to the first marked vertex at or after them. If none is
        // marked, both end at n and the search is skipped. Entries past the end of the marks count
        // as unmarked.
        const auto marked = [marks](std::size_t i) { return i < marks->size() && (*marks)[i]; };
        while (start < n && !marked(start))
            ++start;
        from = std::max(from, start);
        while (from < n && !marked(from))
            ++from;
    }
    std::size_t removed = 0;
    if (n > 0 && from < n) {
        MergeGroups groups;
        const auto f32 = static_cast<std::uint32_t>(from);
        const auto s32 = static_cast<std::uint32_t>(start);
        // The direct searches serve short ranges, or a short tail of a medium one: 50000 vertices
        // with the last 100 open to merging go here, while with 200 they go to the octree.
        if (n - start < 1000 || (n - start < 100000 && n - from < 120)) {
            if (useGridSearch(n, from))
                findCloseVertexGroupsOnGridOrBruteForce(mesh.vertices, tolerance, f32, s32, marks, groups);
            else
                findCloseVertexGroups(mesh.vertices, tolerance, f32, s32, marks, groups);
        } else
            findCloseVertexGroupsOctree(mesh.vertices, tolerance, f32, s32, marks, groups);
        if (!groups.empty())
            removed = weldGroups(mesh, groups, f32, tolerance, holeMode, marks);
    }
    mesh::cleanupFaceIndices(mesh, keepFaces, true, removedFaces, false);
    if (!keepFaces)
        mesh::removeUnusedVertices(mesh, marks);
    mesh::updateFaceNormals(mesh);
    if (holeMode)
        mergeFacesAfterHoleWeld(mesh, keepFaces, marks);
    // Counts welded vertices only, not those that removeUnusedVertices dropped.
    return removed;
}

} // namespace util
