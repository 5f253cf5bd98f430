// Materials as preview-surface networks in the materials layer, each texture written once.
#include "encoder/USDEncoderState.h"

#include "common/MaterialTextureHelpers.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <algorithm>

namespace usd {

namespace {

const std::wstring PBR_SHADER_NAME = L"QuarnelPBRShader";
// The enumerator's channels: diffuse, normal and opacity; with the PBR shader also emissive,
// occlusion, roughness and metallic.
constexpr int PBR_TEXTURE_MASK = 494;
// Every bit of 14 is also set in the PBR mask (494 & 14 is 14), so a plain material asks the
// enumerator for a subset of what a PBR material asks for.
constexpr int PLAIN_TEXTURE_MASK = 14;

const usdl::TfToken SURFACE("surface");
const std::wstring MASK_MODE = L"mask";
const std::wstring OPAQUE_MODE = L"opaque";

// Serves the log messages only; a texture without a URI gives an empty text instead of a null
// dereference.
std::string uriText(const gnrx::Texture& texture) {
    const gnrx::URIPtr uri = texture.getURI();
    return uri ? util::toOSNarrow(uri->getText()) : std::string();
}

// Components after the third, such as an alpha, are ignored, and the doubles are narrowed to
// float.
usdl::GfVec3f color(const std::vector<double>& rgb) {
    usdl::GfVec3f value;
    for (std::size_t i = 0; i < 3 && i < rgb.size(); ++i)
        value[i] = static_cast<float>(rgb[i]);
    return value;
}

// Only the first texture of a map counts; later entries are never looked at in this check. The
// order of the tests matters: empty list, then null handle, then validity.
bool usable(const std::vector<std::shared_ptr<gnrx::Texture>>& textures) {
    return !textures.empty() && textures.front() && textures.front()->isValid();
}

// Expects a channel already chosen by selectOutputChannel. Any name other than "rgb" and "rgba" is
// taken as a single channel and typed Float.
const usdl::SdfValueTypeName& channelType(const std::string& channel) {
    if (channel == "rgb")
        return usdl::SdfValueTypeNames->Color3f;
    if (channel == "rgba")
        return usdl::SdfValueTypeNames->Color4f;
    return usdl::SdfValueTypeNames->Float;
}

} // namespace

// Maps the channel an input wants to one the texture's format can deliver; an empty result means
// incompatible, and connectTexture then ignores the texture. For example, "g" on GREY8 gives "r",
// "rgb" on RGBA8 stays "rgb", and "a" on RGB8 gives an empty result.
std::string selectOutputChannel(const gnrx::Texture& texture, const std::string& requested) {
    const bool single = requested == "r" || requested == "g" || requested == "b";
    switch (texture.getFormat()) {
    case gnrx::Texture::GREY8:
    case gnrx::Texture::GREY16:
    case gnrx::Texture::FLOAT32:
        // The conditional binds looser than ||, so each single-channel request, alpha included,
        // lands on the only channel there is. A request for "rgb" is refused, so a grey diffuse
        // map falls back to the material's diffuse color.
        return single || requested == "a" ? "r" : usd::emptyString();
    case gnrx::Texture::RGB8:
        return single || requested == "rgb" ? requested : usd::emptyString();
    case gnrx::Texture::RGBA8:
        return single || requested == "a" || requested == "rgb" || requested == "rgba" ? requested : usd::emptyString();
    default:
        return usd::emptyString();
    }
}

// RGBA8 maps use their alpha, and other formats use "r" with a warning. The "a" returned for an
// unusable map has no effect, because connectTexture rejects such a map before it looks at the
// channel.
std::string getOpacityChannel(const std::vector<std::shared_ptr<gnrx::Texture>>& maps) {
    if (usable(maps) && maps.front()->getFormat() != gnrx::Texture::RGBA8) {
        gnrx::LogFormatter(
            gnr::LOG_WARNING,
            "Encountered opacity map '%1%' without alpha channel, falling back to 'red' (first) channel.") %
            uriText(*maps.front());
        return "r";
    }
    return "a";
}

} // namespace usd

