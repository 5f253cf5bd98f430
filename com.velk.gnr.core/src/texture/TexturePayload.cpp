/*
 * Answers attribute reads for one texture by translating metadata keys into fields of the core
 * texture's header. Numbers are read from the header on each request. Strings and float arrays are
 * returned by reference, so they are converted once into members under a mutex and kept as long as
 * the payload lives. Reads with a key that does not fit the getter throw std::domain_error, while
 * writes are refused with a status exception whatever the key.
 */
#include "texture/TexturePayload.h"

#include "attributes/AttributableUtils.h"
#include "constants/TextureConstants.h"

#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace detail {

namespace {

const std::wstring MD5_KEY = L"/core/MD5Hash";

// Being noreturn lets the getters end in this call without a return statement.
[[noreturn]] void unknownKey(const char* typeWord, const std::wstring& key) {
    throw std::domain_error(util::formatUnknownKeyError(typeWord, key));
}

[[noreturn]] void notSupported() {
    throw gnrx::StatusException(gnr::STATUS_KEY_NOT_SUPPORTED);
}

// The key names of the metadata list, shared by all textures; built on first use.
const std::vector<std::wstring>& keyList() {
    // A local static is initialized once even when several threads arrive together, and the
    // reference handed out stays good until program exit.
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> names;
        for (const auto& entry : constants::textureMetadataKeys())
            names.push_back(entry.key);
        return names;
    }();
    return keys;
}

// Copies the whole field, unset elements included: a double[3] holding 5, 0, 0 gives three values,
// not one.
template <std::size_t N> std::vector<double> values(const double (&field)[N]) {
    return std::vector<double>(field, field + N);
}

} // namespace

TexturePayload::TexturePayload(std::shared_ptr<gnrx::URI> uri, std::shared_ptr<const util::Texture> texture)
    : mURI(std::move(uri)), mTexture(std::move(texture)) {}

TexturePayload::~TexturePayload() = default;

// Returns a copy, so callers can read several fields from one consistent record. Without a core
// texture they get the default record instead of a null access.
util::TextureHeader TexturePayload::header() const {
    return mTexture ? mTexture->getHeaderFields() : util::TextureHeader();
}

const std::vector<std::wstring>& TexturePayload::getKeys() const {
    return keyList();
}

