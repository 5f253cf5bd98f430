/*
 * Turns a query text into terms, tests keys against them, folds the keys found and keeps recent
 * answers. parseQuery feeds one TermMatcher per term: a value starting with "$" becomes a regular
 * expression, any other value a list of glob alternatives. Matching keys go into a
 * SearchResultSet, whose set and two suffix tries must change together for its folding to hold.
 * SearchCache likewise pairs a recency list with an index into it. Nothing here locks, so objects
 * that change while shared need a lock held by the caller.
 */
#include "resolve/ResolveMapSearch.h"

#include "resolve/TermRegexCheck.h"

#include "gnrx/LogFormatter.h"
#include "util/base/LowerCaseASCII.h"
#include "util/base/StringConversion.h"

#include <boost/regex.hpp>
#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace resolve {

namespace {

bool startsWithSlash(const std::wstring& s) {
    return !s.empty() && s.front() == L'/';
}

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Only the source text is scanned, never the replacement, so "." can become "[.]" without the new
// dot being found again. The text sought must not be empty, as the position would then never
// advance.
void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::wstring::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos).append(to);
        pos = hit + from.size();
    }
    out.append(text, pos, std::wstring::npos);
    text.swap(out);
}

} // namespace

bool CaseInsensitiveLess::operator()(const std::wstring& a, const std::wstring& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t ca = util::toLowerASCII(a[i]);
        const wchar_t cb = util::toLowerASCII(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

SuffixTrie::SuffixTrie() : mNodes(1) {}

std::uint32_t SuffixTrie::child(std::uint32_t node, wchar_t c) const {
    // The node fills the upper 32 bits and the character the lower. The cast to 32 bits keeps a
    // negative wchar_t from spreading its sign over the node number.
    const auto it = mChildren.find((std::uint64_t(node) << 32) | static_cast<std::uint32_t>(c));
    return it == mChildren.end() ? NONE : it->second;
}

// A weight of -1 takes back an earlier add of the same text. Nodes stay in place with their counts
// at 0, so a caller must look at passing or ending and not just at whether a child exists.
void SuffixTrie::add(const std::wstring& text, int weight) {
    std::uint32_t node = ROOT;
    mNodes[node].passing += weight;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const std::uint64_t edge = (std::uint64_t(node) << 32) | static_cast<std::uint32_t>(*it);
        auto found = mChildren.find(edge);
        if (found == mChildren.end()) {
            // The new node's number is the vector's size before it grows, so the edge is entered
            // first and the node appended after it.
            found = mChildren.emplace(edge, static_cast<std::uint32_t>(mNodes.size())).first;
            mNodes.emplace_back();
        }
        node = found->second;
        mNodes[node].passing += weight;
    }
    mNodes[node].ending += weight;
}

// A key equal to a stored one but for case is refused before it reaches a trie. Each trie thus
// counts just the spelling the set holds, and a later removal finds the same path.
bool SearchResultSet::add(const std::wstring& key) {
    if (!mKeys.insert(key).second)
        return false;
    (startsWithSlash(key) ? mAbsolute : mRelative).add(key, 1);
    return true;
}

// The tries compare exact characters, while the set ignores case. With "a.js" and "lib/a.js"
// stored, inserting "/p/lib/a.js" meets both on its walk from the end; "a.js" is first in set
// order and is removed, while "lib/a.js" stays. A "lib/a.js" arriving after "/p/lib/a.js" is
// dropped.
void SearchResultSet::insert(const std::wstring& key) {
    if (startsWithSlash(key)) {
        // Relative keys that `key` ends with: the empty key, then one per suffix of `key`.
        const Set::key_compare& less = mKeys.key_comp();
        const std::wstring* first = nullptr;
        std::wstring candidate;
        std::uint32_t node = SuffixTrie::ROOT;
        for (std::size_t length = 0;; ++length) {
            if (mRelative.ending(node) > 0) {
                candidate = key.substr(key.size() - length);
                const auto it = mKeys.find(candidate);
                // The set holds the key itself, not only one equal but for case.
                if (it != mKeys.end() && *it == candidate && (first == nullptr || less(*it, *first)))
                    first = &*it;
            }
            // This test follows the look at the node, so the suffix as long as the whole key is
            // examined too, and it keeps the index below from running past the key's start. A
            // passing count of 0 means only removed texts led here.
            if (length == key.size() || mRelative.passing(node) == 0)
                break;
            node = mRelative.child(node, key[key.size() - 1 - length]);
            if (node == SuffixTrie::NONE)
                break;
        }
        if (first != nullptr) {
            // The pointer leads into the set's own element, which erase destroys; the trie still
            // needs the text afterwards, hence the copy.
            const std::wstring removed = *first;
            mKeys.erase(removed);
            mRelative.add(removed, -1);
        }
        add(key);
        return;
    }
    // The empty key stays at the root, so it is dropped as soon as one absolute key is present.
    std::uint32_t node = SuffixTrie::ROOT;
    for (auto it = key.rbegin(); it != key.rend() && node != SuffixTrie::NONE; ++it)
        node = mAbsolute.child(node, *it);
    if (node != SuffixTrie::NONE && mAbsolute.passing(node) > 0)
        return; // an absolute key ends with it
    add(key);
}

// Quotes and "=" steer the split and never become part of a value, even inside other quotes. The
// query Name="a b" *.js gives field Name with value "a b", then a term without field and value
// "*.js"; the blank after the closing quote yields an empty term, which emit drops.
std::vector<QueryTerm> parseQuery(const std::wstring& query) {
    std::vector<QueryTerm> terms;
    QueryTerm current;
    bool inDouble = false;
    bool inSingle = false;
    const auto emit = [&] {
        if (!current.field.empty() || !current.value.empty())
            terms.push_back(current);
        current = QueryTerm();
    };
    for (const wchar_t c : query) {
        if (isBlank(c)) {
            if (inDouble || inSingle)
                current.value += c;
            else
                emit();
        } else if (c == L'"') {
            if (inDouble)
                emit();
            inDouble = !inDouble;
        } else if (c == L'\'') {
            if (inSingle)
                emit();
            inSingle = !inSingle;
        } else if (c == L'=') {
            // The text gathered so far turns out to be the field. A second "=" in the same term
            // replaces the field with what stood between the two.
            current.field = current.value;
            current.value.clear();
        } else {
            current.value += c;
        }
    }
    // The end of the query also ends an unclosed quote, whose text is kept as a term.
    if (!current.value.empty())
        terms.push_back(current);
    return terms;
}

std::wstring escapeRegex(const std::wstring& text) {
    static const std::wstring special = L".[]{}()\\*+?|^$";
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (special.find(c) != std::wstring::npos)
            out += L'\\';
        out += c;
    }
    return out;
}

