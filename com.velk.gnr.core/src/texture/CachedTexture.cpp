/*
 * Serves a texture's header and pixels from persistent blobs of the runtime cache. A block
 * acquires its blob when constructed and releases it when destroyed. The texture keeps its header
 * block throughout, while pixel blocks belong to whoever asked for them.
 */
#include "texture/CachedTexture.h"

namespace core {

namespace {

// The persistent operations take the blob index in the content-type argument.
gnr::ContentType blobSet(std::uint32_t index) {
    return static_cast<gnr::ContentType>(index);
}

} // namespace

CachedDatablock::CachedDatablock(gnr::Cache* cache, const std::wstring& key, std::uint32_t index)
    : mCache(cache), mKey(key), mIndex(index) {
    size_t count = 0;
    data = static_cast<const std::uint8_t*>(mCache->getPersistentBlob(blobSet(mIndex), mKey.c_str(), &count));
    size = count;
}

CachedDatablock::~CachedDatablock() {
    mCache->releasePersistentBlob(blobSet(mIndex), mKey.c_str());
}

CachedTexture::CachedTexture(gnr::Cache* cache, const std::wstring& key) : mCache(cache), mKey(key) {
    mHeader = std::make_shared<CachedDatablock>(cache, key, CachedDatablock::HEADER_BLOB);
    mName = key;
    mValid = !key.empty();
}

CachedTexture::~CachedTexture() {
    mCache->unlockPersistentBlob(blobSet(CachedDatablock::HEADER_BLOB), mKey.c_str());
    mCache->unlockPersistentBlob(blobSet(CachedDatablock::PIXEL_BLOB), mKey.c_str());
    mHeader.reset();
}

std::shared_ptr<const util::Datablock> CachedTexture::getData() const {
    // The block has its own copy of the key, so it can outlive this texture, but not the cache it
    // releases to.
    return std::make_shared<CachedDatablock>(mCache, mKey, CachedDatablock::PIXEL_BLOB);
}

} // namespace core
