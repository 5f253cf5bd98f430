/*
 * Converts a glTF material into the gnrx material model and records which UV set each map uses.
 * convertMaterial drives the work: lookupTexture turns a texture index into a key and a loaded
 * texture, and readTextureTransform supplies the map's transform. The specular-glossiness
 * extension is read last, so that its values replace the core ones. Textures and warnings collect
 * in the context passed to the calls. Errors in the document are thrown and caught in
 * convertMaterial, which turns them into a warning and a false result.
 */
#include "gltf/GLTFMaterials.h"

#include "common/AssetReferences.h"

#include "gnrx/DataBackend.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace gltf {

namespace {

using nlohmann::json;

const std::wstring DIFFUSE_MAP = L"diffuseMap";
const std::wstring OPACITY_MAP = L"opacityMap";
const std::wstring METALLIC_MAP = L"metallicMap";
const std::wstring ROUGHNESS_MAP = L"roughnessMap";
const std::wstring EMISSIVE_MAP = L"emissiveMap";
const std::wstring NORMAL_MAP = L"normalMap";
const std::wstring OCCLUSION_MAP = L"occlusionMap";
// The encoder in GLTFEncoderMaterials.cpp reads the transforms under the same names, so a changed
// name here would lose them on export.
const std::wstring COLORMAP_TRAFO = L"colormapTrafo";
const std::wstring METALLICMAP_TRAFO = L"metallicmapTrafo";
const std::wstring ROUGHNESSMAP_TRAFO = L"roughnessmapTrafo";
const std::wstring EMISSIVEMAP_TRAFO = L"emissivemapTrafo";
const std::wstring NORMALMAP_TRAFO = L"normalmapTrafo";
const std::wstring OCCLUSIONMAP_TRAFO = L"occlusionmapTrafo";
const std::vector<double> IDENTITY_TRAFO{1.0, 1.0, 0.0, 0.0, 0.0};

// MaterialUVSets entries.
constexpr std::size_t UV_COLORMAP = 0;
// These are positions in MaterialUVSets, not a running count. Entries 1 to 4 are not written here
// and keep what the caller put in.
constexpr std::size_t UV_NORMALMAP = 5;
constexpr std::size_t UV_EMISSIVEMAP = 6;
constexpr std::size_t UV_OCCLUSIONMAP = 7;
constexpr std::size_t UV_ROUGHNESSMAP = 8;
constexpr std::size_t UV_METALLICMAP = 9;

// Each warning ends with a line break, so several can be collected in one string.
void warn(std::wstring& warnings, const std::wstring& text) {
    warnings += text;
    warnings += L'\n';
}

double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

bool isRGBA8(const ResolvedTexture& resolved) {
    return resolved.texture != nullptr && resolved.texture->getFormat() == gnrx::Texture::RGBA8;
}

// Null stands for both "not an object" and "no such name", so optional JSON can be searched
// without exceptions. The pointer leads into the given object and is valid only while that object
// is unchanged.
const json* member(const json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The extension's object inside extension data ("extensions" -> name), null without one.
const json* extensionObject(const json& extensionsAndExtras, const char* name) {
    const json* extensions = member(extensionsAndExtras, "extensions");
    if (extensions == nullptr || !extensions->is_object())
        return nullptr;
    return member(*extensions, name);
}

// Entries after the second are ignored. A missing, short or non-numeric value gives false, and the
// caller then keeps its default.
bool twoNumbers(const json* value) {
    return value != nullptr && value->is_array() && value->size() >= 2 && (*value)[0].is_number() &&
           (*value)[1].is_number();
}

// A texture map of one item, its transform and its UV-set entries.
void setMap(gnrx::MaterialBuilder& builder, const std::wstring& map, const ResolvedTexture& resolved) {
    builder.setTextureArrayItem(map, 0, resolved.texture, resolved.key);
}

// A texCoord inside the transform extension overrides the one on the texture reference, as the
// extension defines: with 0 on the reference and 1 in the extension the result is 1.
std::int32_t uvSetOf(const TextureInfo& info, const TextureTransform& transform) {
    return transform.texCoordGiven ? transform.texCoord : info.texCoord;
}

} // namespace

// Reads KHR_texture_transform into the model's five numbers. Without the extension, present stays
// false and callers leave the transform unset; an empty extension object counts as present and
// gives the identity.
TextureTransform readTextureTransform(const json& extensionsAndExtras) {
    TextureTransform result;
    const json* ext = extensionObject(extensionsAndExtras, "KHR_texture_transform");
    if (ext == nullptr)
        return result;
    double su = 1.0, sv = 1.0, tu = 0.0, tv = 0.0, r = 0.0;
    if (const json* scale = member(*ext, "scale"); twoNumbers(scale)) {
        su = (*scale)[0].get<double>();
        sv = (*scale)[1].get<double>();
    }
    if (const json* offset = member(*ext, "offset"); twoNumbers(offset)) {
        tu = (*offset)[0].get<double>();
        tv = (*offset)[1].get<double>();
    }
    if (const json* rotation = member(*ext, "rotation"); rotation != nullptr && rotation->is_number())
        r = rotation->get<double>();
    if (const json* texCoord = member(*ext, "texCoord"); texCoord != nullptr && texCoord->is_number_integer()) {
        // A direct cast would wrap: 4294967296 would become 0 and look like a valid set. Clamped,
        // it becomes 1073741824, and any negative number becomes -1.
        const auto v = texCoord->get<std::int64_t>();
        // Outside 32 bits it is as wrong as any set above 1: the mesh step refuses it.
        result.texCoord = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1, 1 << 30));
        result.texCoordGiven = true;
    }
    result.present = true;
    // To the material model's origin at the bottom left (v flipped), rotation in degrees.
    const double s = std::sin(r);
    const double c = std::cos(r);
    // The reverse of writeTextureTransform in the encoder. Scale {2, 2}, offset {0.25, -1} and
    // rotation 0 give an offset v of 0 + 1 - 2 + 1 = 0, so the result is {2, 2, 0.25, 0, 0}. The 1
    // added at the end comes from the flipped v axis.
    result.trafo = {su, sv, (c - s - 1.0) * 0.5 + tu + sv * s, (c + s - 1.0) * 0.5 - tv - sv * c + 1.0,
                    r * 180.0 / std::numbers::pi};
    return result;
}