std::wstring termPatternText(const QueryTerm& term, const std::wstring& projectName) {
    std::wstring v;
    if (!term.value.empty() && term.value.front() == L'$') {
        v = term.value.substr(1);
    } else {
        v = term.value;
        // Dots go first, because the next two steps bring in dots that must remain wildcards:
        // "a?.j*" becomes "a?[.]j*", then "a?[.]j.*", then "a.[.]j.*".
        replaceAll(v, L".", L"[.]");
        replaceAll(v, L"*", L".*");
        replaceAll(v, L"?", L".");
    }
    if (term.field == L"Path")
        return v;
    if (term.field == L"Name")
        return L".*/(" + v + L")|(" + v + L")";
    if (term.field == L"Ext")
        return L".*[.]" + v;
    if (term.field == L"Project")
        return L"/" + v + L"/.*";
    // A field name other than the four above, including one in different case such as "name", is
    // handled like a term without a field.
    if (!projectName.empty()) {
        const std::wstring p = escapeRegex(projectName);
        return L"(/" + p + L"/assets/" + v + L")|(/" + p + L"/" + v + L")|(" + v + L")";
    }
    return L"(assets/" + v + L")|([^/]" + v + L")|(" + v + L")";
}

TermRegex compileTermRegex(const std::wstring& patternText) {
    const RegexCheck check = checkTermRegex(patternText);
    try {
        // The refusal is thrown inside the try block so that it is logged by the same handler as
        // an error from Boost.Regex or RE2.
        if (!check.refused.empty())
            throw boost::regex_error("refused: " + check.refused, boost::regex_constants::error_bad_pattern);
        // Boost.Regex has the last word on what is valid Perl syntax; it never matches.
        const boost::wregex checked(patternText);
        re2::RE2::Options options;
        options.set_dot_nl(true); // Boost.Regex's "." matches line separators too
        options.set_log_errors(false);
        auto linear = std::make_shared<const re2::RE2>(check.linear, options);
        if (!linear->ok()) // beyond RE2's program size, such as nested counted repeats
            throw boost::regex_error("refused: too large for the linear-time matcher (" + linear->error() + ")",
                                     boost::regex_constants::error_complexity);
        // The original text is kept for log messages, while RE2 runs the form given by the check.
        // RE2 objects cannot be copied; the shared pointer lets copies of a TermRegex use one.
        return {patternText, std::move(linear), check.lineAnchors};
    } catch (const boost::regex_error&) {
        gnrx::LogFormatter(gnr::LOG_ERROR, L"The regexp %ls is invalid!") % patternText;
        throw;
    }
}

