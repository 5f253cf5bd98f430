/*
 * Hands out one shared triangle mesh per mesh, triangulating under the cache's lock when the id
 * claimed for the mesh has no entry. Entries stay until prune finds that the map holds the last
 * reference. The id generator has a mutex of its own, which get locks while it already holds
 * mMutex.
 */
#include "util/TriangleMeshCache.h"

#include "util/Mesh.h"
#include "util/MeshCacheIds.h"
#include "util/TriangleMesh.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace util {

TriangleMeshCache::TriangleMeshCache(unsigned kind) : mKind(kind) {
    if (kind >= MESH_CACHE_KINDS)
        throw std::out_of_range("mesh cache kind");
}

std::shared_ptr<TriangleMesh> TriangleMeshCache::get(const Mesh& mesh) {
    std::lock_guard lock(mMutex);
    MeshCacheIdGenerator& generator = meshCacheIdGenerator(mKind);
    std::uint64_t reserved;
    {
        std::lock_guard g(generator.mutex);
        reserved = generator.next++;
    }
    const std::uint64_t id = mesh.claimCacheId(mKind, reserved);
    if (id != reserved) {
        const auto it = mEntries.find(id);
        if (it != mEntries.end()) {
            std::lock_guard g(generator.mutex);
            // Taken back only if no id was drawn since: after drawing 7, next must still be 8,
            // otherwise 7 stays unused.
            if (generator.next == reserved + 1)
                generator.next = reserved;
            return it->second;
        }
    }
    std::vector<float> vertices;
    vertices.reserve(3 * mesh.vertices.size());
    for (const Vector3f& v : mesh.vertices) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
        vertices.push_back(v.z);
    }
    std::shared_ptr<TriangleMesh> triangles =
        mTriangulator.triangulateFace(mesh, std::move(vertices), mKind == 1 ? 1 : 0);
    mEntries[id] = triangles;
    return triangles;
}

void TriangleMeshCache::prune() {
    std::lock_guard lock(mMutex);
    // While this runs, get cannot hand out another reference, as it needs mMutex too.
    std::erase_if(mEntries, [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::size_t TriangleMeshCache::size() const {
    std::lock_guard lock(mMutex);
    return mEntries.size();
}

} // namespace util
