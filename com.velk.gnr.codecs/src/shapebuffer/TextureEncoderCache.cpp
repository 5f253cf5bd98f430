/*
 * Turns a texture into encoded bytes for embedding, running the encoder only when its key is not
 * in the cache. The constructor prepares one validated option map, which every later encode
 * reuses. encodeTexture builds the key, looks it up, and on a miss encodes into memory, copies the
 * first block and stores the result. Errors leave as StatusException or as whatever the encoder
 * throws, before anything is stored.
 */
#include "shapebuffer/TextureEncoderCache.h"

#include "common/raster/TextureEncoderOptions.h"
#include "jpga/JPGAEncoder.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <exception>

namespace shapebuffer {

namespace {

constexpr std::size_t DIGEST_SIZE = 16;

gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *m;
}

const std::wstring& digestKey() {
    static const std::wstring key = L"/core/MD5Hash";
    return key;
}

} // namespace

std::wstring textureCacheKey(const gnrx::Texture& texture) {
    const gnrx::URIPtr uri = texture.getURI();
    std::wstring key = uri ? uri->getText() : std::wstring();
    const std::uint8_t* digest = nullptr;
    try {
        digest = static_cast<const std::uint8_t*>(texture.getBlindData(digestKey()));
    } catch (const std::exception&) {
        digest = nullptr; // a texture without digest is keyed by its URI alone
    }
    if (digest != nullptr) {
        key.reserve(key.size() + 1 + DIGEST_SIZE);
        // The digest is raw bytes, so its length is fixed rather than terminated: a 5-character
        // URI gives a key of 5 + 1 + 16 = 22 characters.
        key.push_back(L'\0');
        for (std::size_t i = 0; i < DIGEST_SIZE; ++i)
            key.push_back(static_cast<wchar_t>(digest[i]));
    }
    return key;
}

JPEGEncoderCache::JPEGEncoderCache(const gnr::AttributeMap* options) : LRUCache(CAPACITY) {
    const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(
        options != nullptr ? gnr::AttributeMapBuilder::createFromAttributeMap(options)
                           : gnr::AttributeMapBuilder::create());
    // Set after the caller's options are copied in, so these two values win over the caller's.
    builder->setBool(TextureEncoderOptions::getTextureFlipHKey().c_str(), false);
    builder->setBool(TextureEncoderOptions::getForceJFIFHeadersKey().c_str(), true);
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> given(builder->createAttributeMap());
    const gnrx::GNRUtils::ObjectPtr<const gnr::EncoderInfo> info(manager().createEncoderInfo(jpga::ENCODER_ID));
    if (!info)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    const gnr::AttributeMap* validated = nullptr;
    const gnr::Status status = info->createValidatedOptionsAndStates(given.get(), &validated, nullptr);
    // Taken over before the status check, so a map handed out along with a failing status is still
    // released.
    mOptions.reset(validated);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

EncodedTexture JPEGEncoderCache::encodeTexture(const std::shared_ptr<gnrx::Texture>& texture) {
    if (!texture)
        return {};
    // The lookup and the later put share this member, so calls on one cache must not overlap.
    mKey = textureCacheKey(*texture);
    if (const EncodedTexture* hit = get(mKey))
        return *hit;

    EncodedTexture encoded;
    {
        // Declared before the encoder, which gets only a raw pointer to it, so it is destroyed
        // after the encoder.
        const gnrx::GNRUtils::ObjectPtr<gnr::MemoryOutputCallbacks> memory(gnr::MemoryOutputCallbacks::create());
        const std::shared_ptr<gnrx::Encoder> encoder =
            manager().createEncoder(jpga::ENCODER_ID, mOptions.get(), memory.get());
        if (!encoder)
            throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND,
                                        "Could not create dependent Encoder " + util::toOSNarrow(jpga::ENCODER_ID));
        encoder->encode(std::vector<std::shared_ptr<gnrx::Content>>{texture});
        ++mEncodes;
        std::size_t size = 0;
        const std::uint8_t* block = memory->getNumBlocks() > 0 ? memory->getBlock(0, &size) : nullptr;
        if (block != nullptr && size > 0) {
            // The size field has 32 bits: 4294967296 bytes would be cast to 0 and read as empty.
            if (size > UINT32_MAX)
                throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "texture encoding too large for a shape buffer");
            // The block is copied because the memory callbacks end with this scope.
            encoded.data = std::make_shared<std::vector<std::uint8_t>>(block, block + size);
            encoded.size = static_cast<std::uint32_t>(size);
        }
    }
    // An empty result is stored too, so that texture is not encoded again while its entry lasts.
    return *put(mKey, std::move(encoded));
}

} // namespace shapebuffer
