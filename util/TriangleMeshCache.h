#pragma once

#include "util/Triangulator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace util {

class Mesh;
class TriangleMesh;

// One shared triangle mesh per mesh, keyed by the mesh's cache id of the cache's kind
// (Mesh::claimCacheId, util/MeshCacheIds.h), so two caches of a kind know a mesh under the same
// id and a mesh shared by many shapes or calls is triangulated once per cache. Kind 1 also asks
// the triangulation for the mesh's edges. The occluders and the toolbox's picker and intersector
// each hold one.
class TriangleMeshCache {
public:
    // std::out_of_range "mesh cache kind" for a kind of MESH_CACHE_KINDS or above.
    explicit TriangleMeshCache(unsigned kind);
    TriangleMeshCache(const TriangleMeshCache&) = delete;
    TriangleMeshCache& operator=(const TriangleMeshCache&) = delete;

    // The mesh's triangles in its own coordinates, made under the cache's lock on the first
    // request for the mesh (or after its entry was pruned or the mesh changed). An id drawn for a
    // mesh that already had one is given back when nobody drew after it. A triangulation failure
    // propagates with nothing stored.
    std::shared_ptr<TriangleMesh> get(const Mesh& mesh);
    // Drops every triangle mesh only the cache still holds.
    void prune();

    std::size_t size() const;
    unsigned getKind() const { return mKind; }

private:
    const unsigned mKind;
    mutable std::mutex mMutex;
    std::map<std::uint64_t, std::shared_ptr<TriangleMesh>> mEntries;
    Triangulator mTriangulator;
};

} // namespace util