// Fills the materialPaths cache that writeMaterialBindings later reads; that method throws for a
// material it does not find there. Null entries are skipped, and a repeated material is answered
// from the cache.
void USDEncoderState::prepareMaterials(const std::vector<std::shared_ptr<gnrx::Material>>& materials) {
    for (const std::shared_ptr<gnrx::Material>& material : materials)
        if (material)
            getMaterial(material);
}

usdl::UsdShadeMaterial USDEncoderState::getMaterial(const std::shared_ptr<gnrx::Material>& material) {
    const auto it = materialPaths.find(material);
    if (it != materialPaths.end())
        return it->second;
    usdl::UsdShadeMaterial created = createMaterial(material);
    // Stored only after createMaterial has returned, so an exception there leaves no half-made
    // entry and a later call tries again.
    materialPaths.emplace(material, created);
    return created;
}

// Writes the texture on the first request and returns the remembered file name afterwards. Both
// createMaterial and createTextureSampler go through here, so they agree on the name.
std::wstring USDEncoderState::getTextureFile(const std::shared_ptr<gnrx::Texture>& texture) {
    const auto it = textureFiles.find(texture);
    if (it != textureFiles.end())
        return it->second;
    const std::wstring file = common::writeTexture(texture, textureOutput.get(), namePreparator,
                                                   namespaces.at(usd::ENTITY_TEXTURE), baseName, textureSkipFlag, 0);
    textureFiles.emplace(texture, file);
    return file;
}

usdl::UsdShadeMaterial USDEncoderState::createMaterial(const std::shared_ptr<gnrx::Material>& material) {
    const int mask = material->shader() == usd::PBR_SHADER_NAME ? usd::PBR_TEXTURE_MASK : usd::PLAIN_TEXTURE_MASK;
    common::MaterialTextureEnumerator textures(&material, mask);
    // The returned names are dropped on purpose: this loop writes the files and fills the cache.
    // It runs before connectTexture judges the channels, so a texture can be written here and
    // still end up unconnected.
    while (textures.next())
        getTextureFile(textures.texture());
    const std::string name = makeMaterialName(material->name());
    const usdl::SdfPath path = usd::MATERIALS_PRIM_PATH.AppendChild(usdl::TfToken(name));
    return writeMaterial(getStage(materialsLayerPath), path, *material);
}

