#pragma once

#include <boost/regex.hpp>

#include <cstddef>
#include <list>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace resolve {

// Orders keys without regard to case: character by character after lowering each one with the
// global locale of the moment the order was made.
class CaseInsensitiveLess {
public:
    CaseInsensitiveLess();
    bool operator()(const std::wstring& a, const std::wstring& b) const;

private:
    std::locale mLocale;
    const std::ctype<wchar_t>* mCType;
};

// Keys found by a search. Keys equal without regard to case count as one; the first stays.
class SearchResultSet {
public:
    using Set = std::set<std::wstring, CaseInsensitiveLess>;

    // The folding of the two forms of one package file: an absolute key replaces a relative key
    // it ends with; a relative key that some absolute key ends with is not added.
    void insert(const std::wstring& key);
    // Plain insertion.
    void insertPlain(const std::wstring& key) { mKeys.insert(key); }

    const Set& keys() const { return mKeys; }

private:
    Set mKeys;
};

// The answer to one query: each key followed by ";", and the same keys as a list.
struct SearchResult {
    std::wstring joined;
    std::vector<std::shared_ptr<const std::wstring>> keys;
};

struct QueryTerm {
    std::wstring field;
    std::wstring value;
    bool operator==(const QueryTerm&) const = default;
};

using TermPattern = boost::wregex;

// Splits a query into terms. Terms with neither field nor value (from repeated or leading
// blanks) are dropped.
std::vector<QueryTerm> parseQuery(const std::wstring& query);
// The text of the regular expression of one term. The project name is escaped, so its
// characters always stand for themselves.
std::wstring termPatternText(const QueryTerm& term, const std::wstring& projectName);
// Compiled (Perl syntax, case-sensitive); an invalid pattern is logged and the error thrown.
TermPattern compileTermPattern(const std::wstring& patternText);
// A backslash before each of . [ ] { } ( ) \ * + ? | ^ $.
std::wstring escapeRegex(const std::wstring& text);

// The 64 most recently used answers of one map, by (project name, query).
class SearchCache {
public:
    static constexpr std::size_t CAPACITY = 64;
    using Key = std::pair<std::wstring, std::wstring>;

    // The record of the key, made the most recently used; null when absent.
    std::shared_ptr<const SearchResult> find(const Key& key);
    // Stores the record as the most recently used, evicting the least recently used one when full.
    void store(const Key& key, std::shared_ptr<const SearchResult> record);
    std::size_t size() const { return mIndex.size(); }

private:
    using Slot = std::pair<Key, std::shared_ptr<const SearchResult>>;
    std::list<Slot> mRecency; // front: most recently used
    std::map<Key, std::list<Slot>::iterator> mIndex;
};

} // namespace resolve