// The opacity is set in every mode, opaque included, while the cutoff is passed on only for a
// mask. An unknown mode leaves the builder's mode as it was and adds a warning.
void setAlphaMode(gnrx::MaterialBuilder& builder, Material::AlphaMode mode, float cutoff, float alpha,
                  std::wstring& warnings) {
    builder.opacity(clamp01(alpha));
    switch (mode) {
    case Material::AlphaMode::Opaque:
        builder.opacitymap_mode(L"opaque");
        break;
    case Material::AlphaMode::Mask:
        builder.opacitymap_mode(L"mask");
        builder.opacitymap_cutoff(cutoff);
        break;
    case Material::AlphaMode::Blend:
        builder.opacitymap_mode(L"blend");
        break;
    default:
        warn(warnings, L"glTF decoder: Alpha Mode enum value not handled.");
        break;
    }
}

// Follows texture to image to key and returns the key with the loaded texture. An index out of
// range or an image URI that is not accepted throws, which fails the whole material; an image
// given in an unsupported way only logs a warning. The context is const, yet its texture map is
// written to, so later calls with the same map profit from earlier ones.
ResolvedTexture lookupTexture(std::int32_t textureIndex, const MaterialContext& context) {
    const Document& document = context.document;
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= document.textures.size())
        throw invalid_gltf_document("Invalid glTF document: texture " + std::to_string(textureIndex) +
                                    " does not exist");
    const std::int32_t source = document.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= document.images.size())
        throw invalid_gltf_document("Invalid glTF document: texture " + std::to_string(textureIndex) + " has no image");
    const Image& image = document.images[static_cast<std::size_t>(source)];
    ResolvedTexture result;
    if (image.uri.empty()) {
        // An image inside a buffer has no URI, so its key is the document's key followed by an
        // image key made from the image index. A buffer view without a MIME type is not enough.
        if (image.bufferView >= 0 && !image.mimeType.empty())
            result.key = context.key + L"/" + makeImageKey(static_cast<std::size_t>(source));
        else
            gnrx::LogFormatter(gnr::LOG_WARNING, "glTF decoder: Image is not correctly specified");
    } else if (image.uri.starts_with("data:image/png;base64") || image.uri.starts_with("data:image/jpeg;base64")) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "glTF decoder: Embedded base64-encoded images are not supported");
    } else {
        // Decoded before the check, so the check and the key see the same text: "a%20b.png" is
        // handled as "a b.png".
        const std::string decoded = gnrx::URIUtils::percentDecode(image.uri);
        if (!isSafeBufferUri(decoded))
            throw invalid_gltf_document("Invalid image.uri value : " + image.uri);
        result.key =
            gnrx::ResolveMap::anchorRelativeKey(context.resolveMap, context.key, util::toUTF16FromUTF8(decoded));
        // Needs the finished key, so it can only run after the key was anchored to the document's
        // own.
        common::requireInsidePackage(context.resolveMap, context.key, util::toUTF16FromUTF8(decoded), result.key);
    }
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(context.resolveMap, result.key);
    const std::wstring& text = uri->getText();
    // The map is keyed by the resolved URI, not by the texture index, so two glTF textures with
    // the same image share one object. The key is already in the result at this point, so a hit
    // returns both.
    const auto found = context.textures.find(text);
    if (found != context.textures.end()) {
        result.texture = found->second;
        return result;
    }
    result.texture =
        gnrx::DataBackend::resolveTexture(context.cache, result.key, context.resolveMap, &context.warnings);
    // Whatever the backend returned is stored, so the same URI is resolved once per map.
    context.textures.emplace(text, result.texture);
    return result;
}

