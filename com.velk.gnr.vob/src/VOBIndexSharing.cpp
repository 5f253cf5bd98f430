/*
 * Turns a mesh whose normals and UVs have indices of their own into one with a single index per
 * corner. shareVOBIndices first lets vobMergedPoints replace close normals and UVs by one
 * representative index, then gives every corner a key of vertex, normal and UV, and numbers the
 * distinct keys in order of first appearance. Small meshes are numbered in one pass; large ones
 * are split by vertex among threads through runParts and renumbered afterwards, with the same
 * result. KeyNumbers is the hash table behind the merging, used once for exact positions and once
 * for grid cells.
 */
#include "VOBIndexSharing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>

namespace {

constexpr std::uint32_t NONE = VOBSharedIndices::NONE;

// Open addressing (linear probing, at most half full) from keys to 0, 1, ... in the order of
// first insertion; the table grows with the keys, so that a few distinct keys stay in the cache.
template <class Key, class Hash> class KeyNumbers {
public:
    // The capacity has to be a power of two, since capacity - 1 serves as the bit mask for slots;
    // 16 and its doublings keep that.
    KeyNumbers() { rehash(16); }
    std::uint32_t add(const Key& key) {
        std::size_t s = slotOf(key);
        if (mNumbers[s] != NONE)
            return mNumbers[s];
        const auto number = static_cast<std::uint32_t>(mKeys.size());
        mKeys.push_back(key);
        mNumbers[s] = number;
        // Growing here keeps free slots in the table, without which the probing in slotOf would
        // not end for an absent key. With 16 slots the eighth key triggers it (16 > 15) and the
        // table goes to 32. The slot s is stale after that, but the number stays valid.
        if (2 * mKeys.size() > mMask)
            rehash(2 * (mMask + 1));
        return number;
    }
    // An absent key leads slotOf to a free slot, whose content is NONE, so NONE means not found.
    std::uint32_t find(const Key& key) const { return mNumbers[slotOf(key)]; }

private:
    std::size_t slotOf(const Key& key) const {
        std::size_t s = static_cast<std::size_t>(Hash()(key)) & mMask;
        while (mNumbers[s] != NONE && !(mKeys[mNumbers[s]] == key))
            s = (s + 1) & mMask;
        return s;
    }
    void rehash(std::size_t capacity) {
        mMask = capacity - 1;
        mNumbers.assign(capacity, NONE);
        // The keys are already distinct, so looking for a free slot is enough and no keys are
        // compared. Numbers do not change, only their slots.
        for (std::size_t k = 0; k < mKeys.size(); ++k) {
            std::size_t s = static_cast<std::size_t>(Hash()(mKeys[k])) & mMask;
            while (mNumbers[s] != NONE)
                s = (s + 1) & mMask;
            mNumbers[s] = static_cast<std::uint32_t>(k);
        }
    }

    std::size_t mMask = 0;
    std::vector<Key> mKeys; // by number
    std::vector<std::uint32_t> mNumbers;
};

template <class T> using Triple = std::array<T, 3>;

struct TripleHash {
    template <class T> std::uint64_t operator()(const Triple<T>& k) const {
        std::uint64_t h = static_cast<std::uint64_t>(k[0]) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k[1]) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(k[2]) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        // Folds high bits into the low ones, because slotOf keeps only the low bits of the hash.
        return h ^ (h >> 29);
    }
};

