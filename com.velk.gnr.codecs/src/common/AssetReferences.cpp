/*
 * Turns references found inside an asset into resolve-map keys and decides which of them may be
 * followed. Anchoring refuses anything that leads into memory, while the package check works on a
 * reference together with its already anchored key and applies only to assets that are not plain
 * files. In both, a key the map holds is judged as a map entry, and only otherwise is it read as a
 * URI. Refusals are thrown as std::invalid_argument.
 */
#include "common/AssetReferences.h"

#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <stdexcept>

namespace common {

namespace {

bool isMemoryURI(const gnrx::URIPtr& uri) {
    return uri != nullptr && uri->getScheme() == gnrx::URI::SCHEME_MEMORY;
}

// A path from the root or a URI of its own (a scheme, a drive letter) before any "/".
bool absolute(const std::wstring& reference) {
    // front() needs at least one character, so the empty reference is settled first.
    if (reference.empty())
        return false;
    if (reference.front() == L'/' || reference.front() == L'\\')
        return true;
    // "C:\a.png" has its colon at 1 and the first separator at 2, so it is absolute; "a/b:c.png"
    // has them at 3 and 1 and is not. Without any separator, npos makes every colon count.
    const std::size_t colon = reference.find(L':');
    return colon != std::wstring::npos && colon < reference.find_first_of(L"/\\");
}

// The dots must form a whole segment, so a folder named "..tex" does not count as climbing. The
// forms with a leading slash cover URI paths.
bool climbs(const std::wstring& path) {
    return path == L".." || path.starts_with(L"../") || path == L"/.." || path.starts_with(L"/../");
}

// Whether the key, anchored at a packaged asset, still names something inside its package: a key
// of the map for an asset the map holds, else a member of the asset's own container.
bool insidePackage(const gnrx::ResolveMap* map, const std::wstring& baseKey, const gnrx::URIPtr& base,
                   const std::wstring& key) {
    // This branch never touches base, which may be null for a map entry.
    if (map != nullptr && map->hasKey(baseKey.c_str()))
        return !climbs(key) && map->resolveKey(key) != nullptr;
    // Outside the map, isPackagedAsset has already established that base exists and is composite,
    // which the dereferences below rely on.
    const gnrx::URIPtr uri = gnrx::URI::create(key);
    if (uri == nullptr || !uri->isValid() || uri->getScheme() != base->getScheme() || climbs(uri->getPath()))
        return false;
    const gnrx::URIPtr nested = uri->getNestedURI();
    return nested != nullptr && nested->getText() == base->getNestedURI()->getText();
}

} // namespace

std::wstring anchorAssetReference(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey,
                                  const std::wstring& reference) {
    const auto* map = dynamic_cast<const gnrx::ResolveMap*>(resolveMap);
    // Checked before anchoring, because the base alone decides this case whatever the reference
    // says.
    if (isMemoryURI(gnrx::ResolveMap::resolveKeyWithURIFallback(map, baseKey)))
        throw std::invalid_argument("no reference resolves relative to an asset in memory: " +
                                    util::toUTF8FromUTF16(reference));
    std::wstring key;
    bool memory = false;
    try {
        key = gnrx::ResolveMap::anchorRelativeKey(resolveMap, baseKey, reference);
    } catch (const gnrx::StatusException& e) {
        if (e.getStatus() != gnr::STATUS_INVALID_URI)
            throw;
        memory = true; // the key leads to another memory block
    }
    // A key held by the map is accepted even if its text looks like a memory URI. When anchoring
    // failed, key is still empty and the flag alone decides.
    if (memory || ((resolveMap == nullptr || !resolveMap->hasKey(key.c_str())) && isMemoryURI(gnrx::URI::create(key))))
        throw std::invalid_argument("a reference must not address memory: " + util::toUTF8FromUTF16(reference));
    return key;
}

bool isPackagedAsset(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey) {
    const auto* map = dynamic_cast<const gnrx::ResolveMap*>(resolveMap);
    const gnrx::URIPtr base = gnrx::ResolveMap::resolveKeyWithURIFallback(map, baseKey);
    // An entry whose URI cannot be obtained counts as packaged, so the stricter rules apply to it.
    if (map != nullptr && map->hasKey(baseKey.c_str()))
        return base == nullptr || !base->isFilePath();
    return base != nullptr && base->isComposite();
}

void requireInsidePackage(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey, const std::wstring& reference,
                          const std::wstring& key) {
    if (!isPackagedAsset(resolveMap, baseKey))
        return;
    const auto* map = dynamic_cast<const gnrx::ResolveMap*>(resolveMap);
    // The reference is tested as written and the key as anchored, and either one can refuse.
    if (absolute(reference) ||
        !insidePackage(map, baseKey, gnrx::ResolveMap::resolveKeyWithURIFallback(map, baseKey), key))
        throw std::invalid_argument("asset path outside the package: " + util::toUTF8FromUTF16(key));
}

} // namespace common