// Builds the network under the material's path: the surface shader first, then each input from a
// texture or a constant, and last the link from the material's surface output to the shader.
usdl::UsdShadeMaterial USDEncoderState::writeMaterial(const usdl::UsdStageRefPtr& stage, const usdl::SdfPath& path,
                                                      const gnrx::Material& material) {
    const usdl::UsdShadeMaterial result = usdl::UsdShadeMaterial::Define(stage, path);
    const usdl::UsdShadeShader shader = usdl::UsdShadeShader::Define(stage, path.AppendChild(usd::TOKEN_PBR_SHADER));
    shader.CreateIdAttr(usd::TOKEN_PREVIEW_SURFACE);

    // The constant is authored only if no texture was connected, so the input holds either a
    // connection or a value. The same pattern is used for the emissive color.
    if (!connectTexture(stage, result, path, shader, material.diffuseMap(), "diffuseColor", "rgb"))
        shader.CreateInput(usd::TOKEN_DIFFUSE_COLOR, usdl::SdfValueTypeNames->Color3f)
            .Set(usdl::VtValue(usd::color(material.diffuseColor())));

    const std::wstring& mode = material.opacitymap_mode();
    // In opaque mode neither input is authored, so the material's opacity value and map are
    // ignored and the preview surface keeps its default opacity of 1.
    if (mode != usd::OPAQUE_MODE) {
        const std::string channel = usd::getOpacityChannel(material.opacityMap());
        connectTextureOrFloat(stage, result, path, shader, material.opacityMap(), "opacity", channel,
                              material.opacity());
        // A threshold above 0 makes the preview surface cut out instead of blend: with a mask
        // cutoff of 0.5, points with opacity below 0.5 vanish. Any other mode writes 0, which
        // keeps partial transparency.
        shader.CreateInput(usd::TOKEN_OPACITY_THRESHOLD, usdl::SdfValueTypeNames->Float)
            .Set(usdl::VtValue(static_cast<float>(mode == usd::MASK_MODE ? material.opacitymap_cutoff() : 0.0)));
    }

    // There is no constant to fall back to: without a usable map the input stays absent and the
    // geometry's own normals apply.
    connectTexture(stage, result, path, shader, material.normalMap(), "normal", "rgb");

    if (material.shader() == usd::PBR_SHADER_NAME) {
        // 0 selects the metallic workflow; with 1 the preview surface would ignore the metallic
        // input written next.
        shader.CreateInput(usd::TOKEN_USE_SPECULAR_WORKFLOW, usdl::SdfValueTypeNames->Int)
            .Set(usdl::VtValue(std::int32_t(0)));
        // Metallic reads "b", roughness "g" and occlusion "r", so one packed image can serve all
        // three. A grey map works as well, since selectOutputChannel turns each of these into "r".
        connectTextureOrFloat(stage, result, path, shader, material.metallicMap(), "metallic", "b",
                              material.metallic());
        connectTextureOrFloat(stage, result, path, shader, material.roughnessMap(), "roughness", "g",
                              material.roughness());
        if (!connectTexture(stage, result, path, shader, material.emissiveMap(), "emissiveColor", "rgb"))
            shader.CreateInput(usd::TOKEN_EMISSIVE_COLOR, usdl::SdfValueTypeNames->Color3f)
                .Set(usdl::VtValue(usd::color(material.emissiveColor())));
        connectTexture(stage, result, path, shader, material.occlusionMap(), "occlusion", "r");
    }

    // Renderers find the network through the material's surface output; without this connection
    // the shader would not be used.
    result.CreateSurfaceOutput().ConnectToSource(shader.CreateOutput(usd::SURFACE, usdl::SdfValueTypeNames->Token));
    return result;
}

// Returns true once the input is connected. On false nothing has been added to the shader, so the
// caller is free to author a constant instead.
bool USDEncoderState::connectTexture(const usdl::UsdStageRefPtr& stage, const usdl::UsdShadeMaterial& material,
                                     const usdl::SdfPath& path, const usdl::UsdShadeShader& shader,
                                     const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                                     const std::string& input, const std::string& channel) {
    if (!usd::usable(textures))
        return false;
    // Chosen before the sampler is made, so a rejected texture leaves no unused sampler prims in
    // the layer.
    const std::string selected = usd::selectOutputChannel(*textures.front(), channel);
    if (selected.empty()) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Ignoring texture at '%1%', it is not compatible with the requested color "
                                             "channels '%2%' for input '%3%'.") %
            usd::uriText(*textures.front()) % channel % input;
        return false;
    }
    // UV set 0 matches the one set that writeMesh writes as a primvar.
    const usdl::UsdShadeShader sampler = createTextureSampler(stage, material, path, textures.front(), 0);
    // The type follows the channel selected, not the one requested: roughness asks for "g", a
    // GREY8 map gives "r", and the input becomes a Float fed by the sampler's "r".
    shader.CreateInput(usdl::TfToken(input), usd::channelType(selected))
        .ConnectToSource(sampler.GetPrim(), usdl::TfToken(selected));
    return true;
}

// The value is a fallback, not a factor: when a texture connects, it is not written at all.
void USDEncoderState::connectTextureOrFloat(const usdl::UsdStageRefPtr& stage, const usdl::UsdShadeMaterial& material,
                                            const usdl::SdfPath& path, const usdl::UsdShadeShader& shader,
                                            const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                                            const std::string& input, const std::string& channel, double value) {
    if (!connectTexture(stage, material, path, shader, textures, input, channel))
        shader.CreateInput(usdl::TfToken(input), usdl::SdfValueTypeNames->Float)
            .Set(usdl::VtValue(static_cast<float>(value)));
}

