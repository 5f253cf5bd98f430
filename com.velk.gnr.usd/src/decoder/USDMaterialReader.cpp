/*
 * Turns a bound preview-surface network into a runtime material and the UV-set bindings of its
 * textures. Construction drives the work: the reader asks the context's cache for its material
 * path, and on a miss the cache calls back into that same reader to walk the network, then stores
 * what it produced. The reading steps write their keys into one member builder, which is turned
 * into a material after the last step. Textures share a single route that finds the file input
 * behind a connection, derives a resolve-map key from the layers involved, loads the image and
 * records the binding. The free functions after the class follow shader connections and turn layer
 * paths into keys.
 */
#include "decoder/USDMaterialReader.h"

#include "library/USDConstants.h"
#include "resolver/USDResolver.h"

#include "gnrx/DataBackend.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace {

using usdl::TfToken;
using usdl::UsdShadeInput;
using usdl::UsdShadeShader;

const std::wstring PBR_SHADER = L"QuarnelPBRShader";

// A present input: a valid attribute named "inputs:<name>".
UsdShadeInput presentInput(const UsdShadeShader& shader, const TfToken& name) {
    UsdShadeInput input = shader.GetInput(name);
    // Callers test the result as a condition, so an input that fails the check is replaced by a
    // default-constructed one.
    return input.IsValid() ? input : UsdShadeInput();
}

std::vector<double> components(const usdl::GfVec3f& c) {
    return {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])};
}

std::wstring pathText(const usdl::SdfPath& path) {
    return util::fromOSNarrow(path.GetString());
}

} // namespace

const std::shared_ptr<gnrx::Material>& defaultMaterial() {
    // Initialising a function-local static is thread-safe. The instance outlives a decode call, so
    // a change made through the pointer would show in each prim that shares it.
    static const std::shared_ptr<gnrx::Material> material = gnrx::MaterialBuilder().createShared();
    return material;
}

// A hit does not touch the reader, so the caller has to copy the entry's contents itself. A miss
// runs the reader and stores the outcome even when the material is null, so a refused material is
// walked and warned about once per cached path.
MaterialCacheEntry USDDecodeContext::getMaterial(const std::string& path, USDMaterialReader& reader) {
    const auto found = materialCache.find(path);
    if (found != materialCache.end())
        return found->second;
    reader.readPreviewSurface();
    MaterialCacheEntry entry{reader.material(), reader.uvSetBindings()};
    materialCache.emplace(path, entry);
    return entry;
}

// The delegated constructor finishes first, so mMaterial already holds the bound result when the
// fall-backs are tried, display colour before default. Neither fall-back adds UV-set bindings.
USDMaterialReader::USDMaterialReader(usdl::UsdShadeMaterial material, const usdl::UsdGeomGprim& prim,
                                     USDDecodeContext& context)
    : USDMaterialReader(BoundOnly{}, std::move(material), prim, context) {
    if (mMaterial == nullptr)
        readDisplayColor();
    if (mMaterial == nullptr)
        mMaterial = defaultMaterial();
}

// Keeps references to the prim and the context, so both must outlive the reader.
USDMaterialReader::USDMaterialReader(BoundOnly, usdl::UsdShadeMaterial material, const usdl::UsdGeomGprim& prim,
                                     USDDecodeContext& context)
    : mBoundMaterial(std::move(material)), mPrim(prim), mContext(context) {
    readMaterial();
}

void USDMaterialReader::readMaterial() {
    if (!mBoundMaterial)
        return;
    // On a miss this reader was filled during the call and the assignments put the same values
    // back; on a hit they are what fills it.
    const MaterialCacheEntry entry = mContext.getMaterial(mBoundMaterial.GetPath().GetString(), *this);
    mMaterial = entry.material;
    mUVSetBindings = entry.uvSets;
}

void USDMaterialReader::readPreviewSurface() {
    const UsdShadeShader surface = mBoundMaterial.ComputeSurfaceSource();
    // Tested before anything goes into the builder. A refusal leaves mMaterial null, the state
    // that the cache stores and that the constructor with fall-backs looks for.
    if (!isPreviewSurface(surface)) {
        DecodeWarning(mContext.warnings, "Ignoring material not of type 'USD Preview Surface' at %1%") %
            mBoundMaterial.GetPath();
        return;
    }
    readBaseInputs(surface);
    readOpacity(surface);
    readPBRInputs(surface);
    mMaterial = mBuilder.createShared();
}

