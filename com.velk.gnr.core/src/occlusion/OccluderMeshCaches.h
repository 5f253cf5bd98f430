#pragma once

#include "occlusion/OccluderGeometry.h"

#include "util/TriangleMeshCache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace util {
class TriangleMesh;
} // namespace util

namespace core {

// Kinds of mesh cache ids of the occluders' triangle-mesh caches (util::TriangleMeshCache): the
// inter-occluder's caches use 2, the intra-occluder's 3.
inline constexpr unsigned INTER_OCCLUDER_CACHE_KIND = 2;
inline constexpr unsigned INTRA_OCCLUDER_CACHE_KIND = 3;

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
