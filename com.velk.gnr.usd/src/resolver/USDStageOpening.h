#pragma once

// Turning the stream, key and resolve map of a decode call into an open stage: the decode source
// decides whether the map knows the key or the stream must first be dumped into a temporary file
// that a derived map points to; openStage opens the stage by the key through the process's
// resolver with the call's cache and map.

#include "resolver/USDTempFiles.h"

#include "gnrx/GNRUtils.h"

#include "usdl/Stage.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <string>

namespace gnr {
class Cache;
}
namespace gnrx {
class ResolveMap;
}

using OwnedResolveMap = std::unique_ptr<const gnrx::ResolveMap, gnrx::GNRUtils::ObjectDestroyer>;

// One per decode call. When the given map knows the key (exact lookup), `resolveMap` is that map;
// otherwise the stream is dumped into a "gnr_decoder" file with getDumpExtension's extension and
// `resolveMap` is a derived map whose entry for the key is that file. std::runtime_error "USD
// decoder: could not make a local copy of <key>" when the dump is refused, fails or is empty.
class USDDecodeSource {
public:
    USDDecodeSource(std::istream& in, const std::wstring& key, const gnrx::ResolveMap* resolveMap);
    USDDecodeSource(const USDDecodeSource&) = delete;
    USDDecodeSource& operator=(const USDDecodeSource&) = delete;

    const gnrx::ResolveMap* resolveMap = nullptr; // the given map or derivedResolveMap
    // The asset is itself a plain file: the given map (or, without one, the key as a URI) names a
    // file. Its layers' arcs may then name files beside it by their file URIs.
    bool plainFile = false;
    // Declared before dumpedFile: the dump goes first, the map after it.
    OwnedResolveMap derivedResolveMap;
    std::shared_ptr<USDScopedFile> dumpedFile;
};

// The given map's entries (none for null) with the key pointing at the file's percent-encoded file
// URI, without embedded expansion. std::runtime_error when the map cannot be derived.
OwnedResolveMap deriveResolveMap(const std::wstring& key, const std::filesystem::path& file,
                                 const gnrx::ResolveMap* resolveMap);

// The stage of the key, resolved through the map with the cache (USDResolver), all payloads
// loaded; one running decode of that context begins (clearResolverTempFiles ends it).
// std::runtime_error "USD decoder: not a supported file by USD: <key>" when the key's URI has no
// USD extension, "USD decoder: failed to open file: <key>" when the stage does not open.
// With plainFileRoot, file URIs the map does not know resolve to their files (the source's
// plainFile).
usdl::UsdStageRefPtr openStage(gnr::Cache* cache, const gnrx::ResolveMap* resolveMap, const std::wstring& key,
                               bool plainFileRoot = false);
