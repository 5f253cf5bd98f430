#pragma once

#include "gnr/Cache.h"
#include "gnr/Export.h"
#include "gnr/Object.h"

#include <cstdint>

namespace gnr {

// The runtime's own cache. The caller owns it, releases it with destroy(), and keeps it alive
// as long as anything resolved through it (textures call back into it when they die).
class GNR_API CacheObject : public Object, public Cache {
public:
    enum CacheType {
        CACHE_TYPE_DEFAULT = 0,
        // Texture bytes that are equal under different keys are stored once, and a texture
        // inserted under such a key is handed back as the texture filed first.
        CACHE_TYPE_NONREDUNDANT = 1
    };

    // A new cache of that type; null for any other value.
    static CacheObject* create(CacheType type);

    // The decode budget: a texture decoded through this cache whose pixel buffers would hold more
    // bytes than this (one buffer: width x height x bands x bytes per sample) is refused before
    // any of them is allocated; the asset error names the size and the budget. 0 restores the
    // default. Set it before the cache is used; decodes already running keep the value they read.
    static constexpr std::uint64_t DEFAULT_DECODE_BUDGET = std::uint64_t(1) << 30; // 1 GiB
    void setDecodeBudget(std::uint64_t bytes);
    std::uint64_t getDecodeBudget() const;
    // The budget of decodes through `cache`: its own for a cache made by create(), the default
    // for any other cache and for none.
    static std::uint64_t decodeBudgetOf(const Cache* cache);

protected:
    CacheObject();
    CacheObject(const CacheObject&);
    CacheObject& operator=(const CacheObject&);
    ~CacheObject() override;
};

} // namespace gnr
