#pragma once

#include "gnrx/CTString.h"
#include "gnrx/Table.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <memory>
#include <string>

namespace gnrx {
class ResolveMap;
}

namespace core {

// The resolve map's URI of the first candidate key that it knows; null (and `resolvedKey`
// empty) when none. A key beginning with "/" is its only candidate; otherwise, with a project p,
// "/p/assets/<key>" then "/p/<key>", and without one "assets/<key>" then the key. A null map
// knows nothing.
gnrx::URIPtr lookupAssetKey(const gnrx::ResolveMap* resolveMap, const std::wstring& key, const std::wstring& project,
                            std::wstring& resolvedKey);

// lookupAssetKey, except for "builtin:" keys, which never reach the map: the resolved key is the
// key with the default tessellation suffix where it lacks one, the URI the builtin URI of the
// name after "builtin:".
gnrx::URIPtr resolveAssetKey(const gnrx::ResolveMap* resolveMap, const std::wstring& key, const std::wstring& project,
                             std::wstring& resolvedKey);

// True when the URI or any URI nested in it has the scheme "memory".
bool hasMemoryScheme(const gnrx::URIPtr& uri);

// Process-wide substitutes, made once: a texture over the empty core texture, an empty text and
// a table without rows.
const std::shared_ptr<gnrx::Texture>& emptyTextureAsset();
const std::shared_ptr<gnrx::CTString>& emptyTextAsset();
const std::shared_ptr<gnrx::Table>& emptyTableAsset();

} // namespace core
