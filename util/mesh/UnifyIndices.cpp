#include "util/mesh/UnifyIndices.h"

#include "util/FaceView.h"
#include "util/base/BatchThreads.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace util {

namespace {

constexpr std::uint32_t NONE = 0xFFFFFFFFu;

// Corner keys of fixed length kept one after another in one store, and an open-addressing table
// of key numbers (linear probing, at most half full) that compares the keys they stand for.
class KeyTable {
public:
    KeyTable(std::size_t length, std::size_t expected) : mLength(length) {
        mStore.reserve((expected + 1) * length);
        resize(expected);
    }

    // The number of the key in the staging slots: a new one (the next number) or the existing.
    std::uint32_t insertStaged(bool& added) {
        const auto candidate = static_cast<std::uint32_t>(mStore.size() / mLength - 1);
        const std::uint32_t* key = mStore.data() + std::size_t(candidate) * mLength;
        for (std::size_t at = slotOf(key);; at = (at + 1) & mMask) {
            const std::uint32_t id = mSlots[at];
            if (id == NONE) {
                mSlots[at] = candidate;
                added = true;
                if (2 * (std::size_t(candidate) + 1) > mSlots.size())
                    resize(std::size_t(candidate) + 1);
                return candidate;
            }
            if (std::equal(key, key + mLength, mStore.data() + std::size_t(id) * mLength)) {
                added = false;
                mStore.resize(mStore.size() - mLength);
                return id;
            }
        }
    }
    // The stored key of the number.
    const std::uint32_t* key(std::uint32_t id) const { return mStore.data() + std::size_t(id) * mLength; }
    // Appends room for the next key and returns it.
    std::uint32_t* stage() {
        mStore.resize(mStore.size() + mLength);
        return mStore.data() + mStore.size() - mLength;
    }

private:
    std::size_t slotOf(const std::uint32_t* key) const {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < mLength; ++i)
            h = (h ^ key[i]) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> mShift);
    }
    // Room for at least twice `keys`, the keys already stored placed anew.
    void resize(std::size_t keys) {
        unsigned bits = 4;
        while ((std::size_t{1} << bits) < 2 * keys + 2)
            ++bits;
        mMask = (std::size_t{1} << bits) - 1;
        mShift = 64 - bits;
        mSlots.assign(mMask + 1, NONE);
        const std::size_t stored = mStore.size() / mLength;
        for (std::size_t id = 0; id < stored; ++id) {
            std::size_t at = slotOf(mStore.data() + id * mLength);
            while (mSlots[at] != NONE)
                at = (at + 1) & mMask;
            mSlots[at] = static_cast<std::uint32_t>(id);
        }
    }

    std::size_t mLength;
    std::vector<std::uint32_t> mStore;
    std::vector<std::uint32_t> mSlots;
    std::size_t mMask = 0;
    unsigned mShift = 0;
};

// The index of the corner in the list, or NONE when the list does not run beside the corners.
std::uint32_t cornerIndex(std::span<const std::uint32_t> list, std::size_t corner, std::size_t corners) {
    return list.size() == corners ? list[corner] : NONE;
}

// Stages the key of corner k of p in the table: its vertex index, then its normal index (when
// includeNormals) and its index in each of the sets.
std::uint32_t* stageCornerKey(KeyTable& table, const Mesh::Polygon& p, std::size_t k, bool includeNormals,
                              const std::vector<std::size_t>& sets) {
    const FaceView view(p);
    const std::size_t corners = view.cornerCount();
    std::uint32_t* key = table.stage();
    std::size_t slot = 0;
    key[slot++] = view.vertexIndices()[k];
    if (includeNormals)
        key[slot++] = cornerIndex(view.normalIndices(), k, corners);
    for (std::size_t s : sets)
        key[slot++] = cornerIndex(view.uvIndices(s), k, corners);
    return key;
}

