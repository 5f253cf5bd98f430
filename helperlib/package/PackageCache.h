#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The package cache: the per-user folder of cache markers, one XML file per unpacked package, and
// the per-path folders that keep cached copies of remote package information files. Paths use
// "/" as the separator.
namespace TervixFileHelperLibEx {

// Every pair of consecutive "/" (taken from the left without overlap) becomes one; a leading pair
// is kept, so that a network path keeps it.
void NormalizePathSeparators(std::u16string& path);

// The package cache folder: the local application-data folder + "VELK/TervixPackageCache/".
std::u16string PackageCacheFolder();

// The cached-information folder of a path or URL: the local application-data folder +
// "VELK/TervixPackageCache/CachedPKInfos/" + the file-name form of the path (EncodeFileNameBase64)
// in pieces of at most 40 characters, each followed by "/". A path with a code unit above U+00FF
// is encoded by the bytes of its UTF-8 form, so that two such paths never share a folder.
std::u16string GenerateCachedPackageFilePath(std::u16string_view path);

// Whether the package of that name and ID is unpacked: a marker "*<name>_<ID>.cacheinfo" (name and
// ID through RepairFileName; "*<ID>.cacheinfo" without a name) in the package cache folder whose
// "Created" is not older than `created` (which then becomes it) and whose "UnpackedLocation" is
// not empty (then `folder`). The folder is not tested for existence.
bool IsPackageCached(std::u16string_view name, std::u16string_view id, std::int32_t& created, std::u16string& folder);

} // namespace TervixFileHelperLibEx
