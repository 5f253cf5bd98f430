// Faces that run through the same vertex cycle as an earlier face.
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceCleanup.h"

#include "util/Cancellation.h"

#include <algorithm>
#include <utility>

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
    // Only faces with a selected vertex take part (all faces without a selection).
    auto isCandidate = [&](std::uint32_t v) {
        return v < vertices.size() && (selection == nullptr || (v < selection->size() && (*selection)[v]));
    };
    // Faces kept out: holes, and faces no other face can pair with.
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
    // keys: leaving the others out keeps the order in which pairs are met.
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
    // A face pairs only with a later face of the same vertex cycle, which runs through the same
    // directed edges (same winding) or through them reversed (opposite winding): faces are listed
    // by a rotation-free hash of their directed edges, and each face looks only among the later
    // faces listed under its own hash or that of its reversal. Faces meet their partners in
    // ascending order, as a walk over the vertices' face lists would, so the same faces pair; yet
    // a vertex shared by thousands of stacked faces costs no comparison of every two of them.
    const auto edgeHash = [](std::uint32_t from, std::uint32_t to) {
        std::uint64_t h = (std::uint64_t{from} << 32 | to) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
        return h * 0xBF58476D1CE4E5B9ull;
    };
    // A face's hash and its reversal's, 32 bits each: a collision only costs a comparison.
    std::vector<std::uint32_t> forward(faces.size(), 0), backward(faces.size(), 0);
    // Entries hash << 32 | face, and the searches reversal's hash << 32 | face, both sorted.
    std::vector<std::uint64_t> byHash, searches;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (leftOut[f])
            continue;
        const auto& A = faces[f].indices;
        // A face none of whose vertices is a candidate is never looked at.
        bool candidate = false;
        for (std::uint32_t v : A)
            candidate = candidate || isCandidate(v);
        if (!candidate) {
            leftOut[f] = true;
            continue;
        }
        std::uint64_t there = 0, back = 0;
        for (std::size_t i = 0; i < A.size(); ++i) {
            const std::uint32_t next = A[(i + 1) % A.size()];
            there += edgeHash(A[i], next);
            back += edgeHash(next, A[i]);
        }
        forward[f] = static_cast<std::uint32_t>(there >> 32);
        backward[f] = static_cast<std::uint32_t>(back >> 32);
        byHash.push_back(std::uint64_t{forward[f]} << 32 | f);
        searches.push_back(std::uint64_t{backward[f]} << 32 | f);
    }
    std::sort(byHash.begin(), byHash.end());
    std::sort(searches.begin(), searches.end());
    // Where a face's search starts: the first entry after (hash, face) under its reversal's hash
    // (one merge of the two sorted lists) and under its own hash (right after its own entry).
    std::vector<std::uint32_t> reversedFrom(faces.size(), 0), ownFrom(faces.size(), 0);
    for (std::size_t e = 0; e < byHash.size(); ++e)
        ownFrom[static_cast<std::uint32_t>(byHash[e])] = static_cast<std::uint32_t>(e + 1);
    for (std::size_t q = 0, e = 0; q < searches.size(); ++q) {
        while (e < byHash.size() && byHash[e] <= searches[q])
            ++e;
        reversedFrom[static_cast<std::uint32_t>(searches[q])] = static_cast<std::uint32_t>(e);
    }
    // The next entry at or after a position whose face is still there (entries of removed faces
    // are skipped once, then jumped over).
    std::vector<std::uint32_t> nextEntry(byHash.size() + 1);
    for (std::size_t i = 0; i < nextEntry.size(); ++i)
        nextEntry[i] = static_cast<std::uint32_t>(i);
    const auto live = [&nextEntry](std::uint32_t i) {
        std::uint32_t root = i;
        while (nextEntry[root] != root)
            root = nextEntry[root];
        while (nextEntry[i] != root)
            i = std::exchange(nextEntry[i], root);
        return root;
    };

    std::size_t count = 0;
    for (std::size_t a = 0; a < faces.size(); ++a) {
        if ((a & 4095) == 0)
            throwIfCancelled();
        if (leftOut[a] || faces[a].isEmpty())
            continue;
        const auto& A = faces[a].indices;
        const std::size_t n = A.size();
        const std::uint32_t hashes[2] = {backward[a], forward[a]};
        const std::size_t lists = !sameWinding || forward[a] == backward[a] ? 1 : 2;
        bool paired = false;
        for (std::size_t l = 0; l < lists && !paired; ++l) {
            const std::uint32_t hash = hashes[l];
            std::uint32_t e = l == 0 ? reversedFrom[a] : ownFrom[a];
            for (e = live(e); e < byHash.size() && byHash[e] >> 32 == hash; e = live(e + 1)) {
                const auto b = static_cast<std::uint32_t>(byHash[e]);
                if (keys[b] != keys[a])
                    continue;
                const auto& B = faces[b].indices;
                if (B.empty()) {
                    nextEntry[e] = e + 1;
                    continue;
                }
                if (B.size() != n)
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
                nextEntry[e] = e + 1;
                ++count;
                if (mode == 0) {
                    removeWithHoles(faces, holeMap, static_cast<std::uint32_t>(a));
                    ++count;
                    paired = true;
                    break;
                }
            }
        }
    }
    if (count != 0) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh, selection);
        mesh.resetCache();
    }
    return count;
}

} // namespace mesh

} // namespace util
