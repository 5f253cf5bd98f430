/*
 * Falls through three sources for a suffix and returns at the first that qualifies.
 */
#include "decoder/USDDumpExtension.h"

#include "gnrx/ResolveMap.h"

namespace {

constexpr std::size_t MIN_SUFFIX = 4; // ".usd"

} // namespace

std::wstring getDumpExtension(const std::wstring& key, const gnrx::ResolveMap* resolveMap) {
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    if (uri && uri->isValid())
        return uri->getExtension();
    // For "scene.gz" the tail ".gz" has 3 characters, so the default is returned.
    const std::size_t dot = key.rfind(L'.');
    if (dot != std::wstring::npos && key.size() - dot >= MIN_SUFFIX)
        return key.substr(dot);
    return L".usd";
}