// Searches the same list that getKeys returns, so the two cannot disagree. The match is exact,
// including case.
bool TexturePayload::hasKey(const std::wstring& key) const {
    const auto& keys = keyList();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// PT_UNDEFINED is the lookup's answer for a key it does not know, and it is turned into an
// exception here so that callers never receive it.
gnr::Attributable::PrimitiveType TexturePayload::getType(const std::wstring& key) const {
    const gnr::Attributable::PrimitiveType type = constants::textureMetadataKeyType(key);
    if (type == gnr::Attributable::PT_UNDEFINED)
        unknownKey("", key);
    return type;
}

// No key is served as a bool, so even a valid key of another type, such as the width key, ends in
// the unknown-key error.
bool TexturePayload::getBool(const std::wstring& key) const {
    unknownKey("bool", key);
}

std::int32_t TexturePayload::getInt(const std::wstring& key) const {
    const util::TextureHeader h = header();
    if (key == gnrx::Texture::METADATA_KEY_WIDTH)
        return static_cast<std::int32_t>(h.width);
    if (key == gnrx::Texture::METADATA_KEY_HEIGHT)
        return static_cast<std::int32_t>(h.height);
    if (key == gnrx::Texture::METADATA_KEY_BYTESPERPIXEL || key == gnrx::Texture::METADATA_KEY_DEPTH)
        return util::getBytesPerPixel(h.format);
    unknownKey("int", key);
}

double TexturePayload::getFloat(const std::wstring& key) const {
    unknownKey("float", key);
}

const std::wstring& TexturePayload::getString(const std::wstring& key) const {
    // The pointer does two jobs: it is the member to return, and below it tells which header field
    // to convert. An unknown key throws before the lock is taken.
    std::wstring* cache = nullptr;
    if (key == gnrx::Texture::METADATA_KEY_FORMAT)
        cache = &mFormat;
    else if (key == gnrx::Texture::METADATA_KEY_UNIT)
        cache = &mUnit;
    else if (key == gnrx::Texture::METADATA_KEY_PROJECTIONREF)
        cache = &mProjectionRef;
    else
        unknownKey("string", key);
    // The lock covers only the check and the fill. Callers read the returned string after it is
    // released, so a filled string must stay unchanged.
    std::lock_guard lock(mMutex);
    // Filled once: a reference handed out earlier is never written again, even for empty text.
    if (!mFilledStrings.contains(cache)) {
        const util::TextureHeader h = header();
        if (cache == &mFormat)
            *cache = gnrx::Texture::getFormatAsString<std::wstring>(static_cast<gnrx::Texture::PixelFormat>(h.format));
        else if (cache == &mUnit)
            *cache = util::TextureHeader::readText(h.unit, sizeof(h.unit));
        else
            *cache = util::TextureHeader::readText(h.projectionRef, sizeof(h.projectionRef));
        // Marked only after the conversion succeeded. If that throws, the entry stays unmarked and
        // the next request tries again.
        mFilledStrings.insert(cache);
    }
    return *cache;
}

const std::vector<std::uint8_t>& TexturePayload::getBoolArray(const std::wstring& key) const {
    unknownKey("bool array", key);
}

const std::vector<std::int32_t>& TexturePayload::getIntArray(const std::wstring& key) const {
    unknownKey("int array", key);
}

const std::vector<double>& TexturePayload::getFloatArray(const std::wstring& key) const {
    std::vector<double>* cache = nullptr;
    if (key == gnrx::Texture::METADATA_KEY_OFFSET)
        cache = &mOffset;
    else if (key == gnrx::Texture::METADATA_KEY_SCALE)
        cache = &mScale;
    else if (key == gnrx::Texture::METADATA_KEY_NODATAVALUE)
        cache = &mNoDataValue;
    else if (key == gnrx::Texture::METADATA_KEY_GEOTRANSFORM)
        cache = &mGeoTransform;
    else
        unknownKey("float array", key);
    std::lock_guard lock(mMutex);
    // Emptiness is enough as the "not filled yet" mark here, because a converted array has at
    // least one element. The strings need a separate set since their text can be empty.
    if (cache->empty()) {
        const util::TextureHeader h = header();
        if (cache == &mOffset)
            *cache = values(h.offset);
        else if (cache == &mScale)
            *cache = values(h.scale);
        else if (cache == &mNoDataValue)
            *cache = values(h.noDataValue);
        else
            *cache = values(h.geoTransform);
    }
    return *cache;
}

const std::vector<std::wstring>& TexturePayload::getStringArray(const std::wstring& key) const {
    unknownKey("string array", key);
}

void* TexturePayload::getBlindData(const std::wstring& key) const {
    if (key == MD5_KEY) {
        // The size check comes before the offset is applied, so a missing or short header falls
        // through to the unknown-key error. The result points into the header block itself: the
        // caller does not own it and must not use it once that block is gone.
        const auto& block = mTexture ? mTexture->getHeader() : nullptr;
        if (block && block->data && block->size >= util::TextureHeader::SIZE)
            return const_cast<std::uint8_t*>(block->data + util::TextureHeader::MD5_OFFSET);
    }
    unknownKey("blind data", key);
}

// This and the setters below ignore their arguments. The cached strings and arrays have no way to
// be refreshed, so a setter that changed the header would leave them stale.
void TexturePayload::setBool(const std::wstring&, bool) {
    notSupported();
}

void TexturePayload::setInt(const std::wstring&, std::int32_t) {
    notSupported();
}

void TexturePayload::setFloat(const std::wstring&, double) {
    notSupported();
}

void TexturePayload::setString(const std::wstring&, const std::wstring&) {
    notSupported();
}

void TexturePayload::setBoolArray(const std::wstring&, const std::vector<std::uint8_t>&) {
    notSupported();
}

void TexturePayload::setIntArray(const std::wstring&, const std::vector<std::int32_t>&) {
    notSupported();
}

void TexturePayload::setFloatArray(const std::wstring&, const std::vector<double>&) {
    notSupported();
}

void TexturePayload::setStringArray(const std::wstring&, const std::vector<std::wstring>&) {
    notSupported();
}

void TexturePayload::setBlindData(const std::wstring&, void*) {
    notSupported();
}

} // namespace detail
