#pragma once

#include "util/base/Visibility.h"

#include <cstdint>
#include <mutex>

namespace util {

// One id source per mesh cache kind (0 to 4, util::MESH_CACHE_KINDS): every cache of a kind
// knows a mesh under the id the mesh keeps for that kind (Mesh::claimCacheId). Ids start at 1.
struct MeshCacheIdGenerator {
    std::mutex mutex;
    std::uint64_t next = 1;
};

// The process-wide generator of the kind (util's tables, util/tables/MeshCacheIds.cpp): the
// runtime exports it, so every copy of util draws from the same counters. std::out_of_range for a
// kind above 4.
UTIL_VISIBLE MeshCacheIdGenerator& meshCacheIdGenerator(unsigned kind);

} // namespace util
