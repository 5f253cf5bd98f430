// Faces that run through the same vertex cycle as an earlier face.
#include "util/mesh/DuplicateFaces.h"

namespace util {

namespace {

// Empties the face and its holes.
void removeWithHoles(std::vector<Mesh::Polygon>& faces, const Mesh::HoleMap& holeMap, std::uint32_t f) {
    faces[f].clear();
    if (const std::vector<std::uint32_t>* holes = holeMap.getHoles(f)) {
        for (std::uint32_t h : *holes) {
            if (h < faces.size())
                faces[h].clear();
        }
    }
}

} // namespace

namespace mesh {

using HoleMap = Mesh::HoleMap;

std::size_t removeDuplicateFaces(Mesh& mesh, int mode, bool compareAttributes, std::vector<bool>* selection) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    if (faces.empty())
        return 0;
    // Mode 1 is not a detection of its own: neither winding is enabled.
    const bool sameWinding = mode == 2;
    const bool oppositeWinding = mode == 0 || mode == 2;
    if (!sameWinding && !oppositeWinding)
        return 0;
    const HoleMap holeMap(holes);
    // The faces per vertex in ascending order (holes skipped), as flat arrays: offsets into one
    // list, so a large mesh costs no allocation per vertex.
    auto isCandidate = [&](std::uint32_t v) {
        return v < vertices.size() && (selection == nullptr || (v < selection->size() && (*selection)[v]));
    };
    std::vector<std::uint32_t> offsets(vertices.size() + 1, 0);
    // Faces kept out of the vertex lists: holes, and faces no other face can pair with.
    std::vector<bool> leftOut(faces.size(), false);
    for (const auto& [hole, outer] : holeMap.outerByHole) {
        if (hole < faces.size())
            leftOut[hole] = true;
    }
    // Faces of one cycle have equal vertex sums and counts; a differing key rules a pair out.
    std::vector<std::uint64_t> keys(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        std::uint64_t key = faces[f].indices.size();
        for (std::uint32_t v : faces[f].indices)
            key += (std::uint64_t{v} + 1) * 0x9E3779B97F4A7C15ull;
        keys[f] = key;
    }
    // Only faces whose key another face shares can pair, and pairs never join faces of different
    // keys: leaving the others out of the vertex lists keeps the order in which pairs are met.
    {
        std::size_t capacity = 16;
        while (capacity < 2 * faces.size())
            capacity *= 2;
        const std::size_t mask = capacity - 1;
        std::vector<std::uint64_t> slotKeys(capacity);
        std::vector<std::uint32_t> slotCounts(capacity, 0);
        const auto slotOf = [&](std::uint64_t key) {
            std::size_t s = static_cast<std::size_t>((key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ull >> 20) & mask;
            while (slotCounts[s] != 0 && slotKeys[s] != key)
                s = (s + 1) & mask;
            return s;
        };
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (leftOut[f] || faces[f].indices.empty())
                continue;
            const std::size_t s = slotOf(keys[f]);
            slotKeys[s] = keys[f];
            ++slotCounts[s];
        }
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (!leftOut[f] && !faces[f].indices.empty() && slotCounts[slotOf(keys[f])] < 2)
                leftOut[f] = true;
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (leftOut[f])
            continue;
        for (std::uint32_t v : faces[f].indices) {
            if (isCandidate(v))
                ++offsets[v + 1];
        }
    }
    for (std::size_t v = 0; v < vertices.size(); ++v)
        offsets[v + 1] += offsets[v];
    std::vector<std::uint32_t> groupFaces(offsets.back());
    {
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (leftOut[f])
                continue;
            for (std::uint32_t v : faces[f].indices) {
                if (isCandidate(v))
                    groupFaces[fill[v]++] = static_cast<std::uint32_t>(f);
            }
        }
    }

    std::size_t count = 0;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const std::uint32_t* group = groupFaces.data() + offsets[v];
        const std::size_t groupSize = offsets[v + 1] - offsets[v];
        for (std::size_t ga = 0; ga < groupSize; ++ga) {
            const std::uint32_t a = group[ga];
            if (faces[a].isEmpty())
                continue;
            for (std::size_t gb = ga + 1; gb < groupSize; ++gb) {
                const std::uint32_t b = group[gb];
                if (b == a || keys[b] != keys[a])
                    continue;
                const std::vector<std::uint32_t>& A = faces[a].indices;
                const std::vector<std::uint32_t>& B = faces[b].indices;
                const std::size_t n = A.size();
                if (B.size() != n || n == 0)
                    continue;
                std::size_t i = 0;
                while (i < n && A[i] != B[0])
                    ++i;
                if (i == n)
                    continue;
                auto matches = [&](bool same) {
                    for (std::size_t k = 0; k < n; ++k) {
                        const std::size_t at = same ? (i + k) % n : (i + n - k % n) % n;
                        if (B[k] != A[at])
                            return false;
                        if (compareAttributes && !mesh.cornerAttributesMatch(a, b, at, k))
                            return false;
                    }
                    return true;
                };
                const bool found = (sameWinding && matches(true)) || (oppositeWinding && matches(false));
                if (!found)
                    continue;
                removeWithHoles(faces, holeMap, b);
                ++count;
                if (mode == 0) {
                    removeWithHoles(faces, holeMap, a);
                    ++count;
                    break;
                }
            }
        }
    }
    if (count != 0) {
        mesh.removeEmptyFaces();
        mesh.removeUnusedVertices(selection);
        mesh.resetCache();
    }
    return count;
}

} // namespace mesh

} // namespace util
