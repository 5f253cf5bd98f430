#pragma once

#include "gnr/Export.h"
#include "gnr/ResolveMap.h"
#include "gnrx/URI.h"

#include <string>
#include <vector>

namespace gnrx {

// The extension side of a resolve map: key-to-URI resolution, reverse lookup and key search,
// plus the key functions with which decoders turn references between assets into keys.
//
// Keys use "/" as separator. Keys of rule-package files are absolute ("/" + project folder +
// path); files under the project's assets folder also have a relative key starting "assets/".
// Resources embedded in a container asset have keys under the container's key.
class GNR_API ResolveMap : public gnr::ResolveMap {
public:
    using gnr::ResolveMap::searchKey;

    // The shared URI of the key's value (own entries first, then the downstream map); null when
    // neither knows the key.
    virtual URIPtr resolveKey(const std::wstring& key) const = 0;
    // Every key whose value is the URI's text, in the map and its downstream maps; for an unknown
    // "builtin" URI its text alone.
    virtual std::vector<std::wstring> findKeys(const URIPtr& uri) const = 0;
    // The joined search result (see gnr::ResolveMap::searchKey); an invalid pattern throws.
    virtual std::wstring searchKey(const std::wstring& projectName, const std::wstring& query) const = 0;

    // The key's URI in the map, else (also for a null map) the key text parsed as a URI, valid or
    // not; never null.
    static URIPtr resolveKeyWithURIFallback(const ResolveMap* resolveMap, const std::wstring& key);
    // Everything up to and including the last "/" of `key`, followed by `segment`; `segment`
    // alone when the key has no "/".
    static std::wstring replaceLastKeySegment(const std::wstring& key, const std::wstring& segment);
    // The key that `relativeKey` names relative to the asset at `baseKey` ("\" read as "/",
    // "." and ".." segments removed where a segment precedes them). A base the map does not hold
    // is taken as a URI text, and the reference is percent-encoded. Throws gnrx::StatusException
    // 16 when the key leads to a memory URI that is not one the base leads to.
    static std::wstring anchorRelativeKey(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey,
                                          const std::wstring& relativeKey);
    // The key of a resource embedded in the container asset: the container key, "/", the
    // embedded key. Throws gnrx::StatusException 30 when the embedded key climbs out of the
    // container.
    static std::wstring anchorEmbeddedKey(const std::wstring& containerKey, const std::wstring& embeddedKey);

protected:
    ResolveMap() = default;
    ResolveMap(const ResolveMap&) = default;
    ResolveMap& operator=(const ResolveMap&) = default;
    ~ResolveMap() override = default;
};

} // namespace gnrx
