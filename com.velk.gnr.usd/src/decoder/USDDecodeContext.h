#pragma once

// The state of one decode call, which the mesh, material, normal and UV-set readers share: the
// key, the effective resolve map, the cache, the warnings string, the materials converted so far
// (by material prim path), the transform cache at the earliest time and the two binding caches.
// Built at the start of a decode and gone at its end.

#include "usdl/Schemas.h"
#include "usdl/XformCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gnr {
class Cache;
}
class USDMaterialReader;
namespace gnrx {
class Material;
class ResolveMap;
} // namespace gnrx

// The texture coordinates of one runtime UV set come from the mesh primvar of the name (empty:
// the texture names none).
struct UVSetBinding {
    std::uint32_t uvSet = 0;
    usdl::TfToken primvarName;
};

// One converted material (may be null) and its UV-set bindings.
struct MaterialCacheEntry {
    std::shared_ptr<gnrx::Material> material;
    std::vector<UVSetBinding> uvSets;
};

struct USDDecodeContext {
    USDDecodeContext(const std::wstring& key, const gnrx::ResolveMap* resolveMap, gnr::Cache* cache,
                     std::wstring& warnings)
        : key(key), resolveMap(resolveMap), cache(cache), warnings(warnings) {}
    USDDecodeContext(const USDDecodeContext&) = delete;
    USDDecodeContext& operator=(const USDDecodeContext&) = delete;

    // The cached conversion of the material prim at the path; on a miss the reader reads it
    // (USDMaterialReader::readPreviewSurface) and its material and bindings are stored.
    MaterialCacheEntry getMaterial(const std::string& path, USDMaterialReader& reader);

    const std::wstring& key;
    const gnrx::ResolveMap* resolveMap; // not owned
    gnr::Cache* cache;                  // may be null
    std::wstring& warnings;
    // The asset decoded is itself a plain file (USDDecodeSource::plainFile): file URIs beside it
    // resolve, and its textures may take the key-as-URI fall-back.
    bool plainFileRoot = false;
    std::unordered_map<std::string, MaterialCacheEntry> materialCache;
    usdl::UsdGeomXformCache transformCache{usdl::UsdTimeCode::EarliestTime()};
    usdl::UsdShadeMaterialBindingAPI::BindingsCache bindingsCache;
    usdl::UsdShadeMaterialBindingAPI::CollectionQueryCache collectionQueryCache;
};

// One warning of the decoder: a narrow format with "%1%", "%2%", "%3%" filled in order by the
// arguments given with `%` (wide text as it is, narrow text through util::fromOSNarrow); when the
// object goes, the text is appended to the warnings string, after a line feed unless the string
// is empty.
//     DecodeWarning(context.warnings, "mesh %1% has no points") % path;
class DecodeWarning {
public:
    DecodeWarning(std::wstring& warnings, const char* format);
    ~DecodeWarning();
    DecodeWarning(const DecodeWarning&) = delete;
    DecodeWarning& operator=(const DecodeWarning&) = delete;

    DecodeWarning& operator%(const std::wstring& argument);
    DecodeWarning& operator%(const std::string& argument);
    DecodeWarning& operator%(const char* argument) { return *this % std::string(argument); }
    DecodeWarning& operator%(const usdl::SdfPath& path) { return *this % path.GetString(); }
    DecodeWarning& operator%(const usdl::TfToken& token) { return *this % token.GetString(); }
    // The text as it stands.
    std::wstring str() const;

private:
    std::wstring& mWarnings;
    std::wstring mFormat;
    std::vector<std::wstring> mArguments;
};
