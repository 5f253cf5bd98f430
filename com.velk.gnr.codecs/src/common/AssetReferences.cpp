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

} // namespace

std::wstring anchorAssetReference(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey,
                                  const std::wstring& reference) {
    const auto* map = dynamic_cast<const gnrx::ResolveMap*>(resolveMap);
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
    if (memory ||
        ((resolveMap == nullptr || !resolveMap->hasKey(key.c_str())) && isMemoryURI(gnrx::URI::create(key))))
        throw std::invalid_argument("a reference must not address memory: " + util::toUTF8FromUTF16(reference));
    return key;
}

} // namespace common
