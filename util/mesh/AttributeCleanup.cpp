/*
 * Shrinks a mesh's tables of normals and UV coordinates while keeping the index lists of its
 * primitives in step. The merges get a map and a list of survivors from findDuplicatePoints,
 * renumber the primitives and then compact the table. The removals go through removeUnused, which
 * flags the values in use, compacts the table and then renumbers in a second pass. Both report how
 * many entries went, and zero means that neither table nor indices changed.
 */
#include "util/mesh/AttributeCleanup.h"

#include "util/VertexMerge.h"
#include "util/base/BatchThreads.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace util {

namespace {

// Replaces every index at or above start through the map (entry index - start).
void remapFrom(CornerIndexList& indices, const std::vector<std::uint32_t>& map, std::size_t start) {
    for (std::uint32_t& i : indices) {
        // The first test keeps the unsigned subtraction from wrapping, the second leaves indices
        // past the map alone. With start 10 and a map of {10, 11, 10}, index 12 becomes 10 and
        // index 4 stays.
        if (i >= start && i - start < map.size())
            i = map[i - start];
    }
}

// Lists from which a pass over a mesh's primitives is spread over the batch threads.
constexpr std::size_t PARALLEL_FROM = 65536;

struct UVIndicesOf {
    std::size_t set;
    CornerIndexList& operator()(Mesh::Polygon& p) const { return p.uvIndices[set]; }
};
struct NormalIndicesOf {
    CornerIndexList& operator()(Mesh::Polygon& p) const { return p.normalIndices; }
};

// Calls visit on every primitive of the list, on up to `threads` of the batch's threads when a
// batch is given and the list is long.
template <class Visit>
void forEachPrimitive(std::vector<Mesh::Polygon>& list, BatchThreads* batch, unsigned threads, const Visit& visit) {
    // On the batch, visit can run for different primitives at the same time, so it may write to
    // its own primitive but to shared data only through atomics.
    if (batch == nullptr || threads < 2 || list.size() < PARALLEL_FROM) {
        for (Mesh::Polygon& p : list)
            visit(p);
        return;
    }
    batch->runOn(threads, list.size(), 4096, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i)
            visit(list[i]);
    });
}

// Drops the values that no index of the lists' primitives names (indices out of range are left
// as they are), keeping the order of the rest, and renumbers the indices; the number dropped.
template <class Value, class IndicesOf>
std::size_t removeUnused(std::vector<Value>& values, std::initializer_list<std::vector<Mesh::Polygon>*> lists,
                         const IndicesOf& indicesOf, BatchThreads* batch, unsigned threads) {
    const std::size_t before = values.size();
    if (before == 0)
        return 0;
    std::vector<std::uint8_t> used(before, 0);
    for (auto* list : lists)
        forEachPrimitive(*list, batch, threads, [&](Mesh::Polygon& p) {
            // Primitives handled by different threads can name the same value, hence the atomic
            // store. Every store writes 1, so their order does not matter and relaxed is enough.
            for (const std::uint32_t i : indicesOf(p))
                if (i < before)
                    std::atomic_ref<std::uint8_t>(used[i]).store(1, std::memory_order_relaxed);
        });
    std::vector<std::uint32_t> newIndex(before, 0);
    std::size_t next = 0;
    // Compacts in place: next is never ahead of i, so no value is overwritten before it has been
    // moved. With used = {1, 0, 1}, newIndex becomes {0, 0, 1} and values[2] moves to slot 1.
    for (std::size_t i = 0; i < before; ++i) {
        if (used[i] == 0)
            continue;
        newIndex[i] = static_cast<std::uint32_t>(next);
        values[next++] = values[i];
    }
    const std::size_t removed = before - next;
    if (removed == 0)
        return 0;
    values.resize(next);
    // Takes the same lists as the marking pass, so an index below before was flagged there and has
    // a real entry in newIndex; the zeros of dropped values are not read.
    for (auto* list : lists)
        forEachPrimitive(*list, batch, threads, [&](Mesh::Polygon& p) {
            for (std::uint32_t& i : indicesOf(p))
                if (i < before)
                    i = newIndex[i];
        });
    return removed;
}

} // namespace

