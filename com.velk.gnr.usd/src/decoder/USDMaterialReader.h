#pragma once

// The runtime material of one USD prim (or material-bind subset): the bound UsdPreviewSurface
// network read into the keys of "QuarnelPBRShader", its textures loaded through the runtime's
// resolve map, and the UV-set bindings of those textures. Without a usable material the prim's
// single display colour and opacity give one; failing that, the shared default material.

#include "decoder/USDDecodeContext.h"

#include "gnrx/MaterialBuilder.h"

#include "usdl/Schemas.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gnr {
class ResolveMap;
}

class USDMaterialReader {
public:
    // Reads the material with every fall-back: afterwards `material()` is never null.
    USDMaterialReader(usdl::UsdShadeMaterial material, const usdl::UsdGeomGprim& prim, USDDecodeContext& context);
    // Only the bound material, through the decode call's cache: `material()` stays null without a
    // binding or for a material that is no preview surface.
    struct BoundOnly {};
    USDMaterialReader(BoundOnly, usdl::UsdShadeMaterial material, const usdl::UsdGeomGprim& prim,
                      USDDecodeContext& context);
    USDMaterialReader(const USDMaterialReader&) = delete;
    USDMaterialReader& operator=(const USDMaterialReader&) = delete;

    void readMaterial();
    // Runs on a cache miss: the preview-surface network into the builder and the bindings.
    void readPreviewSurface();

    const std::shared_ptr<gnrx::Material>& material() const { return mMaterial; }
    const std::vector<UVSetBinding>& uvSetBindings() const { return mUVSetBindings; }
    const usdl::UsdShadeMaterial& boundMaterial() const { return mBoundMaterial; }

private:
    void readBaseInputs(const usdl::UsdShadeShader& surface);
    void readDiffuse(const usdl::UsdShadeInput& input);
    bool readPrimvarColor(const std::wstring& key, const usdl::UsdShadeInput& input);
    std::optional<usdl::GfVec3f> readColor(const std::wstring& key, const usdl::UsdShadeInput& input);
    void readOpacity(const usdl::UsdShadeShader& surface);
    void readOpacityValue(const usdl::UsdShadeInput& input, std::wstring& mode);
    void readOpacityThreshold(const usdl::UsdShadeInput& input, std::wstring& mode);
    void readPBRInputs(const usdl::UsdShadeShader& surface);
    void readMetallic(const usdl::UsdShadeInput& input);
    void readRoughness(const usdl::UsdShadeInput& input);
    bool readEmissiveMap(const usdl::UsdShadeInput& input);
    bool readTexture(const std::wstring& textureKey, const usdl::UsdShadeInput& input);
    std::wstring getTextureKey(const usdl::UsdShadeInput& fileInput) const;
    // The texture prim's layer is itself a plain file (not a member of an archive or package).
    bool definedInPlainFile(const usdl::UsdShadeInput& fileInput) const;
    void readDisplayColor();

    usdl::UsdShadeMaterial mBoundMaterial;
    const usdl::UsdGeomGprim& mPrim;
    USDDecodeContext& mContext;
    gnrx::MaterialBuilder mBuilder;
    std::shared_ptr<gnrx::Material> mMaterial;
    std::vector<UVSetBinding> mUVSetBindings;
};

// Shading-network helpers of the reader.
bool isPreviewSurface(const usdl::UsdShadeShader& shader);
usdl::UsdShadeShader getConnectedShader(const usdl::UsdShadeInput& input);
usdl::UsdShadeInput getTextureFileInput(const usdl::UsdShadeShader& shader);
usdl::UsdShadeInput findTextureFileInput(const usdl::UsdShadeInput& input, usdl::TfToken& primvarName);
void readPrimvarName(const usdl::UsdShadeInput& varname, usdl::TfToken& primvarName);
// The UV set of the texture key from the texture UV-set table.
UVSetBinding makeUVSetBinding(const std::wstring& textureKey, const usdl::TfToken& primvarName);

// Texture keys: the authored asset path anchored at the layer that defines the texture prim.
std::wstring getAnchoredAssetKey(const gnr::ResolveMap* resolveMap, const usdl::UsdShadeInput& fileInput);
// The layer of the prim's strongest spec; null when there is none or it is dormant.
usdl::SdfLayerHandle getDefiningLayer(const usdl::UsdPrim& prim);
std::wstring getDefiningLayerPath(const usdl::UsdPrim& prim);
// A layer the resolve map placed (it has a repository path, its key) and that lies in no package.
bool keyedLayer(const usdl::SdfLayer& layer);
std::wstring getLayerAnchor(const gnr::ResolveMap* resolveMap, const std::wstring& rootPath,
                            const std::wstring& definingPath);
std::wstring getPackagedLayerPath(const gnr::ResolveMap* resolveMap, const std::wstring& path, std::size_t position,
                                  unsigned depth);
// "pkg[member]" becomes "pkg/member".
std::wstring flattenPackagePath(const std::wstring& path);
// An upper-case drive letter for a key "c:/..." the map does not hold.
std::wstring fixDriveLetter(const gnr::ResolveMap* resolveMap, const std::wstring& key);

// Shared by every prim that ends without a material; built on first use.
const std::shared_ptr<gnrx::Material>& defaultMaterial();
