#pragma once

#include "occlusion/OccluderGeometry.h"

#include "util/Triangulator.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace util {
class Mesh;
class TriangleMesh;
} // namespace util

namespace core {

// Kinds of mesh cache ids: the inter-occluder's caches use 2, the intra-occluder's 3; kind 1
// also asks the triangulation for the mesh's edges.
inline constexpr unsigned INTER_OCCLUDER_CACHE_KIND = 2;
inline constexpr unsigned INTRA_OCCLUDER_CACHE_KIND = 3;

// One shared triangle mesh per mesh, keyed by the mesh's cache id of the cache's kind, so two
// caches of a kind know a mesh under the same id and a mesh shared by many shapes or calls is
// triangulated once per cache.
class TriangleMeshCache {
public:
    explicit TriangleMeshCache(unsigned kind);
    TriangleMeshCache(const TriangleMeshCache&) = delete;
    TriangleMeshCache& operator=(const TriangleMeshCache&) = delete;

    // The mesh's triangles in its own coordinates. An id drawn for a mesh that already had one is
    // given back when nobody drew after it.
    std::shared_ptr<util::TriangleMesh> get(const util::Mesh& mesh);
    // Drops every triangle mesh only the cache still holds.
    void prune();

    std::size_t size() const;
    unsigned getKind() const { return mKind; }

private:
    const unsigned mKind;
    mutable std::mutex mMutex;
    std::map<std::uint64_t, std::shared_ptr<util::TriangleMesh>> mEntries;
    util::Triangulator mTriangulator;
};

// Offset directions per triangle mesh and scale ratio: scales (1, 2, 2) and (3, 6, 6) share one
// set. It has no lock: its owner fills it only while nobody queries.
class OffsetDirectionCache {
public:
    std::shared_ptr<const OffsetDirections> get(const std::shared_ptr<util::TriangleMesh>& mesh,
                                                const std::array<float, 3>& scale);
    std::size_t size() const { return mEntries.size(); }

private:
    struct Key {
        std::shared_ptr<util::TriangleMesh> mesh;
        float ry;
        float rz;
        bool operator==(const Key& o) const { return mesh == o.mesh && ry == o.ry && rz == o.rz; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, std::shared_ptr<const OffsetDirections>, KeyHash> mEntries;
};

} // namespace core