void USDMaterialReader::readBaseInputs(const UsdShadeShader& surface) {
    mBuilder.setString(L"name", pathText(mBoundMaterial.GetPath()));
    mBuilder.setString(L"shader", PBR_SHADER);
    if (const UsdShadeInput diffuse = presentInput(surface, usd::TOKEN_DIFFUSE_COLOR))
        readDiffuse(diffuse);
    // Only a texture is taken from the normal input; a constant normal is passed over without a
    // warning.
    if (const UsdShadeInput normal = presentInput(surface, usd::TOKEN_NORMAL))
        readTexture(L"normalMap", normal);
}

// The first source that succeeds ends the search: texture, primvar reader, then the input's own
// value. A connected source that yields nothing therefore still lets a value on the input itself
// through.
void USDMaterialReader::readDiffuse(const UsdShadeInput& input) {
    if (readTexture(L"diffuseMap", input))
        return;
    if (readPrimvarColor(L"diffuseColor", input))
        return;
    readColor(L"diffuseColor", input);
}

bool USDMaterialReader::readPrimvarColor(const std::wstring& key, const UsdShadeInput& input) {
    usdl::UsdShadeConnectableAPI source;
    TfToken sourceName;
    usdl::UsdShadeAttributeType sourceType = usdl::UsdShadeAttributeType::Invalid;
    // An input without a shader behind it is the ordinary constant case, so it returns without a
    // warning.
    if (!input.GetConnectedSource(&source, &sourceName, &sourceType) || !source.IsShader())
        return false;
    const UsdShadeShader reader(source.GetPrim());
    TfToken id;
    // A texture node whose image failed to load also arrives here from readDiffuse; its id does
    // not match, so it gets this warning in addition to the one from readTexture.
    if (!reader.GetShaderId(&id) || id != usd::TOKEN_PRIMVAR_READER_FLOAT3) {
        DecodeWarning(mContext.warnings,
                      "Ignoring material value for '%1%' from primvar reader '%2%' (unsupported type).") %
            key % reader.GetPrim().GetPath();
        return false;
    }
    TfToken varname;
    const UsdShadeInput varnameInput = presentInput(reader, usd::TOKEN_VARNAME);
    // A readable name settles the outcome: the primvar is either used or warned about. The
    // reader's fallback value is consulted when no name can be read.
    if (varnameInput && varnameInput.Get(&varname)) {
        const usdl::UsdGeomPrimvar primvar = usdl::UsdGeomPrimvarsAPI(mPrim.GetPrim()).GetPrimvar(varname);
        usdl::VtArray<usdl::GfVec3f> values;
        // Get succeeds only for an array of GfVec3f.
        if (primvar.IsPrimvar() && primvar.GetElementSize() == 1 &&
            primvar.GetInterpolation().GetString() == "constant" && primvar.Get(&values) && values.size() == 1) {
            // The material takes one colour for the whole surface, hence the demand for constant
            // interpolation and exactly one element. Three colours, or one per vertex, end in the
            // warning below.
            mBuilder.setFloatArray(key, components(values.front()));
            return true;
        }
        // The attribute's name, also when the prim has no such attribute.
        const std::string attribute = primvar.GetAttr().IsValid() ? primvar.GetAttr().GetName().GetString()
                                      : varname.GetString().rfind("primvars:", 0) == 0
                                          ? varname.GetString()
                                          : "primvars:" + varname.GetString();
        // Without a valid attribute, a varname "tint" is reported as "primvars:tint", while
        // "primvars:tint" is reported unchanged instead of being prefixed twice.
        DecodeWarning(mContext.warnings, "Ignoring material value for '%1%', unable to read value from primvar "
                                         "'%2%' (invalid primvar or type mismatch).") %
            key % attribute;
        return false;
    }
    usdl::GfVec3f fallback;
    const UsdShadeInput fallbackInput = presentInput(reader, usd::TOKEN_FALLBACK);
    if (fallbackInput && fallbackInput.Get(&fallback)) {
        mBuilder.setFloatArray(key, components(fallback));
        return true;
    }
    DecodeWarning(
        mContext.warnings,
        "Ignoring material value for '%1%' from primvar source, cannot read primvar name or fallback value.") %
        key;
    return false;
}

std::optional<usdl::GfVec3f> USDMaterialReader::readColor(const std::wstring& key, const UsdShadeInput& input) {
    usdl::GfVec3f colour;
    if (!input.Get(&colour))
        return std::nullopt;
    mBuilder.setFloatArray(key, components(colour));
    return colour;
}