// Chains primvar reader, UV texture and, through the caller, the surface input. The material's
// interface input names the primvar to read.
usdl::UsdShadeShader USDEncoderState::createTextureSampler(const usdl::UsdStageRefPtr& stage,
                                                           const usdl::UsdShadeMaterial& material,
                                                           const usdl::SdfPath& path,
                                                           const std::shared_ptr<gnrx::Texture>& texture,
                                                           std::uint32_t uvSet) {
    std::wstring file = getTextureFile(texture);
    // Asset paths use forward slashes, and outside Windows std::filesystem would treat a backslash
    // as part of a file name.
    std::replace(file.begin(), file.end(), L'\\', L'/');
    // Relative asset paths resolve against the layer that holds them, here the materials layer.
    // With textures in /out/tex, the layer at /out/mat/m.usda and the file a.png, this gives
    // ../tex/a.png. Both paths must be absolute or both relative, otherwise lexically_relative
    // returns an empty path.
    const std::string texturePath = (texturesDirectory / util::toOSNarrow(file))
                                        .lexically_relative(materialsLayerPath.parent_path())
                                        .generic_string();
    const std::string primvar = usd::UV_SET_PRIMVARS.at(uvSet).GetString();

    const usdl::UsdAttribute stName = material.GetPrim().CreateAttribute(
        usdl::TfToken("inputs:" + usd::TOKEN_ST_PRIMVAR_NAME.GetString()), usdl::SdfValueTypeNames->Token, false);
    stName.Set(usdl::VtValue(usdl::TfToken(primvar)));

    // Named after the primvar and not the texture, so all samplers of a material that use the same
    // UV set share one reader; Define on an existing prim returns that prim.
    const usdl::UsdShadeShader reader =
        usdl::UsdShadeShader::Define(stage, path.AppendChild(usdl::TfToken(primvar + "Reader")));
    reader.CreateIdAttr(usd::TOKEN_PRIMVAR_READER_FLOAT2);
    // The reader's primvar name comes from the material's interface input.
    const usdl::UsdShadeInput varname = reader.CreateInput(usd::TOKEN_VARNAME, usdl::SdfValueTypeNames->Token);
    // The list is assigned whole, so a repeated pass over a shared reader sets the same single
    // connection again instead of adding another.
    varname.GetAttr().spec()->connections = usdl::SdfListOp<usdl::SdfPath>{true, {stName.GetPath()}, {}, {}, {}, {}};

    const std::string samplerName = makePrimName(L"texSampler_" + file);
    const usdl::UsdShadeShader sampler =
        usdl::UsdShadeShader::Define(stage, path.AppendChild(usdl::TfToken(samplerName)));
    sampler.CreateIdAttr(usd::TOKEN_UV_TEXTURE);
    sampler.CreateInput(usd::TOKEN_FILE, usdl::SdfValueTypeNames->Asset)
        .Set(usdl::VtValue(usdl::SdfAssetPath{texturePath}));
    sampler.CreateInput(usd::TOKEN_ST, usdl::SdfValueTypeNames->Float2)
        .ConnectToSource(reader.GetPrim(), usd::TOKEN_RESULT);
    // Coordinates outside 0 to 1 tile the image: a u of 1.25 samples at 0.25.
    sampler.CreateInput(usd::TOKEN_WRAP_S, usdl::SdfValueTypeNames->Token).Set(usdl::VtValue(usd::TOKEN_REPEAT));
    sampler.CreateInput(usd::TOKEN_WRAP_T, usdl::SdfValueTypeNames->Token).Set(usdl::VtValue(usd::TOKEN_REPEAT));
    return sampler;
}
