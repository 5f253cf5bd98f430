#pragma once

#include "resolve/ResolveMapEntries.h"
#include "resolve/ResolveMapSearch.h"

#include "gnrx/ResolveMap.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace core {

// The runtime's resolve map. The entry table and the reverse index never change after
// construction and are read without a lock; lock A guards the lazily built key array and URI
// cache, lock B the search cache. Locks are taken B before A and outer map before downstream.
class ResolveMapImpl final : public gnrx::ResolveMap {
public:
    // `downstream` is borrowed: it must outlive this map.
    ResolveMapImpl(resolve::EntryTable entries, const ResolveMapImpl* downstream);
    ~ResolveMapImpl() override;

    // The map's own, or null for null and maps of any other implementation.
    static const ResolveMapImpl* fromMap(const gnr::ResolveMap* map);

    // Asks the provider that the extension manager picks for the URI for the map, unpacks it
    // into `unpackDirectory` when given, and stores the result in `map`. No provider: throws
    // gnrx::StatusException 18; the provider gives no map: status 1 and null.
    static gnr::Status getResolveMapFromProvider(const gnrx::URIPtr& uri, const wchar_t* unpackDirectory,
                                                 const gnr::ResolveMap*& map);

    const resolve::EntryTable& entries() const { return mEntries; }
    const ResolveMapImpl* downstream() const { return mDownstream; }

    // gnr::Attributable
    const wchar_t* const* getKeys(std::size_t* count, gnr::Status* status) const override;
    bool hasKey(const wchar_t* key, gnr::Status* status) const override;
    PrimitiveType getType(const wchar_t* key, gnr::Status* status) const override;
    bool getBool(const wchar_t* key, gnr::Status* status) const override;
    std::int32_t getInt(const wchar_t* key, gnr::Status* status) const override;
    double getFloat(const wchar_t* key, gnr::Status* status) const override;
    const wchar_t* getString(const wchar_t* key, gnr::Status* status) const override;
    const bool* getBoolArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const double* getFloatArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;

    // gnr::Object: "<ResolveMap>", the downstream map's XML inside "<DownstreamResolveMap>", one
    // entry per own key (the stored value text), "\n</ResolveMap>"; status 26 when truncated.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;
    void writeXML(std::string& out) const;

    // gnr::ResolveMap / gnrx::ResolveMap
    const wchar_t* searchKey(const wchar_t* projectName, const wchar_t* query, wchar_t* result, std::size_t* resultSize,
                             gnr::Status* status) const override;
    gnrx::URIPtr resolveKey(const std::wstring& key) const override;
    std::vector<std::wstring> findKeys(const gnrx::URIPtr& uri) const override;
    std::wstring searchKey(const std::wstring& projectName, const std::wstring& query) const override;

    // The shared result of a search, from the map's cache of the 64 most recently used queries.
    std::shared_ptr<const resolve::SearchResult> searchKeyCached(const std::wstring& projectName,
                                                                 const std::wstring& query) const;
    // Every key of this map and its downstream maps that all patterns match, downstream first.
    void searchKeysRaw(const std::vector<resolve::TermMatcher>& terms, resolve::SearchResultSet& result) const;
    // Number of queries the search cache holds (for tests).
    std::size_t searchCacheSize() const;

private:
    const resolve::EntryTable mEntries;
    const resolve::ReverseIndex mReverse;
    const ResolveMapImpl* const mDownstream;

    mutable std::mutex mLockA;
    mutable bool mKeyArrayBuilt = false;
    mutable std::vector<const wchar_t*> mKeyArray;
    mutable std::unordered_map<resolve::Interned, gnrx::URIPtr, resolve::InternedHash, resolve::InternedEqual>
        mURICache;

    mutable std::mutex mLockB;
    mutable resolve::SearchCache mSearchCache;
};

} // namespace core