void USDMaterialReader::readOpacity(const UsdShadeShader& surface) {
    std::wstring mode = L"opaque";
    if (const UsdShadeInput opacity = presentInput(surface, usd::TOKEN_OPACITY))
        readOpacityValue(opacity, mode);
    // Must follow the opacity step, because a readable threshold overwrites the mode chosen there.
    // Opacity 0.4 alone gives "blend"; with a threshold of 0.5 the result is "mask".
    if (const UsdShadeInput threshold = presentInput(surface, usd::TOKEN_OPACITY_THRESHOLD))
        readOpacityThreshold(threshold, mode);
    mBuilder.setString(L"opacityMap.mode", mode);
}

void USDMaterialReader::readOpacityValue(const UsdShadeInput& input, std::wstring& mode) {
    if (readTexture(L"opacityMap", input)) {
        mode = L"blend";
        return;
    }
    float value = 0.0f;
    // Any readable constant selects blending, 1.0 included. An unreadable one leaves the mode as
    // it was passed in.
    if (input.Get(&value)) {
        mBuilder.setFloat(L"opacity", value);
        mode = L"blend";
    }
}

void USDMaterialReader::readOpacityThreshold(const UsdShadeInput& input, std::wstring& mode) {
    float value = 0.0f;
    if (!input.Get(&value))
        return;
    mBuilder.setFloat(L"opacityMap.cutoff", value);
    // The comparison is strict: 0.5 selects "mask", 0 selects "blend". The cutoff is stored in
    // both cases.
    mode = value > 0.0f ? L"mask" : L"blend";
}

void USDMaterialReader::readPBRInputs(const UsdShadeShader& surface) {
    int specularWorkflow = 0;
    const UsdShadeInput specular = presentInput(surface, usd::TOKEN_USE_SPECULAR_WORKFLOW);
    // An absent, unreadable or zero flag means the metallic workflow. With a non-zero flag just
    // metallic and roughness are skipped; emissive and occlusion below are still read.
    if (specular && specular.Get(&specularWorkflow) && specularWorkflow != 0) {
        DecodeWarning(mContext.warnings, "Ignoring unsupported specular PBR attributes for material at %1%") %
            mBoundMaterial.GetPath();
    } else {
        if (const UsdShadeInput metallic = presentInput(surface, usd::TOKEN_METALLIC))
            readMetallic(metallic);
        if (const UsdShadeInput roughness = presentInput(surface, usd::TOKEN_ROUGHNESS))
            readRoughness(roughness);
    }
    if (const UsdShadeInput emissive = presentInput(surface, usd::TOKEN_EMISSIVE_COLOR)) {
        // A loaded map is paired with white in place of the authored colour; if the map is absent
        // or fails to load, the input's own colour is tried.
        if (readEmissiveMap(emissive))
            mBuilder.setFloatArray(L"emissiveColor", {1.0, 1.0, 1.0});
        else
            readColor(L"emissiveColor", emissive);
    }
    if (const UsdShadeInput occlusion = presentInput(surface, usd::TOKEN_OCCLUSION))
        readTexture(L"occlusionMap", occlusion);
}

void USDMaterialReader::readMetallic(const UsdShadeInput& input) {
    if (readTexture(L"metallicMap", input)) {
        mBuilder.setFloat(L"metallic", 1.0);
        return;
    }
    float value = 0.0f;
    if (input.Get(&value))
        mBuilder.setFloat(L"metallic", value);
}

void USDMaterialReader::readRoughness(const UsdShadeInput& input) {
    // Unlike metallic, a loaded roughness map sets no constant beside it.
    if (readTexture(L"roughnessMap", input))
        return;
    float value = 0.0f;
    if (input.Get(&value))
        mBuilder.setFloat(L"roughness", value);
}

bool USDMaterialReader::readEmissiveMap(const UsdShadeInput& input) {
    return readTexture(L"emissiveMap", input);
}

