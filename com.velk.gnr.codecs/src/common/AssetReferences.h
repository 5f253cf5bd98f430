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

} // namespace common