namespace {

// "*" and "?" stay ordinary characters here, so a project name containing them stands only for
// itself.
void appendLiteral(Glob& glob, const std::wstring& text) {
    for (const wchar_t c : text)
        glob.push_back({GlobToken::CHARACTER, c});
}

void appendWildcard(Glob& glob, const std::wstring& value) {
    for (const wchar_t c : value) {
        if (c == L'*')
            glob.push_back({GlobToken::STAR, 0});
        else if (c == L'?')
            glob.push_back({GlobToken::ANY, 0});
        else
            glob.push_back({GlobToken::CHARACTER, c});
    }
}

// The flag of a piece tells whether "*" and "?" in it are wildcards.
Glob makeGlob(std::initializer_list<std::pair<bool, std::wstring>> pieces) {
    Glob glob;
    for (const auto& [wildcard, text] : pieces)
        wildcard ? appendWildcard(glob, text) : appendLiteral(glob, text);
    return glob;
}

bool tokenMatches(const GlobToken& token, wchar_t c) {
    switch (token.kind) {
    case GlobToken::CHARACTER:
        return token.character == c;
    case GlobToken::ANY:
        return true;
    case GlobToken::NOT_SLASH:
        return c != L'/';
    case GlobToken::STAR:
        break;
    }
    return false;
}

} // namespace

bool globMatch(const Glob& glob, const std::wstring& key) {
    // Every token but "*" takes exactly one character, so on a mismatch only the last "*" seen
    // needs to take one character more: earlier stars never have to be revisited.
    constexpr std::size_t NO_STAR = static_cast<std::size_t>(-1);
    std::size_t t = 0;
    std::size_t k = 0;
    std::size_t star = NO_STAR;
    std::size_t starKey = 0;
    while (k < key.size()) {
        // The star is tried first with no characters taken; its position and the key position are
        // noted for a retry.
        if (t < glob.size() && glob[t].kind == GlobToken::STAR) {
            star = t++;
            starKey = k;
        } else if (t < glob.size() && tokenMatches(glob[t], key[k])) {
            ++t;
            ++k;
        } else if (star != NO_STAR) {
            // For "*ab" against "aab", the first "a" fits but "b" then meets the second "a". The
            // star takes one character, matching restarts at key position 1, and "ab" fits to the
            // end.
            t = star + 1;
            k = ++starKey;
        } else {
            return false;
        }
    }
    // With the key used up, remaining stars can match nothing, but any other token still needs a
    // character.
    while (t < glob.size() && glob[t].kind == GlobToken::STAR)
        ++t;
    return t == glob.size();
}