// Returns false in two ways: silently when no texture file input is connected, and with a warning
// when the key is refused or the load fails. Callers treat both alike and try a constant if they
// support one.
bool USDMaterialReader::readTexture(const std::wstring& textureKey, const UsdShadeInput& input) {
    TfToken primvarName;
    const UsdShadeInput file = findTextureFileInput(input, primvarName);
    if (!file)
        return false;
    // Declared outside the try block so that the warning can print it; it is still empty when
    // getTextureKey itself threw.
    std::wstring key;
    try {
        key = getTextureKey(file);
        // A texture of a layer that is no plain file (an archive member, a package member) must
        // be a key of the resolve map: an absolute path or one leaving the package is refused,
        // never read through the key-as-URI fall-back.
        if (!definedInPlainFile(file) && (mContext.resolveMap == nullptr || !mContext.resolveMap->resolveKey(key)))
            throw std::invalid_argument("texture outside the package");
        const std::shared_ptr<gnrx::Texture> texture =
            gnrx::DataBackend::resolveTexture(mContext.cache, key, mContext.resolveMap, nullptr);
        mBuilder.setTextureArrayItem(textureKey, 0, texture, key);
    } catch (...) {
        // Every exception ends here, including the refusal thrown above, so one bad texture costs
        // its map and not the whole decode.
        DecodeWarning(mContext.warnings, "Failed to resolve texture with key %1%") % key;
        return false;
    }
    // Reached after the texture is in the builder, so a failed one leaves no binding behind.
    mUVSetBindings.push_back(makeUVSetBinding(textureKey, primvarName));
    return true;
}

// Anchors in two stages: the asset path is first placed relative to the root layer through the
// layer defining the texture prim, then the result is placed at the root's repository path. A
// "usdz" root uses the embedded form of the second stage, since its textures lie inside the root
// file itself.
std::wstring USDMaterialReader::getTextureKey(const UsdShadeInput& fileInput) const {
    const std::wstring assetKey = getAnchoredAssetKey(mContext.resolveMap, fileInput);
    if (assetKey.empty())
        return assetKey;
    const usdl::SdfLayerHandle root = fileInput.GetAttr().GetStage()->GetRootLayer();
    const std::wstring repositoryPath = util::fromOSNarrow(root->GetRepositoryPath());
    const std::wstring key = root->GetFileFormat()->GetFormatId().GetString() != "usdz"
                                 ? gnrx::ResolveMap::anchorRelativeKey(mContext.resolveMap, repositoryPath, assetKey)
                                 : gnrx::ResolveMap::anchorEmbeddedKey(repositoryPath, assetKey);
    return fixDriveLetter(mContext.resolveMap, key);
}

bool USDMaterialReader::definedInPlainFile(const UsdShadeInput& fileInput) const {
    usdl::UsdStage* stage = fileInput.GetAttr().GetStage();
    const usdl::SdfLayerHandle layer =
        getDefiningLayer(stage->GetPrimAtPath(fileInput.GetAttr().GetPath().GetPrimPath()));
    // A "[" in the real path marks a package member, as in "a.usdz[b.usda]".
    if (layer == nullptr || layer->GetRealPath().find('[') != std::string::npos)
        return false;
    // For the root layer the context's flag decides, not its paths.
    if (layer == stage->GetRootLayer())
        return mContext.plainFileRoot;
    if (layer->GetRepositoryPath().empty())
        return true; // read by the default resolver: a file
    const std::wstring key = util::fromOSNarrow(layer->GetRepositoryPath());
    gnrx::URIPtr uri = mContext.resolveMap != nullptr ? mContext.resolveMap->resolveKey(key) : gnrx::URIPtr();
    // A key the map does not hold gets a second try through plainFileURI, but only under a
    // plain-file root; otherwise the layer counts as not plain.
    if (uri == nullptr && mContext.plainFileRoot)
        uri = plainFileURI(key);
    return uri != nullptr && uri->isFilePath();
}

void USDMaterialReader::readDisplayColor() {
    usdl::VtArray<usdl::GfVec3f> colours;
    // No colour, or several, leaves mMaterial null, and the constructor moves on to the default
    // material.
    if (!mPrim.GetDisplayColorAttr().Get(&colours) || colours.size() != 1)
        return;
    gnrx::MaterialBuilder builder;
    builder.setFloatArray(L"diffuseColor", components(colours.front()));
    usdl::VtArray<float> opacities;
    if (mPrim.GetDisplayOpacityAttr().Get(&opacities) && opacities.size() == 1)
        builder.setFloat(L"opacity", opacities.front());
    mMaterial = builder.createShared();
}

bool isPreviewSurface(const UsdShadeShader& shader) {
    const usdl::UsdAttribute id = shader.GetIdAttr();
    TfToken value;
    return id.IsValid() && id.Get(&value) && value == usd::TOKEN_PREVIEW_SURFACE;
}

