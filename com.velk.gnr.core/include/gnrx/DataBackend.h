#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class Cache;
}

namespace gnrx {

class CTString;
class Geometry;
class Material;
class ResolveMap;
class SRB;
class Table;
class Texture;

// Turns a key into decoded content. A key is a resolve-map key or a URI text: the map's URI for
// it when the map knows it, else the key parsed as a URI. The content comes from the stream
// adaptor the extension manager picks for the URI and the decoder of the content type; with a
// cache it is filed under the content type and the URI's text, so every later request for that
// URI (through any key, on any thread) gets the same object without decoding again.
//
// Decoding of one kind runs one at a time process-wide (binary data, texts and tables count as
// one kind); a cache hit takes no lock. A decoder may resolve content of another kind, and
// content of its own kind only when that is cached already: otherwise std::logic_error
// "recursive resolve of the same content kind".
//
// Every function accepts a null cache, a null resolve map and a null warnings text. Warnings
// that decoding produced are appended to `warnings`, also again on each cache hit. Failures are
// thrown: gnrx::StatusException 34 before start-up, 17 when no stream adaptor handles the URI,
// 21 when the content cannot be made (also when a decoder yields content of another class),
// 23 for an unknown "builtin" URI, 49 for geometry that decodes to nothing; errors of adaptors
// and decoders pass unchanged. A failed resolve leaves nothing in the cache.
namespace DataBackend {

// The decoder must yield exactly one rule file.
GNR_API std::shared_ptr<SRB> resolveSRB(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap);

// The first geometry decoded; "builtin" URIs name the runtime's own assets.
GNR_API std::shared_ptr<Geometry> resolveGeometry(gnr::Cache* cache, const std::wstring& key,
                                                  const ResolveMap* resolveMap, std::wstring* warnings);

// The first texture decoded ("builtin" URIs name the runtime's own textures; an unknown one is
// 23, a decode yielding nothing 21). With a cache a runtime texture's header and pixels move into
// the cache's persistent layer (header under 0, pixels under 1, locked until the returned texture
// goes) and the texture returned reads them from there; a texture of another class is kept as
// decoded.
GNR_API std::shared_ptr<Texture> resolveTexture(gnr::Cache* cache, const std::wstring& key,
                                                const ResolveMap* resolveMap, std::wstring* warnings);

// Appends every decoded material to `materials` (kept as they are). Never cached; the cache is
// only handed on to the decoder.
GNR_API void resolveMaterial(gnr::Cache* cache, std::vector<std::shared_ptr<Material>>& materials,
                             const std::wstring& key, const ResolveMap* resolveMap, std::wstring* warnings);

// The URI's bytes as they are; empty for an empty stream.
GNR_API std::shared_ptr<const std::vector<std::uint8_t>>
resolveBinaryData(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap, std::wstring* warnings);

GNR_API std::shared_ptr<CTString> resolveText(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                              std::wstring* warnings);

GNR_API std::shared_ptr<Table> resolveTable(gnr::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                            std::wstring* warnings);

// Whether the cache holds content of that type for the URI; false without a cache or for an
// invalid URI.
GNR_API bool isCached(gnr::Cache* cache, gnr::ContentType type, const URIPtr& uri);

// Appends the URI's bytes to `bytes`; no cache, no lock, no decoder.
GNR_API void readURI(const URIPtr& uri, std::vector<std::uint8_t>& bytes);

} // namespace DataBackend

} // namespace gnrx
