// The key search of ResolveMapImpl: patterns over every key of the map and its downstream maps,
// alias folding, and the per-map cache of recent answers.
#include "resolve/ResolveMapImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"

#include "gnrx/StatusException.h"

#include <algorithm>

namespace core {

namespace {

// The empty key counts as not relative here, though SearchResultSet files it with the relative
// keys; the alias step therefore copies it unchanged.
bool isRelative(const std::wstring& key) {
    return !key.empty() && key.front() != L'/';
}

bool endsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Downstream keys go in first, and the result keeps the first of keys equal but for case, so the
// downstream spelling wins. An empty term list accepts every key, since all_of over nothing is
// true. No lock is taken here; searchKeyCached calls this while holding mLockB.
void ResolveMapImpl::searchKeysRaw(const std::vector<resolve::TermMatcher>& terms,
                                   resolve::SearchResultSet& result) const {
    if (mDownstream != nullptr)
        mDownstream->searchKeysRaw(terms, result);
    for (const auto& [key, value] : mEntries) {
        const std::wstring& text = key.get();
        const bool matches = std::all_of(terms.begin(), terms.end(),
                                         [&text](const resolve::TermMatcher& term) { return term.matches(text); });
        if (matches)
            result.insert(text);
    }
}

std::shared_ptr<const resolve::SearchResult> ResolveMapImpl::searchKeyCached(const std::wstring& projectName,
                                                                             const std::wstring& query) const {
    // Even a hit reorders the cache, so the lock covers the look-up as well as the search and the
    // store. A throwing term or match leaves before the store, so the same query is computed
    // afresh next time.
    std::lock_guard lock(mLockB);
    resolve::SearchCache::Key cacheKey(projectName, query);
    if (auto hit = mSearchCache.find(cacheKey))
        return hit;

    std::vector<resolve::TermMatcher> terms;
    for (const resolve::QueryTerm& term : resolve::parseQuery(query))
        terms.emplace_back(term, projectName);
    resolve::SearchResultSet found;
    searchKeysRaw(terms, found);

    // A relative key registered together with exactly one absolute key ending with it (the two
    // keys of one package file) is answered by the absolute key.
    const auto& keys = found.keys();
    // SearchResultSet::insert folds keys that both matched the query. This step covers a relative
    // key that matched alone: Path=lib/a.js finds "lib/a.js" but not "/p/lib/a.js", and if these
    // two are the only aliases, the answer holds "/p/lib/a.js".
    if (std::any_of(keys.begin(), keys.end(), isRelative)) {
        resolve::SearchResultSet folded;
        for (const std::wstring& key : keys) {
            if (!isRelative(key)) {
                // insertPlain fills the set without the suffix tries, so the folded set is fit for
                // reading its keys but not for further calls of insert.
                folded.insertPlain(key);
                continue;
            }
            const std::vector<std::wstring> aliases = findKeys(resolveKey(key));
            if (aliases.size() == 2 && !aliases[0].empty() && !aliases[1].empty() &&
                isRelative(aliases[0]) != isRelative(aliases[1])) {
                const std::wstring& absolute = isRelative(aliases[0]) ? aliases[1] : aliases[0];
                const std::wstring& relative = isRelative(aliases[0]) ? aliases[0] : aliases[1];
                if (endsWith(absolute, relative)) {
                    folded.insertPlain(absolute);
                    continue;
                }
            }
            folded.insertPlain(key);
        }
        found = std::move(folded);
    }

    auto record = std::make_shared<resolve::SearchResult>();
    // Keys come in the set's caseless order, as in "/a;/B;"; a search without matches gives an
    // empty text and is cached too.
    for (const std::wstring& key : found.keys()) {
        record->joined.append(key).append(L";");
        record->keys.push_back(std::make_shared<const std::wstring>(key));
    }
    mSearchCache.store(cacheKey, record);
    return record;
}

std::wstring ResolveMapImpl::searchKey(const std::wstring& projectName, const std::wstring& query) const {
    return searchKeyCached(projectName, query)->joined;
}

const wchar_t* ResolveMapImpl::searchKey(const wchar_t* projectName, const wchar_t* query, wchar_t* result,
                                         std::size_t* resultSize, gnr::Status* status) const {
    try {
        // Both pointers become std::wstring arguments below, which a null pointer must not reach.
        if (projectName == nullptr || query == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "null project name or query");
        if (resultSize == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "null result size");
        const std::shared_ptr<const resolve::SearchResult> record = searchKeyCached(projectName, query);
        // A cut text is no failure here: callers compare the returned size with theirs.
        util::copyToBuffer(record->joined, result, resultSize);
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return result;
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapImpl::searchKey", status);
        // The old size tells whether there is room for a terminator, so it is read before being
        // overwritten with 1, the size of an empty text.
        if (resultSize != nullptr) {
            if (*resultSize >= 1 && result != nullptr)
                result[0] = 0;
            *resultSize = 1;
        }
        return nullptr;
    }
}

std::size_t ResolveMapImpl::searchCacheSize() const {
    std::lock_guard lock(mLockB);
    return mSearchCache.size();
}

} // namespace core
