#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

namespace resolve {

// Orders keys without regard to case: character by character after folding the letters A to Z
// (util::toLowerASCII), whatever the process locale.
class CaseInsensitiveLess {
public:
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// Texts entered reversed, character by character: walking a key from its end visits every
// entered text that the key ends with, in time linear in the key's length.
class SuffixTrie {
public:
    static constexpr std::uint32_t ROOT = 0;
    SuffixTrie();
    // Enters the text; `weight` is added to the count of every node on its path (root
    // included) and to its end mark.
    void add(const std::wstring& text, int weight);
    // Node of the reversed text `key[from..]`, walked one more character; NONE when absent.
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
    std::uint32_t child(std::uint32_t node, wchar_t c) const;
    // Entered texts passing through the node (texts ending with the node's suffix).
    int passing(std::uint32_t node) const { return mNodes[node].passing; }
    // Entered texts equal to the node's suffix.
    int ending(std::uint32_t node) const { return mNodes[node].ending; }

private:
    struct Node {
        int passing = 0;
        int ending = 0;
    };
    std::vector<Node> mNodes;
    std::unordered_map<std::uint64_t, std::uint32_t> mChildren; // (node << 32 | character) -> node
};

// Keys found by a search. Keys equal without regard to case count as one; the first stays.
class SearchResultSet {
public:
    using Set = std::set<std::wstring, CaseInsensitiveLess>;

    // The folding of the two forms of one package file: an absolute key replaces the first
    // relative key (in set order) it ends with; a relative key that some absolute key ends with
    // is not added. Linear in the key's length (apart from the set's own log n).
    void insert(const std::wstring& key);
    // Plain insertion.
    void insertPlain(const std::wstring& key) { mKeys.insert(key); }

    const Set& keys() const { return mKeys; }

private:
    bool add(const std::wstring& key);
    Set mKeys;
    SuffixTrie mAbsolute; // keys starting with "/"
    SuffixTrie mRelative; // the other keys (the empty key included)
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

// Splits a query into terms. Terms with neither field nor value (from repeated or leading
// blanks) are dropped.
std::vector<QueryTerm> parseQuery(const std::wstring& query);
// The text of the regular expression of one term. The project name is escaped, so its
// characters always stand for themselves.
std::wstring termPatternText(const QueryTerm& term, const std::wstring& projectName);
// A "$" term's expression, compiled: valid when it passes the check of TermRegexCheck.h and
// Boost.Regex compiles it (Perl syntax, case-sensitive); matched by RE2, in time linear in the
// key, with the meaning Boost.Regex gives it. An invalid expression is logged as invalid and a
// boost::regex_error thrown.
struct TermRegex {
    std::wstring text;
    std::shared_ptr<const re2::RE2> linear;
    bool lineAnchors = false; // "^" or "$": keys holding a line separator cannot be matched
};
TermRegex compileTermRegex(const std::wstring& patternText);

// One element of a wildcard pattern: one given character, any one character, one character
// other than "/", or any run of characters.
struct GlobToken {
    enum Kind : unsigned char { CHARACTER, ANY, NOT_SLASH, STAR } kind;
    wchar_t character;
    bool operator==(const GlobToken&) const = default;
};
using Glob = std::vector<GlobToken>;

// Whether the whole key matches. Time at most key length x pattern length, no recursion.
bool globMatch(const Glob& glob, const std::wstring& key);

// What one term asks of a key. A wildcard value ("*" any run, "?" any one character, every other
// character itself) is matched by glob patterns; only a "$" value is a regular expression.
class TermMatcher {
public:
    // A "$" value whose expression is invalid is logged and the error thrown, as
    // compileTermPatterns does.
    TermMatcher(const QueryTerm& term, const std::wstring& projectName);
    // A regular expression meets a key it cannot be matched against (a unit that is no Unicode
    // scalar value; a line separator, for an expression with "^" or "$"): logged, and
    // std::runtime_error thrown.
    bool matches(const std::wstring& key) const;
    // The alternatives of a wildcard term (empty for a regular expression).
    const std::vector<Glob>& globs() const { return mGlobs; }

private:
    std::vector<Glob> mGlobs;        // the key matches one of them
    std::optional<TermRegex> mRegex; // a "$" value
};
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
