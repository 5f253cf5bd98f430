/*
 * Builds and keeps the occluders' triangulated meshes and the directions along which their
 * vertices are later offset. The first cache finds a mesh by an id that the mesh itself carries
 * per cache kind, so a lookup first claims an id and triangulates only when no entry holds it. The
 * second takes such a triangle mesh with a scale and derives directions from the scaled vertices,
 * one set per pair of scale ratios. The first cache locks itself; the second relies on its owner
 * for that.
 */
#include "occlusion/OccluderMeshCaches.h"

#include "occlusion/VertexOffsetDirections.h"

#include "util/Mesh.h"
#include "util/MeshCacheIds.h"
#include "util/TriangleMesh.h"
#include "util/base/HashCombine.h"

#include <cmath>
#include <functional>

namespace core {

TriangleMeshCache::TriangleMeshCache(unsigned kind) : mKind(kind) {
    if (kind >= util::MESH_CACHE_KINDS)
        throw std::out_of_range("mesh cache kind");
}

std::shared_ptr<util::TriangleMesh> TriangleMeshCache::get(const util::Mesh& mesh) {
    std::lock_guard lock(mMutex);
    util::MeshCacheIdGenerator& generator = util::meshCacheIdGenerator(mKind);
    std::uint64_t reserved;
    {
        std::lock_guard g(generator.mutex);
        reserved = generator.next++;
    }
    const std::uint64_t id = mesh.claimCacheId(mKind, reserved);
    // A different id means the mesh already had one of this kind. Its entry may still be absent,
    // for instance after prune(), and then the mesh is triangulated again under that same id.
    if (id != reserved) {
        const auto it = mEntries.find(id);
        if (it != mEntries.end()) {
            std::lock_guard g(generator.mutex);
            // Gives the unused number back, but only if no other thread has drawn one since;
            // otherwise the number stays skipped, because lowering the counter would hand out a
            // later id twice.
            if (generator.next == reserved + 1)
                generator.next = reserved;
            return it->second;
        }
    }
    std::vector<float> vertices;
    vertices.reserve(3 * mesh.vertices.size());
    for (const util::Vector3f& v : mesh.vertices) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
        vertices.push_back(v.z);
    }
    std::shared_ptr<util::TriangleMesh> triangles =
        mTriangulator.triangulateFace(mesh, std::move(vertices), mKind == 1 ? 1 : 0);
    mEntries[id] = triangles;
    return triangles;
}

void TriangleMeshCache::prune() {
    std::lock_guard lock(mMutex);
    // A count of 1 means only this cache still holds the mesh. The keys of OffsetDirectionCache
    // own their meshes too, so a mesh with stored directions survives.
    std::erase_if(mEntries, [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::size_t TriangleMeshCache::size() const {
    std::lock_guard lock(mMutex);
    return mEntries.size();
}

std::size_t OffsetDirectionCache::KeyHash::operator()(const Key& k) const {
    // + 0.0f folds -0.0 into 0.0, so equal ratios hash alike.
    std::size_t h = std::hash<const void*>()(k.mesh.get());
    util::hashCombine(h, std::hash<float>()(k.ry + 0.0f));
    util::hashCombine(h, std::hash<float>()(k.rz + 0.0f));
    return h;
}

std::shared_ptr<const OffsetDirections> OffsetDirectionCache::get(const std::shared_ptr<util::TriangleMesh>& mesh,
                                                                  const std::array<float, 3>& scale) {
    // Only ratios enter the key, since a uniform factor does not turn a direction: scale (3, 6, 6)
    // gives 300000 / 6 = 50000 for both, as (1, 2, 2) does. Rounding lets nearly equal ratios
    // share a set.
    const float ry = std::nearbyint(scale[0] * 100000.0f / scale[1]);
    const float rz = std::nearbyint(scale[0] * 100000.0f / scale[2]);
    Key key{mesh, ry, rz};
    const auto it = mEntries.find(key);
    if (it != mEntries.end())
        return it->second;
    // Works on a copy: the mesh is shared, and its own vertices must stay unscaled.
    std::vector<float> positions = mesh->vertices;
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        positions[i] *= scale[0];
        positions[i + 1] *= scale[1];
        positions[i + 2] *= scale[2];
    }
    auto directions = std::make_shared<OffsetDirections>();
    std::vector<float> faceNormals;
    std::vector<float> cornerAngles;
    computeVertexOffsetDirections(positions, mesh->indices, *directions, faceNormals, cornerAngles);
    correctVertexOffsetDirections(positions, mesh->indices, faceNormals, cornerAngles, *directions);
    std::shared_ptr<const OffsetDirections> result = std::move(directions);
    mEntries.emplace(std::move(key), result);
    return result;
}

} // namespace core