// Unifies vertices with the normals (when includeNormals) and the listed UV sets on this thread.
void unifySerially(Mesh& mesh, bool includeNormals, const std::vector<std::size_t>& sets) {
    const std::size_t length = 1 + (includeNormals ? 1 : 0) + sets.size();
    std::size_t expected = std::max(mesh.vertices.size(), mesh.normals.size());
    for (std::size_t s : sets)
        expected = std::max(expected, mesh.uvSets[s].size());

    KeyTable table(length, expected);
    std::vector<Vector3f> newVertices;
    std::vector<Vector3f> newNormals;
    std::vector<std::vector<Vector2f>> newUVs(sets.size());
    newVertices.reserve(expected);
    if (includeNormals)
        newNormals.reserve(expected);
    for (auto& uvs : newUVs)
        uvs.reserve(expected);

    auto walk = [&](std::vector<Mesh::Polygon>& primitives) {
        for (Mesh::Polygon& p : primitives) {
            const std::size_t corners = p.indices.size();
            const bool hasNormals = includeNormals && p.normalIndices.size() == corners;
            for (std::size_t k = 0; k < corners; ++k) {
                const std::uint32_t* key = stageCornerKey(table, p, k, includeNormals, sets);
                bool added = false;
                const std::uint32_t index = table.insertStaged(added);
                if (added) {
                    std::size_t slot = 0;
                    const std::uint32_t v = key[slot++];
                    newVertices.push_back(v < mesh.vertices.size() ? mesh.vertices[v] : Vector3f{});
                    if (includeNormals) {
                        const std::uint32_t n = key[slot++];
                        newNormals.push_back(n < mesh.normals.size() ? mesh.normals[n] : Vector3f{});
                    }
                    for (std::size_t i = 0; i < sets.size(); ++i) {
                        const std::uint32_t t = key[slot++];
                        const auto& coords = mesh.uvSets[sets[i]];
                        newUVs[i].push_back(t < coords.size() ? coords[t] : Vector2f{});
                    }
                }
                p.indices[k] = index;
                if (hasNormals)
                    p.normalIndices[k] = index;
                for (std::size_t s : sets)
                    if (p.uvIndices[s].size() == corners)
                        p.uvIndices[s][k] = index;
            }
        }
    };
    walk(mesh.faces);
    walk(mesh.edges);
    walk(mesh.points);

    mesh.vertices.swap(newVertices);
    if (includeNormals)
        mesh.normals.swap(newNormals);
    for (std::size_t i = 0; i < sets.size(); ++i)
        mesh.uvSets[sets[i]].swap(newUVs[i]);
    mesh.resetCache();
}

// Polygons from which the batch threads take part.
constexpr std::size_t PARALLEL_POLYGONS = 4096;