UsdShadeShader getConnectedShader(const UsdShadeInput& input) {
    usdl::UsdShadeConnectableAPI source;
    TfToken sourceName;
    usdl::UsdShadeAttributeType sourceType = usdl::UsdShadeAttributeType::Invalid;
    // A connection to something that is no shader, such as a node graph, counts as no connection
    // and is not followed further.
    if (!input.GetConnectedSource(&source, &sourceName, &sourceType) || !source.IsShader())
        return UsdShadeShader();
    return UsdShadeShader(source.GetPrim());
}

UsdShadeInput getTextureFileInput(const UsdShadeShader& shader) {
    TfToken id;
    if (!shader || !shader.GetShaderId(&id) || id != usd::TOKEN_UV_TEXTURE)
        return UsdShadeInput();
    return presentInput(shader, usd::TOKEN_FILE);
}

// Follows input to texture to "st" source to its varname. The name is written only if that whole
// chain can be read, so the caller's initial token survives a break in it, and the file input is
// returned regardless.
UsdShadeInput findTextureFileInput(const UsdShadeInput& input, TfToken& primvarName) {
    const UsdShadeInput file = getTextureFileInput(getConnectedShader(input));
    if (file) {
        const UsdShadeShader texture(file.GetAttr().GetStage()->GetPrimAtPath(file.GetAttr().GetPath().GetPrimPath()));
        if (const UsdShadeInput st = presentInput(texture, usd::TOKEN_ST)) {
            // The id of this shader is not tested. One without a varname input leaves the name
            // untouched.
            const UsdShadeShader reader = getConnectedShader(st);
            if (reader)
                readPrimvarName(presentInput(reader, usd::TOKEN_VARNAME), primvarName);
        }
    }
    return file;
}

void readPrimvarName(const UsdShadeInput& varname, TfToken& primvarName) {
    if (!varname)
        return;
    usdl::UsdShadeConnectableAPI source;
    TfToken sourceName;
    usdl::UsdShadeAttributeType sourceType = usdl::UsdShadeAttributeType::Invalid;
    // A connected varname is followed for one hop, to an input on the material that has a value
    // and no connection of its own. In other connected cases the name stays as it was, and the
    // local value is not consulted.
    if (varname.GetConnectedSource(&source, &sourceName, &sourceType)) {
        if (!source.GetPrim().IsA<usdl::UsdShadeMaterial>())
            return;
        const UsdShadeInput interface = usdl::UsdShadeNodeGraph(source.GetPrim()).GetInput(sourceName);
        TfToken name;
        if (interface && !interface.HasConnectedSource() && interface.Get(&name))
            primvarName = name;
        return;
    }
    TfToken name;
    if (varname.Get(&name))
        primvarName = name;
}

UVSetBinding makeUVSetBinding(const std::wstring& textureKey, const TfToken& primvarName) {
    // A texture key missing from the table gets UV set 0.
    const auto it = usd::TEXTURE_UV_SETS.find(textureKey);
    return UVSetBinding{it != usd::TEXTURE_UV_SETS.end() ? static_cast<std::uint32_t>(it->second) : 0u, primvarName};
}

std::wstring getAnchoredAssetKey(const gnr::ResolveMap* resolveMap, const UsdShadeInput& fileInput) {
    usdl::SdfAssetPath asset;
    if (!fileInput || !fileInput.Get(&asset))
        return std::wstring();
    const std::wstring assetPath = util::fromOSNarrow(asset.path);
    usdl::UsdStage* stage = fileInput.GetAttr().GetStage();
    const usdl::SdfLayerHandle root = stage->GetRootLayer();
    const usdl::SdfLayerHandle defining =
        getDefiningLayer(stage->GetPrimAtPath(fileInput.GetAttr().GetPath().GetPrimPath()));
    std::wstring rootPath = util::fromOSNarrow(root->GetRealPath());
    std::wstring definingPath = defining != nullptr ? util::fromOSNarrow(defining->GetRealPath()) : std::wstring();
    // Layers reached through the resolve map are placed by their keys: their real paths may be
    // temporary copies (members of archives and rule packages) that keep no folder.
    if (keyedLayer(*root) && defining != nullptr && keyedLayer(*defining)) {
        // Both paths are swapped together, because a relative path between a key and a real path
        // would mean nothing. If only one layer is keyed, both remain real paths.
        rootPath = util::fromOSNarrow(root->GetRepositoryPath());
        definingPath = util::fromOSNarrow(defining->GetRepositoryPath());
    }
    const std::wstring anchor = getLayerAnchor(resolveMap, rootPath, definingPath);
    return gnrx::ResolveMap::anchorRelativeKey(resolveMap, anchor, flattenPackagePath(assetPath));
}

