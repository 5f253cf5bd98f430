#include "util/mesh/UnifyIndices.h"

#include <algorithm>
#include <unordered_set>

namespace util {

namespace {

constexpr std::uint32_t NONE = 0xFFFFFFFFu;

// Corner keys of fixed length kept one after another in one store; the set holds key numbers
// and compares the keys they stand for.
class KeyTable {
public:
    KeyTable(std::size_t length, std::size_t expected) : mLength(length), mKeys(0, Hash{this}, Equal{this}) {
        mStore.reserve(expected * length);
        mKeys.reserve(expected);
    }

    // The number of the key in the staging slots: a new one (the next number) or the existing.
    std::uint32_t insertStaged(bool& added) {
        const auto candidate = static_cast<std::uint32_t>(mStore.size() / mLength - 1);
        auto [it, inserted] = mKeys.insert(candidate);
        added = inserted;
        if (!inserted)
            mStore.resize(mStore.size() - mLength);
        return *it;
    }
    // Appends room for the next key and returns it.
    std::uint32_t* stage() {
        mStore.resize(mStore.size() + mLength);
        return mStore.data() + mStore.size() - mLength;
    }

private:
    struct Hash {
        const KeyTable* table;
        std::size_t operator()(std::uint32_t id) const {
            const std::uint32_t* key = table->mStore.data() + std::size_t(id) * table->mLength;
            std::size_t h = 1469598103934665603ull;
            for (std::size_t i = 0; i < table->mLength; ++i)
                h = (h ^ key[i]) * 1099511628211ull;
            return h;
        }
    };
    struct Equal {
        const KeyTable* table;
        bool operator()(std::uint32_t a, std::uint32_t b) const {
            const std::uint32_t* ka = table->mStore.data() + std::size_t(a) * table->mLength;
            const std::uint32_t* kb = table->mStore.data() + std::size_t(b) * table->mLength;
            return std::equal(ka, ka + table->mLength, kb);
        }
    };

    std::size_t mLength;
    std::vector<std::uint32_t> mStore;
    std::unordered_set<std::uint32_t, Hash, Equal> mKeys;
};

// The index of the corner in the list, or NONE when the list does not run beside the corners.
std::uint32_t cornerIndex(const std::vector<std::uint32_t>& list, std::size_t corner, std::size_t corners) {
    return list.size() == corners ? list[corner] : NONE;
}

// Unifies vertices with the normals (when includeNormals) and the listed UV sets.
void unify(Mesh& mesh, bool includeNormals, const std::vector<std::size_t>& sets) {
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
                std::uint32_t* key = table.stage();
                std::size_t slot = 0;
                key[slot++] = p.indices[k];
                if (includeNormals)
                    key[slot++] = cornerIndex(p.normalIndices, k, corners);
                for (std::size_t s : sets)
                    key[slot++] = cornerIndex(p.uvIndices[s], k, corners);

                bool added = false;
                const std::uint32_t index = table.insertStaged(added);
                if (added) {
                    slot = 0;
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

} // namespace

namespace mesh {

void unifyIndices(Mesh& mesh, bool includeNormals, bool includeFirstUVSet) {
    auto& normals = mesh.normals;
    auto& uvSets = mesh.uvSets;
    const bool n = includeNormals && !normals.empty();
    const bool u = includeFirstUVSet && !uvSets[0].empty();
    if (!n && !u)
        return;
    unify(mesh, n, u ? std::vector<std::size_t>{0} : std::vector<std::size_t>{});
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
    unify(mesh, !normals.empty(), sets);
}

} // namespace mesh

} // namespace util