// The same on the batch threads. Each thread numbers the keys whose vertex index falls in its
// range of the vertices (all keys of one vertex meet on one thread) and notes the corner of each
// key's first use; a key's final number is the count of first uses before that corner, so the
// numbering is the serial one.
void unifyInParallel(Mesh& mesh, bool includeNormals, const std::vector<std::size_t>& sets, BatchThreads& batch,
                     unsigned threads) {
    const std::size_t length = 1 + (includeNormals ? 1 : 0) + sets.size();
    std::vector<Mesh::Polygon*> polygons;
    polygons.reserve(mesh.faces.size() + mesh.edges.size() + mesh.points.size());
    for (auto* list : {&mesh.faces, &mesh.edges, &mesh.points})
        for (Mesh::Polygon& p : *list)
            polygons.push_back(&p);
    // The first corner of every polygon, and the corner count at the end.
    std::vector<std::uint32_t> firstCorners(polygons.size() + 1);
    std::size_t corners = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        firstCorners[i] = static_cast<std::uint32_t>(corners);
        corners += polygons[i]->indices.size();
    }
    if (corners >= UINT32_MAX) {
        unifySerially(mesh, includeNormals, sets);
        return;
    }
    firstCorners.back() = static_cast<std::uint32_t>(corners);

    const std::size_t vertexCount = mesh.vertices.size();
    const unsigned parts = std::min(threads, 64u);
    // v * parts / vertexCount without a division: below parts for every vertex.
    const std::uint64_t scale = vertexCount == 0 ? 0 : (std::uint64_t{parts} << 32) / vertexCount;
    const auto partOf = [&](std::uint32_t v) {
        return v < vertexCount ? static_cast<unsigned>((v * scale) >> 32) : parts - 1;
    };
    std::size_t expected = std::max(vertexCount, mesh.normals.size());
    for (std::size_t s : sets)
        expected = std::max(expected, mesh.uvSets[s].size());

    // Per corner: the part that numbers it, its key there, and whether it is the key's first use.
    std::vector<std::uint8_t> owner, firstUse;
    std::vector<std::uint32_t> local, number;
    const auto sizedPerCorner = [&](auto& values) {
        values.reserve(corners);
        batch.faultInOn(threads, values.data(), corners * sizeof(values[0]));
        values.resize(corners);
    };
    sizedPerCorner(owner);
    sizedPerCorner(firstUse);
    sizedPerCorner(local);
    sizedPerCorner(number);
    std::vector<KeyTable> tables;
    tables.reserve(parts);
    for (unsigned part = 0; part < parts; ++part)
        tables.emplace_back(length, expected / parts + 1);
    std::vector<std::vector<std::uint32_t>> firstCornerOfKey(parts);
    batch.runOn(threads, parts, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t part = begin; part < end; ++part) {
            KeyTable& table = tables[part];
            std::vector<std::uint32_t>& firsts = firstCornerOfKey[part];
            for (std::size_t i = 0; i < polygons.size(); ++i) {
                const Mesh::Polygon& p = *polygons[i];
                const std::size_t n = p.indices.size();
                for (std::size_t k = 0; k < n; ++k) {
                    if (partOf(p.indices[k]) != part)
                        continue;
                    stageCornerKey(table, p, k, includeNormals, sets);
                    bool added = false;
                    const std::uint32_t id = table.insertStaged(added);
                    const std::size_t corner = firstCorners[i] + k;
                    if (added) {
                        firsts.push_back(static_cast<std::uint32_t>(corner));
                        firstUse[corner] = 1;
                    }
                    owner[corner] = static_cast<std::uint8_t>(part);
                    local[corner] = id;
                }
            }
        }
    });

    // The final numbers: first uses counted over ranges of corners, then within each range.
    const std::size_t ranges = parts;
    const std::size_t rangeLength = (corners + ranges - 1) / ranges;
    std::vector<std::uint32_t> before(ranges + 1);
    batch.runOn(threads, ranges, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::size_t from = std::min(corners, r * rangeLength), to = std::min(corners, from + rangeLength);
            before[r + 1] = static_cast<std::uint32_t>(
                std::count(firstUse.begin() + std::ptrdiff_t(from), firstUse.begin() + std::ptrdiff_t(to), 1));
        }
    });
    for (std::size_t r = 0; r < ranges; ++r)
        before[r + 1] += before[r];
    const std::size_t keys = before[ranges];
    // number[corner] at the corners of first use
    batch.runOn(threads, ranges, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::size_t from = std::min(corners, r * rangeLength), to = std::min(corners, from + rangeLength);
            std::uint32_t next = before[r];
            for (std::size_t c = from; c < to; ++c)
                if (firstUse[c] != 0)
                    number[c] = next++;
        }
    });

    // Fresh storage takes its page faults on the batch threads, not one by one here.
    const auto sized = [&](auto& values, std::size_t count) {
        values.reserve(count);
        batch.faultInOn(threads, values.data(), count * sizeof(values[0]));
        values.resize(count);
    };
    std::vector<Vector3f> newVertices, newNormals;
    sized(newVertices, keys);
    if (includeNormals)
        sized(newNormals, keys);
    std::vector<std::vector<Vector2f>> newUVs(sets.size());
    for (auto& uvs : newUVs)
        sized(uvs, keys);
    std::vector<std::vector<std::uint32_t>> finalOf(parts);
    batch.runOn(threads, parts, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t part = begin; part < end; ++part) {
            const std::vector<std::uint32_t>& firsts = firstCornerOfKey[part];
            std::vector<std::uint32_t>& finals = finalOf[part];
            finals.resize(firsts.size());
            for (std::size_t id = 0; id < firsts.size(); ++id) {
                const std::uint32_t g = number[firsts[id]];
                finals[id] = g;
                const std::uint32_t* key = tables[part].key(static_cast<std::uint32_t>(id));
                std::size_t slot = 0;
                const std::uint32_t v = key[slot++];
                newVertices[g] = v < vertexCount ? mesh.vertices[v] : Vector3f{};
                if (includeNormals) {
                    const std::uint32_t n = key[slot++];
                    newNormals[g] = n < mesh.normals.size() ? mesh.normals[n] : Vector3f{};
                }
                for (std::size_t i = 0; i < sets.size(); ++i) {
                    const std::uint32_t t = key[slot++];
                    const auto& coords = mesh.uvSets[sets[i]];
                    newUVs[i][g] = t < coords.size() ? coords[t] : Vector2f{};
                }
            }
        }
    });

    batch.runOn(threads, polygons.size(), 4096, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i) {
            Mesh::Polygon& p = *polygons[i];
            const std::size_t n = p.indices.size();
            const bool hasNormals = includeNormals && p.normalIndices.size() == n;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t corner = firstCorners[i] + k;
                const std::uint32_t index = finalOf[owner[corner]][local[corner]];
                p.indices[k] = index;
                if (hasNormals)
                    p.normalIndices[k] = index;
                for (std::size_t s : sets)
                    if (p.uvIndices[s].size() == n)
                        p.uvIndices[s][k] = index;
            }
        }
    });

    mesh.vertices.swap(newVertices);
    if (includeNormals)
        mesh.normals.swap(newNormals);
    for (std::size_t i = 0; i < sets.size(); ++i)
        mesh.uvSets[sets[i]].swap(newUVs[i]);
    mesh.resetCache();
}

