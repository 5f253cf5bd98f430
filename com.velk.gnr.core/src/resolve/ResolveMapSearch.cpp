#include "resolve/ResolveMapSearch.h"

#include "gnrx/LogFormatter.h"

#include <algorithm>

namespace resolve {

namespace {

bool startsWithSlash(const std::wstring& s) {
    return !s.empty() && s.front() == L'/';
}

bool endsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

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

CaseInsensitiveLess::CaseInsensitiveLess() : mLocale(), mCType(&std::use_facet<std::ctype<wchar_t>>(mLocale)) {}

bool CaseInsensitiveLess::operator()(const std::wstring& a, const std::wstring& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t ca = mCType->tolower(a[i]);
        const wchar_t cb = mCType->tolower(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void SearchResultSet::insert(const std::wstring& key) {
    if (startsWithSlash(key)) {
        for (auto it = mKeys.begin(); it != mKeys.end(); ++it) {
            if (!startsWithSlash(*it) && endsWith(key, *it)) {
                mKeys.erase(it);
                break;
            }
        }
        mKeys.insert(key);
        return;
    }
    for (const std::wstring& existing : mKeys)
        if (startsWithSlash(existing) && endsWith(existing, key))
            return;
    mKeys.insert(key);
}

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
            current.field = current.value;
            current.value.clear();
        } else {
            current.value += c;
        }
    }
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
    if (!projectName.empty()) {
        const std::wstring p = escapeRegex(projectName);
        return L"(/" + p + L"/assets/" + v + L")|(/" + p + L"/" + v + L")|(" + v + L")";
    }
    return L"(assets/" + v + L")|([^/]" + v + L")|(" + v + L")";
}

TermPattern compileTermPattern(const std::wstring& patternText) {
    try {
        return TermPattern(patternText);
    } catch (const boost::regex_error&) {
        gnrx::LogFormatter(gnr::LOG_ERROR, L"The regexp %ls is invalid!") % patternText;
        throw;
    }
}

std::shared_ptr<const SearchResult> SearchCache::find(const Key& key) {
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return nullptr;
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
        mIndex.erase(last->first);
        last->first = key;
        last->second = std::move(record);
        mRecency.splice(mRecency.begin(), mRecency, last);
    } else {
        mRecency.emplace_front(key, std::move(record));
    }
    mIndex.emplace(key, mRecency.begin());
}

} // namespace resolve
