/*
 * Turns keys into decoded assets: a key becomes a URI, a stream adaptor supplies its content, and
 * the result is checked for the requested type. Apart from materials, the resolve functions go
 * through cachedResolve, which looks in the transient cache, takes a lock per content kind on a
 * miss, looks again, then decodes and files the result. Textures additionally keep header and
 * pixels as locked persistent blobs. Failed decodes leave as exceptions and are not cached, so the
 * next request tries again.
 */
#include "gnrx/DataBackend.h"

#include "assets/BuiltinAssets.h"
#include "backend/DataBackendLocks.h"
#include "cache/TypedTransientCacheEntry.h"
#include "extension/StreamReturn.h"
#include "texture/CachedTexture.h"
#include "texture/TextureImpl.h"

#include "gnr/Cache.h"
#include "gnrx/CTString.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/SRB.h"
#include "gnrx/StatusException.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/Table.h"
#include "gnrx/Texture.h"
#include "util/base/StringConversion.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace backend {

// std::mutex has a constexpr constructor: these take part in no dynamic initialisation.
constinit std::mutex dataBackendRuleFileLock;
constinit std::mutex dataBackendGeometryLock;
constinit std::mutex dataBackendTextureLock;
constinit std::mutex dataBackendDataLock;

} // namespace backend

