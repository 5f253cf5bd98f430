#pragma once

#include "gnr/Cache.h"
#include "gnr/Export.h"
#include "gnr/Object.h"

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

protected:
    CacheObject();
    CacheObject(const CacheObject&);
    CacheObject& operator=(const CacheObject&);
    ~CacheObject() override;
};

} // namespace gnr
