#pragma once

// The value a stage open's resolver context holds while the decoder opens a stage: the decode's
// cache, the resolve map its keys resolve through, and whether the asset decoded is itself a plain
// file (then a file URI the map does not know names that file, as the key-as-URI fall-back reads
// it). Equal when all three are, ordered by cache, resolve map, then the flag, hashed by the
// cache alone.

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
    bool plainFileRoot = false;

    bool operator==(const USDResolverContext&) const = default;
    bool operator<(const USDResolverContext& other) const {
        if (cache != other.cache)
            return std::less<gnr::Cache*>()(cache, other.cache);
        if (resolveMap != other.resolveMap)
            return std::less<const gnrx::ResolveMap*>()(resolveMap, other.resolveMap);
        return plainFileRoot < other.plainFileRoot;
    }
};

// The cache pointer's value times 2.
inline std::size_t hash_value(const USDResolverContext& context) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(context.cache)) * 2;
}

inline std::string ArGetDebugString(const USDResolverContext&) {
    return {};
}