usdl::SdfLayerHandle getDefiningLayer(const usdl::UsdPrim& prim) {
    const usdl::SdfPrimSpecHandleVector stack = prim.GetPrimStack();
    if (stack.empty() || stack.front().IsDormant())
        return nullptr;
    return stack.front().GetLayer();
}

std::wstring getDefiningLayerPath(const usdl::UsdPrim& prim) {
    const usdl::SdfLayerHandle layer = getDefiningLayer(prim);
    return layer != nullptr ? util::fromOSNarrow(layer->GetRealPath()) : std::wstring();
}

bool keyedLayer(const usdl::SdfLayer& layer) {
    return !layer.GetRepositoryPath().empty() && layer.GetRealPath().find('[') == std::string::npos;
}

std::wstring getLayerAnchor(const gnr::ResolveMap* resolveMap, const std::wstring& rootPath,
                            const std::wstring& definingPath) {
    // The path inside a package takes precedence. It comes back empty for a path without brackets,
    // which leads to the folder comparison below.
    std::wstring anchor = getPackagedLayerPath(resolveMap, definingPath, 0, 0);
    if (!anchor.empty() && anchor.front() == L'/')
        anchor.erase(0, 1);
    if (!anchor.empty())
        return anchor;
    const std::filesystem::path rootFolder = std::filesystem::path(rootPath).parent_path();
    // With root "/s/scene.usda", a layer "/s/mat/m.usda" gives "mat/m.usda" and the root itself
    // gives "scene.usda". A layer outside the root's folder gets leading ".." parts, and one on
    // another Windows drive gives an empty path.
    std::wstring relative = rootFolder.empty()
                                ? std::filesystem::path(definingPath).lexically_normal().wstring()
                                : std::filesystem::path(definingPath).lexically_relative(rootFolder).wstring();
    // Native separators are backslashes on Windows, while the keys built here use "/".
    std::replace(relative.begin(), relative.end(), L'\\', L'/');
    return relative;
}

// Recurses once per "[" and rebuilds the member path from the inside out. For "a.usdz[b.usda]" the
// outer call finds "[" at 6, the inner one starts at 7, sees only the "]" at 13 and returns
// "b.usda".
std::wstring getPackagedLayerPath(const gnr::ResolveMap* resolveMap, const std::wstring& path, std::size_t position,
                                  unsigned depth) {
    // `position` is the index of the bracket just entered, so the search starts one past it. The
    // outermost call passes 0, which means the first character of the path is not examined.
    const std::size_t start = position + 1;
    const std::size_t open = start < path.size() ? path.find(L'[', start) : std::wstring::npos;
    const std::size_t close = start < path.size() ? path.find(L']', start) : std::wstring::npos;
    if (open == std::wstring::npos && close == std::wstring::npos)
        return std::wstring();
    if (open == std::wstring::npos)
        return path.substr(start, close - start);
    // Without a closing bracket, everything after the "[" is taken as the member.
    if (close == std::wstring::npos)
        return path.substr(open + 1);
    const std::wstring inner = getPackagedLayerPath(resolveMap, path, open, depth + 1);
    // The outermost package's own name is dropped, leaving a path relative to its inside. In
    // "a.usdz[b.usdz[c.usda]]" the call at depth 1 anchors "c.usda" at "b.usdz", and depth 0
    // passes that on without "a.usdz".
    if (depth == 0)
        return inner;
    return gnrx::ResolveMap::anchorRelativeKey(resolveMap, path.substr(start, open - start), inner);
}

std::wstring flattenPackagePath(const std::wstring& path) {
    std::wstring flat;
    flat.reserve(path.size());
    for (const wchar_t c : path) {
        // Nested packages flatten the same way: "a[b[c]]" becomes "a/b/c".
        if (c == L'[')
            flat += L'/';
        else if (c != L']')
            flat += c;
    }
    return flat;
}

std::wstring fixDriveLetter(const gnr::ResolveMap* resolveMap, const std::wstring& key) {
    // A key the map holds is returned exactly as written, since a changed letter could no longer
    // match it.
    if (key.size() < 2 || (resolveMap != nullptr && resolveMap->hasKey(key.c_str())))
        return key;
    const wchar_t first = key.front();
    if (first > 0x7f || !std::islower(static_cast<unsigned char>(first)) || key.find(L":/") != 1)
        return key;
    std::wstring fixed = key;
    fixed.front() = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(first)));
    return fixed;
}