namespace gnrx {

namespace {

using Contents = std::vector<std::shared_ptr<Content>>;
using Bytes = std::vector<std::uint8_t>;

// The kinds whose decodes run one at a time; binary data, texts and tables share the data lock.
enum class Kind { RULE_FILE, GEOMETRY, TEXTURE, DATA };

std::mutex& lockOf(Kind kind) {
    switch (kind) {
    case Kind::RULE_FILE:
        return backend::dataBackendRuleFileLock;
    case Kind::GEOMETRY:
        return backend::dataBackendGeometryLock;
    case Kind::TEXTURE:
        return backend::dataBackendTextureLock;
    case Kind::DATA:
        break;
    }
    return backend::dataBackendDataLock;
}

// The kind locks are not recursive: a decoder that resolved uncached content of its own kind
// would wait for itself. Each thread marks the kinds whose lock it holds and is refused instead.
bool& heldByThisThread(Kind kind) {
    // One flag per Kind, indexed by its numeric value, so the array must grow with the enum.
    thread_local bool held[4] = {false, false, false, false};
    return held[static_cast<int>(kind)];
}

class KindLock {
public:
    explicit KindLock(Kind kind) : mMutex(lockOf(kind)), mHeld(heldByThisThread(kind)) {
        // Tested before lock(), because locking a std::mutex its own thread already holds is
        // undefined. Throwing here skips the destructor, so the flag and lock of the outer holder
        // stay as they are.
        if (mHeld)
            throw std::logic_error("recursive resolve of the same content kind");
        mMutex.lock();
        mHeld = true;
    }
    KindLock(const KindLock&) = delete;
    KindLock& operator=(const KindLock&) = delete;
    ~KindLock() {
        mHeld = false;
        mMutex.unlock();
    }

private:
    std::mutex& mMutex;
    bool& mHeld;
};

URIPtr uriOfKey(const ResolveMap* resolveMap, const std::wstring& key) {
    return ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
}

ExtensionManager& extensionManager() {
    ExtensionManager* manager = ExtensionManager::instance();
    if (manager == nullptr)
        throw StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *manager;
}

// Only the manager's answer that no adaptor handles the URI becomes 17; its other errors pass.
std::shared_ptr<StreamAdaptor> adaptorFor(const URIPtr& uri) {
    ExtensionManager& manager = extensionManager();
    try {
        return manager.createStreamAdaptor(uri);
    } catch (const std::invalid_argument& e) {
        // The text goes in as an argument, not as the format, so a percent sign in it is not read
        // as a directive.
        LogFormatter(gnr::LOG_ERROR, "%1%") % std::string(e.what());
        throw StatusException(gnr::STATUS_STREAMADAPTOR_NOT_FOUND);
    }
}

// Returns whatever the adaptor yields, be it none, one or several contents; the caller decides
// what is acceptable. resolveSRB demands exactly one, geometry, texture, text and table take the
// first, and resolveMaterial keeps them all.
Contents standardResolve(gnr::Cache* cache, const std::wstring& key, gnr::ContentType type,
                         const ResolveMap* resolveMap, const URIPtr& uri, std::wstring& warnings) {
    const std::shared_ptr<StreamAdaptor> adaptor = adaptorFor(uri);
    Contents results;
    // Always the base algorithm, whatever an adaptor makes of resolve.
    adaptor->StreamAdaptor::resolve(results, cache, key, type, resolveMap, warnings);
    return results;
}

void appendBytes(const URIPtr& uri, Bytes& bytes) {
    const std::shared_ptr<StreamAdaptor> adaptor = adaptorFor(uri);
    std::istream* stream = adaptor->createStream(uri);
    const StreamReturn streamReturn(*adaptor, stream);
    std::streambuf* buffer = stream == nullptr ? nullptr : stream->rdbuf();
    if (buffer == nullptr)
        throw std::runtime_error("DataBackend: no stream for uri '" + uri->getTextUTF8() + "'");
    char chunk[4096];
    for (;;) {
        // A short read does not end the loop, only a count of zero or less: 10000 bytes may arrive
        // as 4096, 4096 and 1808, followed by 0.
        const std::streamsize n = buffer->sgetn(chunk, sizeof(chunk));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// Fails for a null content as well as for one of another class, since the cast gives null in both
// cases.
template <typename T> std::shared_ptr<T> contentAs(const std::shared_ptr<Content>& content) {
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(content);
    if (typed == nullptr)
        throw StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
    return typed;
}

// Ends the use that a lookup or insert counted, on every way out.
class UseRelease {
public:
    UseRelease(gnr::Cache* cache, gnr::ContentType type, const std::wstring& key)
        : mCache(cache), mType(type), mKey(key) {}
    UseRelease(const UseRelease&) = delete;
    UseRelease& operator=(const UseRelease&) = delete;
    ~UseRelease() { mCache->releaseTransientBlob(mType, mKey.c_str()); }

private:
    gnr::Cache* mCache;
    gnr::ContentType mType;
    // Held by reference: the string must outlive the guard.
    const std::wstring& mKey;
};

// Returns false whenever the caller has to decode. On a hit the warnings stored with the entry are
// appended again, so a cached asset reports the same ones as its first decode.
template <typename T>
bool lookUp(gnr::Cache* cache, gnr::ContentType type, const std::wstring& text, std::shared_ptr<T>& result,
            std::wstring* warnings) {
    void* blob = cache->getTransientBlob(type, text.c_str());
    if (blob == nullptr)
        return false;
    // Created only after the null test, since a miss has no use to end. It lives to the end of the
    // function, so the entry stays in use while its content and warnings are read.
    const UseRelease release(cache, type, text);
    const auto* entry = core::TypedTransientCacheEntry<T>::fromBlob(blob);
    if (entry == nullptr)
        return false; // a blob of another kind: decode as if there were none
    result = entry->getContent();
    if (warnings != nullptr)
        *warnings += entry->getWarnings();
    return true;
}

// Files freshly decoded content and returns the object callers should use, which may be one the
// cache already had. The entry stays owned here until the cache is seen to have kept it, so it is
// freed on the other paths.
template <typename T>
std::shared_ptr<T> publish(gnr::Cache* cache, gnr::ContentType type, const std::wstring& text,
                           std::shared_ptr<T> content, const std::wstring& warnings) {
    auto entry = std::make_unique<core::TypedTransientCacheEntry<T>>(content, warnings);
    void* filed = cache->insertAndGetTransientBlob(type, text.c_str(), entry->asBlob());
    if (filed == nullptr)
        return content; // the cache refused the entry
    const UseRelease release(cache, type, text);
    if (filed == entry->asBlob()) {
        entry.release(); // the cache owns it now
        return content;
    }
    // The cache handed back an entry filed before under equal content; ours is not taken.
    const auto* other = core::TypedTransientCacheEntry<T>::fromBlob(filed);
    // Preferring the earlier entry's content lets callers share one object; if its type does not
    // match, ours is returned uncached.
    return other != nullptr ? other->getContent() : content;
}

// The cached resolve of one content type: a hit without any lock, else under the kind's lock a
// second look (another thread may have decoded meanwhile), the decode, and the entry filed.
template <typename T, typename Produce>
std::shared_ptr<T> cachedResolve(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                 gnr::ContentType type, Kind kind, std::wstring* warnings, Produce produce) {
    const URIPtr uri = uriOfKey(resolveMap, key);
    const std::wstring& text = uri->getText();
    // A URI that did not parse has no text of its own; filing it under "" would mix up assets.
    gnr::Cache* usedCache = text.empty() ? nullptr : cache;

    std::shared_ptr<T> result;
    if (usedCache != nullptr && lookUp(usedCache, type, text, result, warnings))
        return result;
    // Held until return, so decoding and filing form one step for other threads missing on this
    // kind. It is taken even without a cache, and only on a miss: a decoder may resolve content of
    // its own kind if that is already cached.
    const KindLock lock(kind);
    if (usedCache != nullptr && lookUp(usedCache, type, text, result, warnings))
        return result;
    // Collected apart from the caller's warnings, which may already hold text from other assets
    // that must not be stored with this entry.
    std::wstring produced;
    result = produce(uri, produced);
    if (usedCache != nullptr)
        result = publish(usedCache, type, text, std::move(result), produced);
    if (warnings != nullptr)
        *warnings += produced;
    return result;
}

// The persistent operations take the blob index in the content-type argument.
constexpr gnr::ContentType HEADER_BLOB = static_cast<gnr::ContentType>(core::CachedDatablock::HEADER_BLOB);
constexpr gnr::ContentType PIXEL_BLOB = static_cast<gnr::ContentType>(core::CachedDatablock::PIXEL_BLOB);

// A runtime texture over the bytes the cache holds, locked, under the text.
std::shared_ptr<Texture> textureOverCache(gnr::Cache* cache, const URIPtr& uri, const std::wstring& text) {
    // Both blobs must be locked on entry. If the cached texture cannot be built, both locks are
    // given back here; once it exists, this function no longer touches them.
    std::shared_ptr<const util::Texture> cached;
    try {
        cached = std::make_shared<core::CachedTexture>(cache, text);
    } catch (...) {
        cache->unlockPersistentBlob(HEADER_BLOB, text.c_str());
        cache->unlockPersistentBlob(PIXEL_BLOB, text.c_str());
        throw;
    }
    return std::make_shared<core::TextureImpl>(uri, std::move(cached));
}

// Moves a runtime texture's header and pixels into the cache; a texture of another class stays.
std::shared_ptr<Texture> moveIntoCache(gnr::Cache* cache, const URIPtr& uri, const std::wstring& text,
                                       std::shared_ptr<Texture> decoded) {
    const auto* impl = dynamic_cast<const core::TextureImpl*>(decoded.get());
    if (impl == nullptr)
        return decoded;
    const std::shared_ptr<const util::Texture> core = impl->getCoreTexture();
    const std::shared_ptr<const util::Datablock> header = core != nullptr ? core->getHeader() : nullptr;
    const std::shared_ptr<const util::Datablock> pixels = core != nullptr ? core->getData() : nullptr;
    // Checked before anything is inserted, so an incomplete texture is returned as it came and
    // leaves no half entry in the cache.
    if (header == nullptr || pixels == nullptr)
        return decoded;
    // Each insert also takes a lock. If the pixels fail, only the header is locked so far, hence
    // the single unlock in the handler.
    cache->insertPersistentBlobAndLock(HEADER_BLOB, text.c_str(), header->data, header->size);
    try {
        cache->insertPersistentBlobAndLock(PIXEL_BLOB, text.c_str(), pixels->data, pixels->size);
    } catch (...) {
        cache->unlockPersistentBlob(HEADER_BLOB, text.c_str());
        throw;
    }
    return textureOverCache(cache, uri, text);
}

} // namespace

namespace DataBackend {

// Passes null for the warnings: they are stored with the cache entry but not reported.
std::shared_ptr<SRB> resolveSRB(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap) {
    return cachedResolve<SRB>(
        cache, key, resolveMap, gnr::CT_SRB, Kind::RULE_FILE, nullptr, [&](const URIPtr& uri, std::wstring& warnings) {
            const Contents results = standardResolve(cache, key, gnr::CT_SRB, resolveMap, uri, warnings);
            if (results.size() != 1)
                throw StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
            return contentAs<SRB>(results.front());
        });
}

std::shared_ptr<Geometry> resolveGeometry(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                          std::wstring* warnings) {
    return cachedResolve<Geometry>(
        cache, key, resolveMap, gnr::CT_GEOMETRY, Kind::GEOMETRY, warnings,
        [&](const URIPtr& uri, std::wstring& produced) {
            // Built-in assets come from BuiltinAssets and never reach a stream adaptor here; an
            // unknown built-in name is an error, not a reason to try one.
            if (uri->getScheme() == URI::SCHEME_BUILTIN) {
                if (core::BuiltinAssets::isBuiltinGeometry(uri))
                    return core::BuiltinAssets::getBuiltinGeometry(uri);
                LogFormatter(gnr::LOG_ERROR, "Builtin URI '%s' not found.") % uri->getTextUTF8();
                throw StatusException(gnr::STATUS_KEY_NOT_FOUND);
            }
            const Contents results = standardResolve(cache, key, gnr::CT_GEOMETRY, resolveMap, uri, produced);
            // The warnings travel in the exception text, because cachedResolve appends them to the
            // caller's string only on success.
            if (results.empty())
                throw StatusException(gnr::STATUS_NO_GEOMETRY, util::toOSNarrow(produced));
            return contentAs<Geometry>(results.front());
        });
}

// Works on two cache levels: cachedResolve handles the transient texture objects, while the code
// below handles persistent header and pixel blobs. If the object is not found but its bytes can be
// locked, decoding is skipped.
std::shared_ptr<Texture> resolveTexture(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                        std::wstring* warnings) {
    return cachedResolve<Texture>(
        cache, key, resolveMap, gnr::CT_TEXTURE, Kind::TEXTURE, warnings,
        [&](const URIPtr& uri, std::wstring& produced) -> std::shared_ptr<Texture> {
            const std::wstring& text = uri->getText();
            // The rule of cachedResolve again: this lambda captured the original cache, not the
            // one already ruled out for an empty text.
            gnr::Cache* usedCache = text.empty() ? nullptr : cache;
            if (usedCache != nullptr && usedCache->tryLockPersistentBlob(gnr::CT_TEXTURE, text.c_str()))
                return textureOverCache(usedCache, uri, text);
            std::shared_ptr<Texture> decoded;
            if (uri->getScheme() == URI::SCHEME_BUILTIN) {
                if (core::BuiltinAssets::findBuiltinTexture(uri) == nullptr) {
                    LogFormatter(gnr::LOG_ERROR, "Builtin URI '%s' not found.") % uri->getTextUTF8();
                    throw StatusException(gnr::STATUS_KEY_NOT_FOUND);
                }
                decoded = core::BuiltinAssets::getBuiltinTexture(uri);
            } else {
                const Contents results = standardResolve(cache, key, gnr::CT_TEXTURE, resolveMap, uri, produced);
                if (results.empty())
                    throw StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
                decoded = contentAs<Texture>(results.front());
            }
            if (usedCache == nullptr)
                return decoded;
            return moveIntoCache(usedCache, uri, text, std::move(decoded));
        });
}

// Runs without cachedResolve, hence without the kind lock or a stored list; the cache is only
// passed on to the adaptor. One key can yield several materials, and they are appended to the
// caller's vector.
void resolveMaterial(gnr::Cache* cache, std::vector<std::shared_ptr<Material>>& materials, const std::wstring& key,
                     const ResolveMap* resolveMap, std::wstring* warnings) {
    const URIPtr uri = uriOfKey(resolveMap, key);
    std::wstring produced;
    const Contents results = standardResolve(cache, key, gnr::CT_MATERIAL, resolveMap, uri, produced);
    // A separate list, so that a content of the wrong class throws before materials is touched.
    std::vector<std::shared_ptr<Material>> decoded;
    decoded.reserve(results.size());
    for (const auto& content : results)
        decoded.push_back(contentAs<Material>(content));
    // With the space reserved, copying the shared pointers cannot fail halfway.
    materials.reserve(materials.size() + decoded.size());
    materials.insert(materials.end(), decoded.begin(), decoded.end());
    if (warnings != nullptr)
        *warnings += produced;
}

// Returns the raw bytes with no decoder involved, filed under CT_UNDEFINED. They are const because
// callers that hit the cache share the same vector.
std::shared_ptr<const Bytes> resolveBinaryData(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                               std::wstring* warnings) {
    return cachedResolve<const Bytes>(cache, key, resolveMap, gnr::CT_UNDEFINED, Kind::DATA, warnings,
                                      [](const URIPtr& uri, std::wstring&) {
                                          auto bytes = std::make_shared<Bytes>();
                                          // Matches one read chunk of appendBytes, so up to 4096
                                          // bytes need no reallocation.
                                          bytes->reserve(4096);
                                          appendBytes(uri, *bytes);
                                          return std::shared_ptr<const Bytes>(std::move(bytes));
                                      });
}

std::shared_ptr<CTString> resolveText(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                      std::wstring* warnings) {
    return cachedResolve<CTString>(
        cache, key, resolveMap, gnr::CT_STRING, Kind::DATA, warnings, [&](const URIPtr& uri, std::wstring& produced) {
            const Contents results = standardResolve(cache, key, gnr::CT_STRING, resolveMap, uri, produced);
            if (results.empty())
                throw StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
            return contentAs<CTString>(results.front());
        });
}

// Shares Kind::DATA with texts and binary data: a table decoder that needs an uncached text
// through resolveText is refused with a logic_error.
std::shared_ptr<Table> resolveTable(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                    std::wstring* warnings) {
    return cachedResolve<Table>(
        cache, key, resolveMap, gnr::CT_TABLE, Kind::DATA, warnings, [&](const URIPtr& uri, std::wstring& produced) {
            const Contents results = standardResolve(cache, key, gnr::CT_TABLE, resolveMap, uri, produced);
            if (results.empty())
                throw StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
            return contentAs<Table>(results.front());
        });
}

// Tells whether a transient entry exists at this moment, without checking its class or decoding
// anything. Persistent texture blobs do not count.
bool isCached(gnr::Cache* cache, gnr::ContentType type, const URIPtr& uri) {
    if (cache == nullptr || uri == nullptr || !uri->isValid())
        return false;
    const std::wstring& text = uri->getText();
    if (cache->getTransientBlob(type, text.c_str()) == nullptr)
        return false;
    // The lookup counted a use, which must be ended or the entry would stay in use.
    cache->releaseTransientBlob(type, text.c_str());
    return true;
}

// Goes past both the cache and the kind locks, and adds to whatever bytes already holds.
void readURI(const URIPtr& uri, Bytes& bytes) {
    if (uri == nullptr)
        throw std::invalid_argument("DataBackend::readURI: no uri");
    appendBytes(uri, bytes);
}

} // namespace DataBackend

} // namespace gnrx