// Applies the diffuse part of the specular-glossiness extension. It runs after the core properties
// and overwrites the colour map, colour, opacity and UV set they may have set; parts that are
// absent leave the core values alone. The specular-glossiness texture itself only leads to a
// warning.
void readSpecularGlossiness(const json& extensionsAndExtras, gnrx::MaterialBuilder& builder, MaterialUVSets& uvSets,
                            const TextureInfo& baseColorTexture, const MaterialContext& context) {
    const json* ext = extensionObject(extensionsAndExtras, "KHR_materials_pbrSpecularGlossiness");
    if (ext == nullptr || !ext->is_object())
        return;
    if (const json* diffuse = member(*ext, "diffuseTexture")) {
        // The diffuse texture's own texCoord when it is an integer, else the core one.
        std::int32_t texCoord = baseColorTexture.texCoord;
        if (const json* own = member(*diffuse, "texCoord"); own != nullptr && own->is_number_integer())
            texCoord = static_cast<std::int32_t>(std::clamp<std::int64_t>(own->get<std::int64_t>(), -1, 1 << 30));
        // An integer too large for 32 bits is clamped to the highest index instead of wrapping to
        // a small one that might exist. A negative one becomes -1, which lookupTexture refuses.
        if (const json* index = member(*diffuse, "index")) {
            // A string or other non-number is the JSON library's type error, which fails the material.
            const std::int32_t i = index->is_number_integer()
                                       ? static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                             index->get<std::int64_t>(), -1, std::numeric_limits<std::int32_t>::max()))
                                       : index->get<std::int32_t>();
            const ResolvedTexture resolved = lookupTexture(i, context);
            setMap(builder, DIFFUSE_MAP, resolved);
            if (isRGBA8(resolved))
                setMap(builder, OPACITY_MAP, resolved);
            uvSets[UV_COLORMAP] = texCoord;
        }
        // Read after the texCoord above, because the extension's own texCoord has precedence and
        // must be written last.
        const TextureTransform transform = readTextureTransform(*diffuse);
        if (transform.present) {
            builder.setFloatArray(COLORMAP_TRAFO, transform.trafo);
            if (transform.texCoordGiven)
                uvSets[UV_COLORMAP] = transform.texCoord;
        }
    }
    // Used only as a whole: three numbers, or four entries with a string among them, leave colour
    // and opacity as they are. Numbers such as {1, 0, 0, 0.5} give red at opacity 0.5; the alpha
    // mode is not touched.
    if (const json* factor = member(*ext, "diffuseFactor");
        factor != nullptr && factor->is_array() && factor->size() == 4 &&
        std::all_of(factor->begin(), factor->end(), [](const json& v) { return v.is_number(); })) {
        builder.diffuseColor({(*factor)[0].get<double>(), (*factor)[1].get<double>(), (*factor)[2].get<double>()});
        builder.opacity(clamp01((*factor)[3].get<double>()));
    }
    if (const json* sg = member(*ext, "specularGlossinessTexture"); sg != nullptr && member(*sg, "index") != nullptr)
        warn(context.warnings, L"glTF decoder: specularGlossinessTexture is not supported.");
}

