/*
 * Creates the built-in caches by type, deletes transient blobs and gives access to the decode
 * budget. The budget calls recognise the built-in cache by a dynamic cast. With another
 * implementation, setting does nothing and reading gives the default.
 */
#include "gnr/Cache.h"

#include "cache/DefaultCache.h"
#include "cache/TransientBlob.h"
#include "gnr/CacheObject.h"

namespace gnr {

Cache::Cache() = default;
Cache::Cache(const Cache&) = default;
Cache& Cache::operator=(const Cache&) = default;
Cache::~Cache() = default;

void Cache::deleteTransientBlob(void* blob) {
    delete core::TransientBlob::fromBlob(blob); // null is ignored
}

CacheObject::CacheObject() = default;
CacheObject::CacheObject(const CacheObject&) = default;
CacheObject& CacheObject::operator=(const CacheObject&) = default;
CacheObject::~CacheObject() = default;

CacheObject* CacheObject::create(CacheType type) {
    // The caller gets a new object, or null for a type without a case here.
    switch (static_cast<int>(type)) {
    case CACHE_TYPE_DEFAULT:
        return new core::DefaultCache(false);
    case CACHE_TYPE_NONREDUNDANT:
        return new core::DefaultCache(true);
    default:
        return nullptr;
    }
}

void CacheObject::setDecodeBudget(std::uint64_t bytes) {
    if (auto* cache = dynamic_cast<core::DefaultCache*>(this))
        cache->setDecodeBudget(bytes == 0 ? DEFAULT_DECODE_BUDGET : bytes);
}

std::uint64_t CacheObject::getDecodeBudget() const {
    const auto* cache = dynamic_cast<const core::DefaultCache*>(this);
    return cache != nullptr ? cache->decodeBudget() : DEFAULT_DECODE_BUDGET;
}

std::uint64_t CacheObject::decodeBudgetOf(const Cache* cache) {
    // A null cache makes the cast null and so also gives the default.
    const auto* own = dynamic_cast<const core::DefaultCache*>(cache);
    return own != nullptr ? own->decodeBudget() : DEFAULT_DECODE_BUDGET;
}

} // namespace gnr
