/*
 * Answers lookups over a fixed table of keys and URI texts, chained to an optional downstream map.
 * A key is looked for in the own table first and then downstream, while the way back from a URI to
 * its keys goes through a reverse index built once at construction. URI objects and the key array
 * are made on first use and kept, which lets callers hold raw pointers into them for the life of
 * the map. The provider function at the end obtains new maps from extensions and can unpack them
 * into a directory.
 */
#include "resolve/ResolveMapImpl.h"

#include "resolve/ResolveMapUnpacker.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "xml/XMLWriters.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StatusException.h"

#include <sstream>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

using util::setStatus;

// Several keys may hold the same value, so the index keeps one pair per key: a to x and b to x
// become x to a and x to b.
resolve::ReverseIndex makeReverseIndex(const resolve::EntryTable& entries) {
    resolve::ReverseIndex reverse;
    reverse.reserve(entries.size());
    for (const auto& [key, value] : entries)
        reverse.emplace(value, key);
    return reverse;
}

void releaseMap(const gnr::ResolveMap* map) {
    if (map != nullptr)
        map->destroy();
}

using MapHolder = std::unique_ptr<const gnr::ResolveMap, decltype(&releaseMap)>;

} // namespace

// The index is built from the member table, since the parameter has already been moved from. This
// relies on mEntries being declared before mReverse in the class.
ResolveMapImpl::ResolveMapImpl(resolve::EntryTable entries, const ResolveMapImpl* downstream)
    : mEntries(std::move(entries)), mReverse(makeReverseIndex(mEntries)), mDownstream(downstream) {}

ResolveMapImpl::~ResolveMapImpl() = default;

const ResolveMapImpl* ResolveMapImpl::fromMap(const gnr::ResolveMap* map) {
    return dynamic_cast<const ResolveMapImpl*>(map);
}

// ---- lookups

gnrx::URIPtr ResolveMapImpl::resolveKey(const std::wstring& key) const {
    // Interning the key yields the handle of the stored text, which is what the table compares.
    // The table is constant, so the search needs no lock.
    const auto it = mEntries.find(resolve::Interned(key));
    if (it != mEntries.end()) {
        // The lock spans the search and the insertion, so each value gets a single URI object. The
        // cache goes by value, and keys with equal values share that object.
        std::lock_guard lock(mLockA);
        auto cached = mURICache.find(it->second);
        if (cached == mURICache.end())
            cached = mURICache.emplace(it->second, gnrx::URI::create(it->second.get())).first;
        return cached->second;
    }
    // An own entry hides a downstream one: with a to x here and a to y below, a resolves to x.
    // Lock A is no longer held at this point.
    if (mDownstream != nullptr)
        return mDownstream->resolveKey(key);
    return nullptr;
}