// Works in double and leaves out the root; the caller compares with the squared tolerance.
double squaredDistance(const Triple<float>& a, const Triple<float>& b) {
    const double dx = double(a[0]) - double(b[0]);
    const double dy = double(a[1]) - double(b[1]);
    const double dz = double(a[2]) - double(b[2]);
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// Returns for each point the index of the point that stands for it, which is never higher than its
// own. The dims may be at most 3, the size of a Triple; for UVs with 2 the third coordinate stays
// 0. Coordinates are compared as floats, so doubles that round to the same float are one position.
std::vector<std::uint32_t> vobMergedPoints(const double* coords, std::size_t count, std::size_t dims, float tolerance) {
    std::vector<std::uint32_t> result(count);
    // The distinct finite positions in order of first occurrence (-0 counts as +0); a point with
    // a coordinate that is not finite is within no distance of any point, itself included.
    std::vector<Triple<float>> positions;
    std::vector<std::uint32_t> firstOf; // per position, its first point
    std::vector<std::uint32_t> idOf(count, NONE);
    {
        KeyNumbers<Triple<std::uint32_t>, TripleHash> ids;
        for (std::size_t i = 0; i < count; ++i) {
            Triple<float> p{};
            bool finite = true;
            for (std::size_t a = 0; a < dims; ++a) {
                p[a] = static_cast<float>(coords[dims * i + a]);
                finite = finite && std::isfinite(p[a]);
            }
            if (!finite)
                continue;
            // Adding +0 turns -0 into +0, so that both give the same bits and hence the same key.
            const Triple<std::uint32_t> bits{std::bit_cast<std::uint32_t>(p[0] + 0.0f),
                                             std::bit_cast<std::uint32_t>(p[1] + 0.0f),
                                             std::bit_cast<std::uint32_t>(p[2] + 0.0f)};
            const std::uint32_t id = ids.add(bits);
            // Ids are handed out without gaps, so an id equal to the number of positions is a new
            // one.
            if (id == positions.size()) {
                positions.push_back(p);
                firstOf.push_back(static_cast<std::uint32_t>(i));
            }
            // Points that are not finite never get here and keep NONE, by which the last loop maps
            // them to themselves.
            idOf[i] = id;
        }
    }

    // Per position the lowest position within the tolerance, on a grid of cells a little wider
    // than the tolerance whose lists run in position order; then the value each takes, the one
    // its nearest takes.
    const std::size_t n = positions.size();
    std::vector<std::uint32_t> taken(n);
    for (std::uint32_t u = 0; u < n; ++u)
        taken[u] = u;
    const double cell = double(tolerance) * (1.0 + 1e-6);
    // With a tolerance of 0 the grid is skipped and only equal positions merge. The test also
    // turns away negative, NaN and infinite tolerances.
    if (cell > 0.0 && std::isfinite(cell) && n > 1) {
        const double tol2 = double(tolerance) * double(tolerance);
        static constexpr double LIMIT = 1e18;
        const auto cellOf = [cell](float c) {
            // The clamp keeps the value within 64 bits, so that the cast is defined and adding 1
            // to a neighbour's coordinate cannot overflow. Far positions may then crowd into one
            // cell, but the distance test still tells them apart.
            return static_cast<std::int64_t>(std::clamp(std::floor(double(c) / cell), -LIMIT, LIMIT));
        };
        std::vector<Triple<std::int64_t>> homes(n);
        std::vector<std::uint32_t> cellNumber(n);
        KeyNumbers<Triple<std::int64_t>, TripleHash> cells;
        std::uint32_t cellCount = 0;
        for (std::uint32_t u = 0; u < n; ++u) {
            homes[u] = Triple<std::int64_t>{cellOf(positions[u][0]), cellOf(positions[u][1]), cellOf(positions[u][2])};
            cellNumber[u] = cells.add(homes[u]);
            cellCount = std::max(cellCount, cellNumber[u] + 1);
        }
        // A counting sort of positions by cell. After the running sum, the members of cell c lie
        // from starts[c] up to starts[c + 1]. Cell numbers 0, 1, 0 give starts 0, 2, 3 and members
        // 0, 2, 1.
        std::vector<std::uint32_t> starts(std::size_t{cellCount} + 1, 0);
        for (const std::uint32_t c : cellNumber)
            ++starts[c + 1];
        for (std::uint32_t c = 0; c < cellCount; ++c)
            starts[c + 1] += starts[c];
        std::vector<std::uint32_t> members(n);
        // A copy serves as the write cursors, since starts is still needed for the ranges.
        std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
        for (std::uint32_t u = 0; u < n; ++u)
            members[fill[cellNumber[u]]++] = u;
        for (std::uint32_t u = 0; u < n; ++u) {
            std::uint32_t best = u;
            // Two positions within the tolerance differ by at most one cell on each axis, so these
            // 27 cells hold every candidate.
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const std::uint32_t c =
                            cells.find(Triple<std::int64_t>{homes[u][0] + dx, homes[u][1] + dy, homes[u][2] + dz});
                        if (c == NONE)
                            continue;
                        for (std::uint32_t m = starts[c]; m < starts[c + 1]; ++m) {
                            const std::uint32_t w = members[m];
                            // Members ascend within a cell, so nothing further on can be lower
                            // than best. For the same reason the first hit below ends this cell.
                            if (w >= best)
                                break;
                            if (squaredDistance(positions[w], positions[u]) <= tol2) {
                                best = w;
                                break;
                            }
                        }
                    }
            // Since best is at most u, its own entry is already final. Merging can therefore
            // chain: with tolerance 1 and positions 0, 0.8 and 1.6 in this order, the third finds
            // the second, which took the first, and so takes the first although it is 1.6 away.
            taken[u] = taken[best];
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        result[i] = idOf[i] == NONE ? static_cast<std::uint32_t>(i) : firstOf[taken[idOf[i]]];
    return result;
}

namespace {

// Runs part(t) for t in [0, parts), t > 0 on threads of their own (on this thread when one cannot
// be started).
template <class Part> void runParts(unsigned parts, const Part& part) {
    std::vector<std::thread> threads;
    // Part 0 runs on the calling thread, followed by the parts that got no thread.
    std::vector<unsigned> here{0};
    for (unsigned t = 1; t < parts; ++t) {
        try {
            threads.emplace_back([&part, t] { part(t); });
        } catch (const std::system_error&) {
            here.push_back(t);
        }
    }
    for (const unsigned t : here)
        part(t);
    // Joining before the return is required, as the threads refer to part and to the caller's
    // data.
    for (std::thread& thread : threads)
        thread.join();
}

// Corners from which a mesh is shared on several threads.
constexpr std::size_t PARALLEL_CORNERS = 65536;

} // namespace

VOBSharedIndices shareVOBIndices(const gnrx::Mesh& mesh, const VOBIndexSharing& how, unsigned threads) {
    const std::vector<double>& normalCoords = mesh.getVertexNormalsCoords();
    const std::size_t normalCount = normalCoords.size() / 3;
    std::vector<std::uint32_t> normalOf;
    // Left empty when nothing is merged; the key loop then uses the mesh's own indices.
    if (how.mergeNormals && normalCount != 0)
        normalOf = vobMergedPoints(normalCoords.data(), normalCount, 3, how.normalTolerance);
    const std::vector<double>* uvCoords =
        how.withUVs && mesh.getUVSetsCount() != 0 && !mesh.getUVCoords(0).empty() ? &mesh.getUVCoords(0) : nullptr;
    std::vector<std::uint32_t> uvOf;
    if (uvCoords != nullptr && how.mergeUVs)
        uvOf = vobMergedPoints(uvCoords->data(), uvCoords->size() / 2, 2, how.uvTolerance);

    // Every corner's key, face after face: vertex, merged normal, merged UV index.
    const std::size_t vertexCount = mesh.getVertexCoords().size() / 3;
    const auto faces = static_cast<std::uint32_t>(mesh.getFaceCount());
    std::size_t corners = 0;
    for (std::uint32_t f = 0; f < faces; ++f)
        corners += mesh.getFaceVertexCount(f);
    std::vector<std::uint32_t> keyV, keyN, keyU;
    keyV.reserve(corners);
    keyN.reserve(corners);
    keyU.reserve(corners);
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t count = mesh.getFaceVertexCount(f);
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        // A face takes part with its normals only if it has one for each corner; otherwise its
        // corners get NONE. The UVs below follow the same rule.
        const std::uint32_t* ni = normalCount != 0 && mesh.getFaceVertexNormalCount(f) == count
                                      ? mesh.getFaceVertexNormalIndices(f)
                                      : nullptr;
        const std::uint32_t* ui =
            uvCoords != nullptr && mesh.getFaceUVCount(f, 0) == count ? mesh.getFaceUVIndices(f, 0) : nullptr;
        for (std::uint32_t k = 0; k < count; ++k) {
            keyV.push_back(vi[k]);
            keyN.push_back(ni == nullptr ? NONE : normalOf.empty() ? ni[k] : normalOf[ni[k]]);
            keyU.push_back(ui == nullptr ? NONE : uvOf.empty() ? ui[k] : uvOf[ui[k]]);
        }
    }

    VOBSharedIndices shared;
    // A mesh without vertices goes the serial way too, which keeps the division for scale from
    // meeting zero. So does a thread count of 0 or 1.
    const unsigned parts = corners < PARALLEL_CORNERS || vertexCount == 0 ? 1 : std::min(threads, 64u);
    if (parts <= 1) {
        shared.vertices.reserve(vertexCount);
        shared.normals.reserve(vertexCount);
        shared.uvs.reserve(vertexCount);
        shared.corners.reserve(corners);
        // The shared vertices of each vertex, chained from its latest.
        std::vector<std::uint32_t> head(vertexCount, NONE);
        std::vector<std::uint32_t> next;
        next.reserve(vertexCount);
        for (std::size_t c = 0; c < corners; ++c) {
            const std::uint32_t v = keyV[c], n = keyN[c], u = keyU[c];
            std::uint32_t id = head[v];
            // Walks the keys seen so far for this vertex. A vertex met with normals 1, 2, 1 and
            // equal UVs gets two shared vertices, and its third corner reuses the first.
            while (id != NONE && (shared.normals[id] != n || shared.uvs[id] != u))
                id = next[id];
            if (id == NONE) {
                id = static_cast<std::uint32_t>(shared.vertices.size());
                shared.vertices.push_back(v);
                shared.normals.push_back(n);
                shared.uvs.push_back(u);
                next.push_back(head[v]);
                head[v] = id;
            }
            shared.corners.push_back(id);
        }
        return shared;
    }

    // Each part takes the keys of its range of vertices (all keys of a vertex meet in one part)
    // and notes each key's first corner; a key's number is the count of first corners before its
    // own, which is the serial numbering.
    const std::uint64_t scale = (std::uint64_t{parts} << 32) / vertexCount;
    // Shared by all parts without locks, since each writes only the entries of its own vertices.
    // The ids stored here count within one part.
    std::vector<std::uint32_t> head(vertexCount, NONE);
    std::vector<std::uint32_t> firstCornerOf(corners);
    // Bytes rather than vector<bool>, whose packed bits would let threads working on neighbouring
    // corners write the same memory.
    std::vector<std::uint8_t> isFirst(corners, 0);
    runParts(parts, [&](unsigned t) {
        std::vector<std::uint32_t> normals, uvs, next, firsts;
        // Each part scans all corners in ascending order and skips those of other parts, so the
        // corner noted for a key is its lowest.
        for (std::size_t c = 0; c < corners; ++c) {
            const std::uint32_t v = keyV[c];
            if (static_cast<unsigned>((v * scale) >> 32) != t)
                continue;
            const std::uint32_t n = keyN[c], u = keyU[c];
            std::uint32_t id = head[v];
            while (id != NONE && (normals[id] != n || uvs[id] != u))
                id = next[id];
            if (id == NONE) {
                id = static_cast<std::uint32_t>(normals.size());
                normals.push_back(n);
                uvs.push_back(u);
                firsts.push_back(static_cast<std::uint32_t>(c));
                next.push_back(head[v]);
                head[v] = id;
                isFirst[c] = 1;
            }
            firstCornerOf[c] = firsts[id];
        }
    });
    // Flags 1, 0, 1, 0 give the numbers 0, 1, 1, 2. Only the entries of first corners are used as
    // shared vertex numbers.
    std::vector<std::uint32_t> number(corners);
    std::uint32_t count = 0;
    for (std::size_t c = 0; c < corners; ++c) {
        number[c] = count;
        count += isFirst[c];
    }
    shared.vertices.resize(count);
    shared.normals.resize(count);
    shared.uvs.resize(count);
    shared.corners.resize(corners);
    for (std::size_t c = 0; c < corners; ++c) {
        if (isFirst[c]) {
            shared.vertices[number[c]] = keyV[c];
            shared.normals[number[c]] = keyN[c];
            shared.uvs[number[c]] = keyU[c];
        }
        // Goes through the key's first corner, because a repeated corner's own entry in number
        // belongs to no key. If the first corners are 0, 0, 2, 2 in the example above, the result
        // is 0, 0, 1, 1.
        shared.corners[c] = number[firstCornerOf[c]];
    }
    return shared;
}
