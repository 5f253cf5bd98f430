/*
 * Keeps one static generator per mesh cache kind; a kind out of range throws before the array is
 * indexed.
 */
#include "util/MeshCacheIds.h"

#include "util/Mesh.h"

#include <array>
#include <stdexcept>

namespace util {

MeshCacheIdGenerator& meshCacheIdGenerator(unsigned kind) {
    static std::array<MeshCacheIdGenerator, MESH_CACHE_KINDS> generators;
    if (kind >= MESH_CACHE_KINDS)
        throw std::out_of_range("mesh cache kind");
    return generators[kind];
}

} // namespace util