TermMatcher::TermMatcher(const QueryTerm& term, const std::wstring& projectName) {
    if (!term.value.empty() && term.value.front() == L'$') {
        mRegex = compileTermRegex(termPatternText(term, projectName));
        return;
    }
    const std::wstring& v = term.value;
    if (term.field == L"Path") {
        mGlobs = {makeGlob({{true, v}})};
    } else if (term.field == L"Name") {
        mGlobs = {makeGlob({{true, L"*"}, {false, L"/"}, {true, v}}), makeGlob({{true, v}})};
    } else if (term.field == L"Ext") {
        mGlobs = {makeGlob({{true, L"*"}, {false, L"."}, {true, v}})};
    } else if (term.field == L"Project") {
        mGlobs = {makeGlob({{false, L"/"}, {true, v}, {false, L"/"}, {true, L"*"}})};
    } else if (!projectName.empty()) {
        // For project "p" and value "a.js" these accept "/p/assets/a.js", "/p/a.js" and "a.js". A
        // "*" also runs across "/", so "*.js" reaches keys in deeper folders.
        mGlobs = {makeGlob({{false, L"/" + projectName + L"/assets/"}, {true, v}}),
                  makeGlob({{false, L"/" + projectName + L"/"}, {true, v}}), makeGlob({{true, v}})};
    } else {
        // This alternative lets "a.js" match "xa.js" but not "/a.js".
        Glob oneCharacter{{GlobToken::NOT_SLASH, 0}};
        appendWildcard(oneCharacter, v);
        mGlobs = {makeGlob({{false, L"assets/"}, {true, v}}), std::move(oneCharacter), makeGlob({{true, v}})};
    }
}

bool TermMatcher::matches(const std::wstring& key) const {
    if (mRegex) {
        for (const wchar_t c : key) {
            const auto value = static_cast<std::uint32_t>(c);
            // Each wchar_t is judged on its own before the conversion to UTF-8, so surrogate
            // halves are refused even when they form a pair. The exception ends the whole search
            // instead of passing the key off as a mismatch.
            const bool scalar = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            if (!scalar || (mRegex->lineAnchors && isBoostLineSeparator(c))) {
                gnrx::LogFormatter(gnr::LOG_ERROR, L"The regexp %ls cannot be matched against the key %ls") %
                    mRegex->text % key;
                throw std::runtime_error("a key the regular expression cannot be matched against");
            }
        }
        return re2::RE2::FullMatch(util::toUTF8FromUTF16(key), *mRegex->linear);
    }
    return std::any_of(mGlobs.begin(), mGlobs.end(), [&key](const Glob& glob) { return globMatch(glob, key); });
}

std::shared_ptr<const SearchResult> SearchCache::find(const Key& key) {
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return nullptr;
    // Splicing moves the list node without copying it, so the iterators held in mIndex stay valid.
    mRecency.splice(mRecency.begin(), mRecency, it->second);
    return it->second->second;
}

void SearchCache::store(const Key& key, std::shared_ptr<const SearchResult> record) {
    if (const auto it = mIndex.find(key); it != mIndex.end()) {
        it->second->second = std::move(record);
        mRecency.splice(mRecency.begin(), mRecency, it->second);
        return;
    }
    if (mIndex.size() >= CAPACITY) {
        // Reuse the least recently used slot for the new pair.
        auto last = std::prev(mRecency.end());
        // The index entry must go while the slot still holds its old key; once that is
        // overwritten, the entry could no longer be found through the slot. At 64 answers a new
        // pair takes over the last slot and the size remains 64.
        mIndex.erase(last->first);
        last->first = key;
        last->second = std::move(record);
        mRecency.splice(mRecency.begin(), mRecency, last);
    } else {
        mRecency.emplace_front(key, std::move(record));
    }
    // Both branches leave the new pair at the front, so begin() is its slot.
    mIndex.emplace(key, mRecency.begin());
}

} // namespace resolve
