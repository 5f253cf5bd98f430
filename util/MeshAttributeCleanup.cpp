/*
 * Shrinks or resets a mesh's normals, UVs and material data in place. Both merges have
 * findDuplicatePoints fill a map and a kept list, send polygon indices through the map, then pack
 * the kept entries. Both removals instead mark the entries in use, pack those and renumber the
 * indices. These four return how many entries went; 0 means no index was changed.
 */
#include "util/Mesh.h"
#include "util/VertexMerge.h"

#include <cmath>
#include <vector>

namespace util {

namespace {

// Replaces every index at or above start through the map (entry index - start).
void remapFrom(std::vector<std::uint32_t>& indices, const std::vector<std::uint32_t>& map, std::size_t start) {
    for (std::uint32_t& i : indices) {
        // With start 4 and map {4, 5, 4}, index 6 becomes map[2] = 4 and index 3 stays. Map values
        // are therefore full indices, not offsets from start. An index past the map is left as it
        // is.
        if (i >= start && i - start < map.size())
            i = map[i - start];
    }
}

} // namespace

std::size_t Mesh::mergeDuplicateNormals(float tolerance, std::size_t start) {
    std::vector<std::uint32_t> map;
    std::vector<std::uint32_t> kept;
    const std::size_t removed = findDuplicatePoints(normals, map, kept, tolerance, start);
    if (removed == 0)
        return 0;
    for (auto* list : {&faces, &points, &edges}) {
        for (Polygon& p : *list)
            remapFrom(p.normalIndices, map, start);
    }
    // Copying forward in place relies on kept being ascending, so no source is overwritten before
    // it is read. With 10 normals, start 4 and 2 removed, four kept entries fill slots 4 to 7 and
    // the size becomes 8.
    for (std::size_t k = 0; k < kept.size(); ++k)
        normals[start + k] = normals[kept[k]];
    normals.resize(normals.size() - removed);
    normals.shrink_to_fit();
    return removed;
}

// A uvSet of UV_SET_COUNT or more throws std::out_of_range from at().
std::size_t Mesh::mergeDuplicateUVs(std::size_t uvSet, float tolerance, std::size_t start) {
    std::vector<Vector2f>& uvs = uvSets.at(uvSet);
    if (uvs.empty() || start >= uvs.size())
        return 0;
    // The point search takes 3D input, so each UV is lifted to z = 0, which adds nothing to a
    // distance. Entries before start are included to keep positions equal to UV indices.
    std::vector<Vector3f> asPoints;
    asPoints.reserve(uvs.size());
    for (const Vector2f& uv : uvs)
        asPoints.push_back({uv.x, uv.y, 0.0f});
    std::vector<std::uint32_t> map;
    std::vector<std::uint32_t> kept;
    const std::size_t removed = findDuplicatePoints(asPoints, map, kept, tolerance, start);
    if (removed == 0)
        return 0;
    for (auto* list : {&faces, &points, &edges}) {
        for (Polygon& p : *list)
            remapFrom(p.uvIndices[uvSet], map, start);
    }
    for (std::size_t k = 0; k < kept.size(); ++k)
        uvs[start + k] = uvs[kept[k]];
    uvs.resize(uvs.size() - removed);
    uvs.shrink_to_fit();
    return removed;
}

std::size_t Mesh::removeUnusedUVs(std::size_t uvSet) {
    std::vector<Vector2f>& uvs = uvSets.at(uvSet);
    if (uvs.empty())
        return 0;
    std::vector<bool> used(uvs.size(), false);
    for (const Polygon& f : faces) {
        for (std::uint32_t i : f.uvIndices[uvSet]) {
            if (i < used.size())
                used[i] = true;
        }
    }
    std::vector<std::uint32_t> newIndex(uvs.size(), 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < uvs.size(); ++i) {
        if (!used[i])
            continue;
        newIndex[i] = static_cast<std::uint32_t>(next);
        // next never runs ahead of i, so no unread entry is overwritten. With four UVs of which 0
        // and 3 are used, newIndex ends as {0, 0, 0, 1} and two are removed.
        uvs[next++] = uvs[i];
    }
    const std::size_t removed = uvs.size() - next;
    // Nothing was dropped, so each entry was copied onto itself and the indices still hold.
    if (removed == 0)
        return 0;
    uvs.resize(next);
    for (Polygon& f : faces) {
        for (std::uint32_t& i : f.uvIndices[uvSet]) {
            if (i < newIndex.size())
                i = newIndex[i];
        }
    }
    return removed;
}

std::size_t Mesh::removeUnusedNormals() {
    if (normals.empty())
        return 0;
    const std::size_t before = normals.size();
    if (faces.empty() && edges.empty() && points.empty()) {
        normals.clear();
        return before;
    }
    // Every primitive kind counts: a mesh may hold faces and points at once.
    std::vector<bool> used(before, false);
    for (const auto* list : {&faces, &edges, &points}) {
        for (const Polygon& p : *list) {
            for (std::uint32_t i : p.normalIndices) {
                if (i < before)
                    used[i] = true;
            }
        }
    }
    std::vector<std::uint32_t> newIndex(before, 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < before; ++i) {
        if (!used[i])
            continue;
        newIndex[i] = static_cast<std::uint32_t>(next);
        normals[next++] = normals[i];
    }
    const std::size_t removed = before - next;
    if (removed == 0)
        return 0;
    normals.resize(next);
    for (auto* list : {&faces, &edges, &points}) {
        for (Polygon& p : *list) {
            for (std::uint32_t& i : p.normalIndices) {
                if (i < newIndex.size())
                    i = newIndex[i];
            }
        }
    }
    return removed;
}

void Mesh::removeVertexNormals() {
    normals.clear();
    for (auto* list : {&faces, &edges, &points}) {
        for (Polygon& p : *list)
            p.normalIndices.clear();
    }
    resetCache();
}

std::size_t Mesh::countShortNormals(float length) const {
    std::size_t n = 0;
    for (const Vector3f& v : normals) {
        // The comparison is strict: a normal exactly this long is not counted, nor is one whose
        // length is NaN.
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < length)
            ++n;
    }
    return n;
}

void Mesh::setMaterial(const Material& m) {
    material = m;
    // Both per-face lists are emptied together, so neither is left describing the other's old
    // contents.
    faceMaterials.clear();
    faceMaterialStarts.clear();
}

} // namespace util