// Returns true when the whole material was converted. On false the builder and the UV sets may be
// partly filled, because nothing is rolled back. UV entries of maps the material does not have are
// left untouched.
bool convertMaterial(gnrx::MaterialBuilder& builder, MaterialUVSets& uvSets, const Material& material,
                     const MaterialContext& context) {
    try {
        const PBRMetallicRoughness& pbr = material.pbrMetallicRoughness;
        builder.name(util::toUTF16FromUTF8(material.name));
        // The encoder exports metallic, roughness, emissive and occlusion data only for this
        // shader name.
        builder.shader(L"QuarnelPBRShader");
        builder.diffuseColor({pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2]});
        setAlphaMode(builder, material.alphaMode, material.alphaCutoff, pbr.baseColorFactor[3], context.warnings);

        if (!pbr.baseColorTexture.empty()) {
            const ResolvedTexture resolved = lookupTexture(pbr.baseColorTexture.index, context);
            setMap(builder, DIFFUSE_MAP, resolved);
            // An RGBA8 image carries its own alpha, so the same texture also serves as the opacity
            // map. The encoder recognises such a pair by content and writes it as one image again.
            if (isRGBA8(resolved))
                setMap(builder, OPACITY_MAP, resolved);
            const TextureTransform transform = readTextureTransform(pbr.baseColorTexture.extensionsAndExtras);
            if (transform.present)
                builder.setFloatArray(COLORMAP_TRAFO, transform.trafo);
            uvSets[UV_COLORMAP] = uvSetOf(pbr.baseColorTexture, transform);
        }

        builder.metallic(pbr.metallicFactor);
        builder.roughness(pbr.roughnessFactor);
        if (!pbr.metallicRoughnessTexture.empty()) {
            const ResolvedTexture resolved = lookupTexture(pbr.metallicRoughnessTexture.index, context);
            // glTF packs both properties into one image, while the model has two maps. Both
            // therefore get the same texture, the same transform and the same UV set.
            setMap(builder, METALLIC_MAP, resolved);
            setMap(builder, ROUGHNESS_MAP, resolved);
            const TextureTransform transform = readTextureTransform(pbr.metallicRoughnessTexture.extensionsAndExtras);
            if (transform.present) {
                builder.setFloatArray(METALLICMAP_TRAFO, transform.trafo);
                builder.setFloatArray(ROUGHNESSMAP_TRAFO, transform.trafo);
            }
            uvSets[UV_METALLICMAP] = uvSets[UV_ROUGHNESSMAP] = uvSetOf(pbr.metallicRoughnessTexture, transform);
        }

        builder.emissiveColor({material.emissiveFactor[0], material.emissiveFactor[1], material.emissiveFactor[2]});
        if (!material.emissiveTexture.empty()) {
            const ResolvedTexture resolved = lookupTexture(material.emissiveTexture.index, context);
            setMap(builder, EMISSIVE_MAP, resolved);
            const TextureTransform transform = readTextureTransform(material.emissiveTexture.extensionsAndExtras);
            if (transform.present)
                builder.setFloatArray(EMISSIVEMAP_TRAFO, transform.trafo);
            uvSets[UV_EMISSIVEMAP] = uvSetOf(material.emissiveTexture, transform);
        }

        if (!material.normalTexture.empty()) {
            const ResolvedTexture resolved = lookupTexture(material.normalTexture.index, context);
            // The normal map is set as a single texture, not as an item of a texture array like
            // the other maps.
            builder.setTexture(NORMAL_MAP, resolved.texture, resolved.key);
            // Written as a negated comparison so that NaN leads to the warning too. The scale
            // itself is not carried over.
            if (!(material.normalTexture.scale == 1.0f))
                warn(context.warnings, L"glTF decoder: Normal texture scale is not supported.");
            const TextureTransform transform = readTextureTransform(material.normalTexture.extensionsAndExtras);
            if (transform.present)
                builder.setFloatArray(NORMALMAP_TRAFO, transform.trafo);
            uvSets[UV_NORMALMAP] = uvSetOf(material.normalTexture, transform);
        }

        if (!material.occlusionTexture.empty()) {
            const ResolvedTexture resolved = lookupTexture(material.occlusionTexture.index, context);
            setMap(builder, OCCLUSION_MAP, resolved);
            if (!(material.occlusionTexture.strength == 1.0f))
                warn(context.warnings, L"glTF decoder: Occlusion texture strength is not supported.");
            const TextureTransform transform = readTextureTransform(material.occlusionTexture.extensionsAndExtras);
            if (transform.present)
                builder.setFloatArray(OCCLUSIONMAP_TRAFO, transform.trafo);
            uvSets[UV_OCCLUSIONMAP] = uvSetOf(material.occlusionTexture, transform);
        }

        // Must stay behind the core properties, since it replaces some of them, and inside the try
        // block, since it can throw for a bad index.
        readSpecularGlossiness(material.extensionsAndExtras, builder, uvSets, pbr.baseColorTexture, context);
        return true;
    } catch (const std::exception& e) {
        // One bad texture reference ends the conversion of this material, but not of the document:
        // the text goes into the warnings and the caller gets false.
        warn(context.warnings, L"glTF decoder: " + util::toUTF16FromUTF8(e.what()));
    } catch (...) {
        warn(context.warnings, L"glTF decoder: unknown exception.");
    }
    return false;
}

} // namespace gltf