void unify(Mesh& mesh, bool includeNormals, const std::vector<std::size_t>& sets, BatchThreads* batch,
           unsigned threads) {
    const std::size_t polygons = mesh.faces.size() + mesh.edges.size() + mesh.points.size();
    if (batch != nullptr && threads > 1 && polygons >= PARALLEL_POLYGONS && polygons < UINT32_MAX / 4)
        unifyInParallel(mesh, includeNormals, sets, *batch, threads);
    else
        unifySerially(mesh, includeNormals, sets);
}

} // namespace

namespace mesh {

void unifyIndices(Mesh& mesh, bool includeNormals, bool includeFirstUVSet, BatchThreads* batch, unsigned threads) {
    auto& normals = mesh.normals;
    auto& uvSets = mesh.uvSets;
    const bool n = includeNormals && !normals.empty();
    const bool u = includeFirstUVSet && !uvSets[0].empty();
    if (!n && !u)
        return;
    unify(mesh, n, u ? std::vector<std::size_t>{0} : std::vector<std::size_t>{}, batch, threads);
}

void unifyAllIndices(Mesh& mesh) {
    auto& normals = mesh.normals;
    auto& uvSets = mesh.uvSets;
    std::vector<std::size_t> sets;
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
        if (!uvSets[s].empty())
            sets.push_back(s);
    if (normals.empty() && sets.empty())
        return;
    if (sets.empty() || (sets.size() == 1 && sets[0] == 0)) {
        unifyIndices(mesh, true, true);
        return;
    }
    unify(mesh, !normals.empty(), sets, nullptr, 1);
}

} // namespace mesh

} // namespace util
