#pragma once

// Keys of assets that a file names relative to itself (a material library, a texture).

#include <string>

namespace gnr {
class ResolveMap;
}

namespace common {

// The key `reference` names relative to the asset at `baseKey` (gnrx::ResolveMap::
// anchorRelativeKey), refused with std::invalid_argument where it would address memory: an
// asset in memory has no folder (anchoring would make up an address and a size from the
// reference's text), and a reference that comes out as a memory URI is never taken from a file.
std::wstring anchorAssetReference(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey,
                                  const std::wstring& reference);

// Whether the asset at `baseKey` is no plain file: a map entry whose URI is not a file path (an
// archive or rule package member, memory), or, outside the map, a member of a container URI.
bool isPackagedAsset(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey);

// Refuses with std::invalid_argument a `reference` of a packaged asset, anchored as `key`, that
// leaves its package: an absolute path or a URI of its own; for an asset of the map, a key the map
// does not hold or one climbing above the map's root (so "../" never reaches a file through the
// key-as-URI fall-back); for a member of a container URI, a key outside that container. Assets
// that are plain files name any file.
void requireInsidePackage(const gnr::ResolveMap* resolveMap, const std::wstring& baseKey, const std::wstring& reference,
                          const std::wstring& key);

} // namespace common
