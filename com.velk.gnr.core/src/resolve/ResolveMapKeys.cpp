// The static key functions of gnrx::ResolveMap: pure text functions on keys, apart from the
// map look-ups of resolveKeyWithURIFallback and anchorRelativeKey.
#include "constants/UriConstants.h"

#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"
#include "util/base/LowerCaseASCII.h"

#include <algorithm>
#include <vector>

namespace {

bool startsWith(const std::wstring& s, std::wstring_view head) {
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

void convertSlashes(std::wstring& text) {
    std::replace(text.begin(), text.end(), L'\\', L'/');
}

// "/./" collapses to "/" (repeatedly), then one leading "./" goes. One pass: the text built so
// far never holds "/./", so a new one can only end at the character just appended.
void removeDots(std::wstring& text) {
    const std::wstring_view dot(constants::KEY_SLASH_DOT_SLASH);
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        out += c;
        if (out.size() >= dot.size() && std::wstring_view(out).substr(out.size() - dot.size()) == dot)
            out.resize(out.size() - 2); // keep the first "/"
    }
    if (startsWith(out, constants::KEY_LEADING_DOT_SLASH))
        out.erase(0, constants::KEY_LEADING_DOT_SLASH.size());
    text.swap(out);
}

// One left-to-right pass that removes every non-overlapping "segment/../", a segment being one
// or more characters other than "/" (the greedy regular expression "[^/]+/\.\./" would match
// exactly these: a match starts at the first character of a segment and ends after the "/../"
// that follows the segment's last character). Written out, so long keys need no recursion.
bool removeParentsOnce(std::wstring& text) {
    const std::wstring_view step(constants::KEY_PARENT_STEP);
    std::wstring out;
    out.reserve(text.size());
    bool removed = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L'/') {
            out += L'/';
            ++i;
            continue;
        }
        std::size_t end = text.find(L'/', i);
        if (end == std::wstring::npos)
            end = text.size();
        if (std::wstring_view(text).substr(end, step.size()) == step) {
            i = end + step.size();
            removed = true;
        } else {
            out.append(text, i, end - i);
            i = end;
        }
    }
    text.swap(out);
    return removed;
}

// Passes repeat while a "/../" is left; a "/../" without a segment before it (at the start, or
// after "//") cannot go, and a pass that removes nothing ends the loop with the text as it
// stands.
void removeParents(std::wstring& text) {
    while (text.find(constants::KEY_PARENT_STEP) != std::wstring::npos)
        if (!removeParentsOnce(text))
            break;
}

// The texts of the memory URIs in the chain of nested URIs the key resolves to.
std::vector<std::wstring> memoryTexts(const gnrx::ResolveMap* resolveMap, const std::wstring& key) {
    std::vector<std::wstring> texts;
    for (gnrx::URIPtr u = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key); u != nullptr;
         u = u->getNestedURI())
        if (util::equalsIgnoreCaseASCII(u->getScheme(), gnrx::URI::SCHEME_MEMORY))
            texts.push_back(u->getText());
    return texts;
}

// A reference read from an asset may lead into the memory block of the asset itself (a
// composite URI over it), never to another address: only a caller names memory.
void requireNoNewMemory(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey, const std::wstring& key) {
    const auto* map = dynamic_cast<const gnrx::ResolveMap*>(resolveMap);
    const std::vector<std::wstring> reached = memoryTexts(map, key);
    if (reached.empty())
        return;
    const std::vector<std::wstring> own = memoryTexts(map, baseKey);
    for (const std::wstring& text : reached)
        if (std::find(own.begin(), own.end(), text) == own.end())
            throw gnrx::StatusException(gnr::STATUS_INVALID_URI);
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
    requireNoNewMemory(resolveMap, baseKey, result);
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
