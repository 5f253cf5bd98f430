#pragma once

// The resolve-map value of a resource stored inside another file (an image in a buffer, a medium
// embedded in a scene): a composite URI of the container under the format's scheme; and the map
// a resolve-map provider lists such resources in.

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/URI.h"

#include <memory>
#include <string>

namespace common {

// `path` as a URI path: util::percentEncodeMemberPath ("!", "#", "?" and ":" encoded too, so
// that a name holding them stays the name).
std::wstring encodeResourcePath(const std::wstring& path);

// The composite URI of `container` under `scheme` whose path is `path` encoded, with a leading
// "/" added when `path` has none.
gnrx::URIPtr embeddedResourceURI(const gnrx::URIPtr& container, const std::wstring& scheme, const std::wstring& path);

// The entries a provider lists: resources inside one file, whose values are not expanded again.
// Every failure throws gnrx::StatusException with the builder's status.
class EmbeddedResourceMap {
public:
    // Status 1 when no builder can be made.
    EmbeddedResourceMap();

    void add(const std::wstring& key, const std::wstring& value);
    // A new map the caller destroys; the entries are gone from this one.
    gnr::ResolveMap* create();

private:
    std::unique_ptr<gnr::ResolveMapBuilder, gnrx::GNRUtils::ObjectDestroyer> mBuilder;
};

} // namespace common
