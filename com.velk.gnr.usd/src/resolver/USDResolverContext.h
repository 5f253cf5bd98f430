#pragma once

// The value a stage open's resolver context holds while the decoder opens a stage: the decode's
// cache and the resolve map its keys resolve through. Equal when both pointers are, ordered by
// cache then resolve map, hashed by the cache alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gnr {
class Cache;
}
namespace gnrx {
class ResolveMap;
}

struct USDResolverContext {
    gnr::Cache* cache = nullptr;                  // may be null
    const gnrx::ResolveMap* resolveMap = nullptr; // may be null

    bool operator==(const USDResolverContext&) const = default;
    bool operator<(const USDResolverContext& other) const {
        if (cache != other.cache)
            return std::less<gnr::Cache*>()(cache, other.cache);
        return std::less<const gnrx::ResolveMap*>()(resolveMap, other.resolveMap);
    }
};

// The cache pointer's value times 2.
inline std::size_t hash_value(const USDResolverContext& context) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(context.cache)) * 2;
}

inline std::string ArGetDebugString(const USDResolverContext&) {
    return {};
}