std::size_t mesh::mergeDuplicateNormals(Mesh& mesh, float tolerance, std::size_t start) {
    std::vector<std::uint32_t> map;
    std::vector<std::uint32_t> kept;
    const std::size_t removed = findDuplicatePoints(mesh.normals, map, kept, tolerance, start);
    if (removed == 0)
        return 0;
    for (auto* list : {&mesh.faces, &mesh.points, &mesh.edges}) {
        for (Mesh::Polygon& p : *list)
            remapFrom(p.normalIndices, map, start);
    }
    // kept names the survivors by their old position in the whole table, not relative to start;
    // slot start + k receives the k-th of them.
    for (std::size_t k = 0; k < kept.size(); ++k)
        mesh.normals[start + k] = mesh.normals[kept[k]];
    mesh.normals.resize(mesh.normals.size() - removed);
    mesh.normals.shrink_to_fit();
    return removed;
}

std::size_t mesh::mergeDuplicateUVs(Mesh& mesh, std::size_t uvSet, float tolerance, std::size_t start) {
    // at() is the range check for the set; the plain uvIndices[uvSet] below relies on it.
    std::vector<Vector2f>& uvs = mesh.uvSets.at(uvSet);
    if (uvs.empty() || start >= uvs.size())
        return 0;
    // With z at 0 the distance between two points equals that of their UVs, so the search for
    // points serves here too.
    std::vector<Vector3f> asPoints;
    asPoints.reserve(uvs.size());
    for (const Vector2f& uv : uvs)
        asPoints.push_back({uv.x, uv.y, 0.0f});
    std::vector<std::uint32_t> map;
    std::vector<std::uint32_t> kept;
    const std::size_t removed = findDuplicatePoints(asPoints, map, kept, tolerance, start);
    if (removed == 0)
        return 0;
    for (auto* list : {&mesh.faces, &mesh.points, &mesh.edges}) {
        for (Mesh::Polygon& p : *list)
            remapFrom(p.uvIndices[uvSet], map, start);
    }
    for (std::size_t k = 0; k < kept.size(); ++k)
        uvs[start + k] = uvs[kept[k]];
    uvs.resize(uvs.size() - removed);
    uvs.shrink_to_fit();
    return removed;
}

std::size_t mesh::removeUnusedUVs(Mesh& mesh, std::size_t uvSet) {
    return removeUnused(mesh.uvSets.at(uvSet), {&mesh.faces}, UVIndicesOf{uvSet}, nullptr, 1);
}

std::size_t mesh::removeUnusedUVs(Mesh& mesh, std::size_t uvSet, BatchThreads* batch, unsigned threads) {
    return removeUnused(mesh.uvSets.at(uvSet), {&mesh.faces}, UVIndicesOf{uvSet}, batch, threads);
}

std::size_t mesh::removeUnusedNormals(Mesh& mesh) {
    return mesh::removeUnusedNormals(mesh, nullptr, 1);
}

std::size_t mesh::removeUnusedNormals(Mesh& mesh, BatchThreads* batch, unsigned threads) {
    if (!mesh.normals.empty() && mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty()) {
        const std::size_t before = mesh.normals.size();
        mesh.normals.clear();
        return before;
    }
    // Every primitive kind counts: a mesh may hold faces and points at once.
    return removeUnused(mesh.normals, {&mesh.faces, &mesh.edges, &mesh.points}, NormalIndicesOf{}, batch, threads);
}

void mesh::removeVertexNormals(Mesh& mesh) {
    mesh.normals.clear();
    for (auto* list : {&mesh.faces, &mesh.edges, &mesh.points}) {
        for (Mesh::Polygon& p : *list)
            p.normalIndices.clear();
    }
    mesh.resetCache();
}

std::size_t mesh::countShortNormals(const Mesh& mesh, float length) {
    std::size_t n = 0;
    for (const Vector3f& v : mesh.normals) {
        // Strictly shorter: a zero normal counts for a length above 0, and a length of 0 counts
        // none.
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < length)
            ++n;
    }
    return n;
}

} // namespace util
