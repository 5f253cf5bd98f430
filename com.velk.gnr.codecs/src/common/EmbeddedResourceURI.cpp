/*
 * Builds composite URIs for resources stored inside a container file and collects them as entries
 * of a resolve map. The builder's failures are turned into exceptions, so callers see no status
 * codes.
 */
#include "common/EmbeddedResourceURI.h"

#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"
#include "util/base/PercentEncoding.h"

namespace common {

std::wstring encodeResourcePath(const std::wstring& path) {
    return util::percentEncodeMemberPath(path);
}

gnrx::URIPtr embeddedResourceURI(const gnrx::URIPtr& container, const std::wstring& scheme, const std::wstring& path) {
    std::wstring encoded = encodeResourcePath(path);
    // Tested after encoding, so "a.png" becomes "/a.png" and a path that already begins with a
    // slash gets no second one.
    if (!encoded.starts_with(L'/'))
        encoded.insert(encoded.begin(), L'/');
    return gnrx::URIUtils::createCompositeURI(container, scheme, encoded);
}

EmbeddedResourceMap::EmbeddedResourceMap() : mBuilder(gnr::ResolveMapBuilder::create()) {
    if (mBuilder == nullptr)
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR);
}

void EmbeddedResourceMap::add(const std::wstring& key, const std::wstring& value) {
    const gnr::Status status = mBuilder->addEntry(key.c_str(), value.c_str(), true);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

gnr::ResolveMap* EmbeddedResourceMap::create() {
    gnr::Status status = gnr::STATUS_OK;
    // The status is read only when no map comes back.
    const gnr::ResolveMap* map = mBuilder->createResolveMapAndReset(&status);
    if (map == nullptr)
        throw gnrx::StatusException(status);
    // The builder returns a pointer to const; the cast is needed because this method hands out a
    // map its caller may change and must destroy.
    return const_cast<gnr::ResolveMap*>(map);
}

} // namespace common
