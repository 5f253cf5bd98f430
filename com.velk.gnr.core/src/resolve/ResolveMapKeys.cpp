// The static key functions of gnrx::ResolveMap: pure text functions on keys, apart from the
// map look-ups of resolveKeyWithURIFallback and anchorRelativeKey.
#include "constants/UriConstants.h"

#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <algorithm>

namespace {

bool startsWith(const std::wstring& s, std::wstring_view head) {
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

void convertSlashes(std::wstring& text) {
    std::replace(text.begin(), text.end(), L'\\', L'/');
}

// "/./" collapses to "/" (repeatedly), then one leading "./" goes.
void removeDots(std::wstring& text) {
    const std::wstring_view dot(constants::KEY_SLASH_DOT_SLASH);
    for (std::size_t pos = text.find(dot); pos != std::wstring::npos; pos = text.find(dot))
        text.replace(pos, dot.size(), L"/");
    if (startsWith(text, constants::KEY_LEADING_DOT_SLASH))
        text.erase(0, constants::KEY_LEADING_DOT_SLASH.size());
}

// Each pass removes every non-overlapping "segment/../"; a "/../" without a segment before it
// (at the start, or after "//") cannot go, and a pass that removes nothing ends the loop with the
// text as it stands.
void removeParents(std::wstring& text) {
    while (text.find(constants::KEY_PARENT_STEP) != std::wstring::npos) {
        std::wstring reduced = constants::eraseKeySegmentParentSteps(text);
        if (reduced == text)
            break;
        text.swap(reduced);
    }
}

[[noreturn]] void climbsOut() {
    throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "embedded key leaves its container");
}

} // namespace

namespace gnrx {

URIPtr ResolveMap::resolveKeyWithURIFallback(const ResolveMap* resolveMap, const std::wstring& key) {
    if (resolveMap != nullptr) {
        if (URIPtr uri = resolveMap->resolveKey(key))
            return uri;
    }
    return URI::create(key);
}

std::wstring ResolveMap::replaceLastKeySegment(const std::wstring& key, const std::wstring& segment) {
    const std::size_t slash = key.rfind(L'/');
    if (slash == std::wstring::npos)
        return segment;
    return key.substr(0, slash + 1) + segment;
}

std::wstring ResolveMap::anchorRelativeKey(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey,
                                           const std::wstring& relativeKey) {
    std::wstring base = baseKey;
    std::wstring relative = relativeKey;
    convertSlashes(base);
    convertSlashes(relative);
    if (!relative.empty() && relative.front() == L'/')
        relative.erase(0, 1);
    std::wstring result;
    if (resolveMap != nullptr && resolveMap->hasKey(baseKey.c_str()))
        result = replaceLastKeySegment(base, relative);
    else // the base is a URI text: the reference must become URI text too
        result = replaceLastKeySegment(base, URIUtils::percentEncode(relative));
    removeDots(result);
    removeParents(result);
    return result;
}

std::wstring ResolveMap::anchorEmbeddedKey(const std::wstring& containerKey, const std::wstring& embeddedKey) {
    if (startsWith(embeddedKey, L".."))
        climbsOut();
    std::wstring embedded = embeddedKey;
    convertSlashes(embedded);
    removeDots(embedded);
    if (startsWith(embedded, L".."))
        climbsOut();
    removeParents(embedded);
    if (startsWith(embedded, L".."))
        climbsOut();

    std::wstring result = containerKey;
    convertSlashes(result);
    removeDots(result);
    removeParents(result);
    if (!result.empty() && result.back() != L'/')
        result += L'/';
    if (!embedded.empty() && embedded.front() == L'/')
        result.append(embedded, 1, std::wstring::npos);
    else
        result += embedded;
    return result;
}

} // namespace gnrx
