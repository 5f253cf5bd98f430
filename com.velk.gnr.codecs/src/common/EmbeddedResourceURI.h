#pragma once

// The resolve-map value of a resource stored inside another file (an image in a buffer, a medium
// embedded in a scene): a composite URI of the container under the format's scheme.

#include "gnrx/URI.h"

#include <string>

namespace common {

// `path` as a URI path: percent-encoded, with "#", "?" and "!" encoded too so that a name
// holding them stays the name.
std::wstring encodeResourcePath(const std::wstring& path);

// The composite URI of `container` under `scheme` whose path is `path` encoded, with a leading
// "/" added when `path` has none.
gnrx::URIPtr embeddedResourceURI(const gnrx::URIPtr& container, const std::wstring& scheme, const std::wstring& path);

} // namespace common