std::vector<std::wstring> ResolveMapImpl::findKeys(const gnrx::URIPtr& uri) const {
    std::vector<std::wstring> keys;
    if (uri == nullptr)
        return keys;
    // The match is on the exact URI text. Keys with the same value come in no fixed order.
    const auto [first, last] = mReverse.equal_range(resolve::Interned(uri->getText()));
    for (auto it = first; it != last; ++it)
        keys.push_back(it->second.get());
    if (mDownstream != nullptr) {
        std::vector<std::wstring> more = mDownstream->findKeys(uri);
        keys.insert(keys.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // A built-in URI that no entry holds counts as its own key. The downstream map has been asked
    // first, so when it has already added the text, the list is not empty and the text is not
    // added again.
    if (keys.empty() && uri->getScheme() == gnrx::URI::SCHEME_BUILTIN)
        keys.push_back(uri->getText());
    return keys;
}

const wchar_t* const* ResolveMapImpl::getKeys(std::size_t* count, gnr::Status* status) const {
    try {
        if (count == nullptr)
            throw std::invalid_argument("the count pointer is null");
        *count = 0;
        std::lock_guard lock(mLockA);
        // The flag tells an array not yet built from one that is truly empty. The tables never
        // change, so the array is built once and its address stays valid for callers.
        if (!mKeyArrayBuilt) {
            std::vector<const wchar_t*> keys;
            if (mDownstream != nullptr) {
                std::size_t downstreamCount = 0;
                gnr::Status downstreamStatus = gnr::STATUS_OK;
                // The pointers are taken over without copying the texts, so they hold only as long
                // as the downstream map lives.
                const wchar_t* const* downstreamKeys = mDownstream->getKeys(&downstreamCount, &downstreamStatus);
                if (downstreamStatus != gnr::STATUS_OK)
                    throw gnrx::StatusException(downstreamStatus);
                if (downstreamKeys != nullptr)
                    keys.assign(downstreamKeys, downstreamKeys + downstreamCount);
            }
            keys.reserve(keys.size() + mEntries.size());
            // Keys are not merged: a downstream map with a and b and an own table with b and c
            // give four pointers, the downstream ones first.
            for (const auto& [key, value] : mEntries)
                keys.push_back(key.get().c_str());
            // The member is set after all steps that can throw, so a failed call leaves nothing
            // half built and the next call starts afresh.
            mKeyArray = std::move(keys);
            mKeyArrayBuilt = true;
        }
        *count = mKeyArray.size();
        setStatus(status, gnr::STATUS_OK);
        // A map without keys answers null with a count of 0 and an OK status, so null alone does
        // not mean failure.
        return mKeyArray.empty() ? nullptr : mKeyArray.data();
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapImpl::getKeys", status);
        return nullptr;
    }
}

bool ResolveMapImpl::hasKey(const wchar_t* key, gnr::Status* status) const {
    try {
        if (key == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "null key");
        // Goes through the full lookup, so downstream keys count as well, and the URI object is
        // created and cached as a side effect.
        const bool found = resolveKey(key) != nullptr;
        setStatus(status, gnr::STATUS_OK);
        return found;
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapImpl::hasKey", status);
        return false;
    }
}

gnr::Attributable::PrimitiveType ResolveMapImpl::getType(const wchar_t* key, gnr::Status* status) const {
    try {
        if (key == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "null key");
        // Each value is a URI text, so a key that resolves is a string and no other type can come
        // out.
        if (resolveKey(key) == nullptr) {
            setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
            return PT_UNDEFINED;
        }
        setStatus(status, gnr::STATUS_OK);
        return PT_STRING;
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapImpl::getType", status);
        return PT_UNDEFINED;
    }
}

const wchar_t* ResolveMapImpl::getString(const wchar_t* key, gnr::Status* status) const {
    try {
        if (key == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "null key");
        // The key may resolve downstream, in which case the returned text belongs to that map's
        // cache.
        const gnrx::URIPtr uri = resolveKey(key);
        if (uri == nullptr) {
            setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
            return nullptr;
        }
        setStatus(status, gnr::STATUS_OK);
        // The cached URI object lives as long as the map that holds the entry.
        return uri->getText().c_str();
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapImpl::getString", status);
        return nullptr;
    }
}

// This and the other getters for types besides string answer "key not found" without looking at
// the key, even for one that exists.
bool ResolveMapImpl::getBool(const wchar_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return false;
}

std::int32_t ResolveMapImpl::getInt(const wchar_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return 0;
}

double ResolveMapImpl::getFloat(const wchar_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return 0.0;
}

// The array getters leave the count as it was, so callers have to go by the status or the null
// result.
const bool* ResolveMapImpl::getBoolArray(const wchar_t*, std::size_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

const std::int32_t* ResolveMapImpl::getIntArray(const wchar_t*, std::size_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

const double* ResolveMapImpl::getFloatArray(const wchar_t*, std::size_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

const wchar_t* const* ResolveMapImpl::getStringArray(const wchar_t*, std::size_t*, gnr::Status* status) const {
    setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

// ---- XML

void ResolveMapImpl::writeXML(std::string& out) const {
    // One root: the downstream map's XML (with its own downstream part) nests inside it.
    std::ostringstream stream;
    stream << "<ResolveMap>";
    if (mDownstream != nullptr) {
        std::string downstream;
        mDownstream->writeXML(downstream);
        stream << "\n<DownstreamResolveMap>\n" << downstream << "\n</DownstreamResolveMap>";
    }
    // The values are written as stored, without creating URI objects, and in the table's order,
    // which is not sorted.
    for (const auto& [key, value] : mEntries)
        util::xmlWriteAttribute(stream, key.get().c_str(), value.get().c_str());
    stream << "\n</ResolveMap>";
    // Appending instead of assigning lets a caller put its own text in front, as the builder's
    // toXML does with its opening tag.
    out += stream.str();
}

const char* ResolveMapImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::string xml;
        writeXML(xml);
        setStatus(status, util::copyToBuffer(xml, buffer, bufferSize));
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapImpl::toXML", status);
    }
    return buffer;
}

// ---- provider

gnr::Status ResolveMapImpl::getResolveMapFromProvider(const gnrx::URIPtr& uri, const wchar_t* unpackDirectory,
                                                      const gnr::ResolveMap*& map) {
    // Cleared first, so the caller holds null and not an old pointer if anything below throws.
    map = nullptr;
    const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    if (manager == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    std::shared_ptr<gnrx::ResolveMapProvider> provider;
    try {
        provider = manager->createResolveMapProvider(uri);
    } catch (const std::invalid_argument& e) {
        // The manager's text names the URI; the status names what is missing.
        throw gnrx::StatusException(gnr::STATUS_RESOLVEMAP_PROVIDER_NOT_FOUND, e.what());
    }
    // From here the holder destroys the map on every early exit.
    MapHolder created(provider->createResolveMap(uri), &releaseMap);
    provider.reset();
    if (created == nullptr)
        return gnr::STATUS_UNSPECIFIED_ERROR;
    if (unpackDirectory != nullptr) {
        // The holder lets go for the duration of the unpacking, so that on a throw the map is
        // destroyed once, by the handler. On success the pointer goes back into the holder.
        const gnr::ResolveMap* unpacked = created.release();
        try {
            ResolveMapUnpacker::unpackResolveMap(unpacked, unpackDirectory);
        } catch (...) {
            releaseMap(unpacked);
            throw;
        }
        created.reset(unpacked);
    }
    // Ownership passes to the caller, who has to call destroy on the map.
    map = created.release();
    return gnr::STATUS_OK;
}

} // namespace core
