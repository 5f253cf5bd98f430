/*
 * Turns one gnrx material into a glTF material and adds the textures it needs to the document.
 * exportMaterial chooses the maps and passes them as a list to getTextureIndex, which answers from
 * the cache in the encoder state or composes, encodes and adds a new image. Depending on the
 * output format, the image bytes go to a separate file through the callbacks or into the
 * document's first buffer. Texture transforms travel as an extension on the texture reference. The
 * state behind mState is dereferenced unchecked, so it must exist before a material is exported.
 */
#include "gltf/GLTFEncoder.h"

#include "common/MaterialTextureHelpers.h"
#include "common/TextureComposer.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/WrittenBlockNames.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using gltf::Document;
using TexturePtr = std::shared_ptr<gnrx::Texture>;

// The decoder in GLTFMaterials.cpp gives its materials this same shader name, so a decoded
// material takes the full PBR path here.
const std::wstring PBR_SHADER = L"QuarnelPBRShader";
// transformOf returns a reference, so its empty fallback has to be an object that outlives the
// call. Its size of 0 makes writeTextureTransform return without writing.
const std::vector<double> NO_TRANSFORM;

// The map of a texture array: its first entry when present and valid.
TexturePtr mapOf(const std::vector<TexturePtr>& textures) {
    if (textures.empty() || !textures[0] || !textures[0]->isValid())
        return {};
    return textures[0];
}

// Compares the textures themselves, not the pointers, so two separate objects that compare equal
// count as one map. Two nulls are equal; a null and a texture are not.
bool sameContent(const TexturePtr& a, const TexturePtr& b) {
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// The type is tested first, so getFloatArray is only called on an attribute that is a float array.
const std::vector<double>& transformOf(const gnrx::Material& material, const wchar_t* key) {
    const std::wstring k(key);
    if (material.getType(k) != gnrx::Attributable::PT_FLOAT_ARRAY)
        return NO_TRANSFORM;
    return material.getFloatArray(k);
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: an empty one is found at every position and the
// loop would not end.
std::wstring replaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Orders the keys of the texture cache: shorter lists first, then by the first entry in which the
// two differ. A list {A} therefore sorts before {A, B} without any entry being compared. Each pair
// is tested in both directions, because only when neither is less may the next entry decide; equal
// lists give false, as a map's ordering requires.
bool GLTFEncoder::TextureListLess::operator()(const TextureList& a, const TextureList& b) const {
    if (a.size() != b.size())
        return a.size() < b.size();
    const common::ContentLess less;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (less(a[i], b[i]))
            return true;
        if (less(b[i], a[i]))
            return false;
    }
    return false;
}

// Appends one material and returns its index in document.materials. Maps are handled one after
// another, and each texture is added to the document before the material refers to it. An
// exception from the texture steps leaves the material already appended and partly filled.
std::int32_t GLTFEncoder::exportMaterial(const std::shared_ptr<gnrx::Material>& materialPtr, Document& document) {
    EncoderState& s = *mState;
    const gnrx::Material& material = *materialPtr;
    const auto index = static_cast<std::int32_t>(document.materials.size());
    document.materials.emplace_back();
    // Looks the material up by index on each use, so no reference into the vector is kept across
    // calls that receive the document.
    auto current = [&]() -> gltf::Material& { return document.materials[index]; };
    current().name = util::toUTF8FromUTF16(material.name());
    current().doubleSided = true;

    const std::vector<double>& diffuse = material.diffuseColor();
    // A diffuse colour with fewer than three entries is filled up with 1.0: {0.5} becomes 0.5, 1,
    // 1. The fourth factor is the opacity.
    for (std::size_t k = 0; k < 3; ++k)
        current().pbrMetallicRoughness.baseColorFactor[k] = k < diffuse.size() ? static_cast<float>(diffuse[k]) : 1.0f;
    current().pbrMetallicRoughness.baseColorFactor[3] = static_cast<float>(material.opacity());

    // Every mode other than "opaque" and "blend", an empty one included, is exported as a mask
    // with the material's cutoff.
    const std::wstring& mode = material.opacitymap_mode();
    if (mode == L"opaque") {
        current().alphaMode = gltf::Material::AlphaMode::Opaque;
    } else if (mode == L"blend") {
        current().alphaMode = gltf::Material::AlphaMode::Blend;
    } else {
        current().alphaMode = gltf::Material::AlphaMode::Mask;
        current().alphaCutoff = static_cast<float>(material.opacitymap_cutoff());
    }

    // Base colour from the colour map and the opacity map.
    const TexturePtr colorMap = mapOf(material.diffuseMap());
    const TexturePtr opacityMap = mapOf(material.opacityMap());
    if (colorMap || opacityMap) {
        TextureList list;
        // The colour map can be used unchanged in two cases: it is RGBA8 and the opacity map has
        // the same content, or it is RGB8 and there is no opacity map. Everything else is composed
        // from two entries, one of which may be null. An RGBA8 colour map without an opacity map
        // is thus composed too, with a null second entry.
        if (colorMap &&
            ((colorMap->getFormat() == gnrx::Texture::RGBA8 && opacityMap && sameContent(opacityMap, colorMap)) ||
             (colorMap->getFormat() == gnrx::Texture::RGB8 && !opacityMap)))
            list = {colorMap};
        else
            list = {colorMap, opacityMap};
        // The index is fetched before the reference is taken, because getTextureIndex may still
        // change the document.
        const std::int32_t texture = getTextureIndex(list, document);
        gltf::TextureInfo& ref = current().pbrMetallicRoughness.baseColorTexture;
        ref.index = texture;
        ref.texCoord = 0;
        writeTextureTransform(transformOf(material, L"colormapTrafo"), ref, document);
        // glTF has one base colour texture with one transform, so the colour map's transform
        // stands for both maps and a difference can only be reported.
        warnTransformMismatch(transformOf(material, L"colormapTrafo"), transformOf(material, L"opacitymapTrafo"),
                              L"Color Map", L"Opacity Map", s.callbacks);
    }

    const TexturePtr normalMap = mapOf(material.normalMap());
    if (normalMap) {
        const std::int32_t texture = getTextureIndex({normalMap}, document);
        gltf::NormalTextureInfo& ref = current().normalTexture;
        ref.index = texture;
        ref.texCoord = 0;
        ref.scale = 1.0f;
        writeTextureTransform(transformOf(material, L"normalmapTrafo"), ref, document);
    }

    // Without the PBR shader the material is written as fully rough and non-metallic, and its
    // emissive, metallic, roughness and occlusion maps are not looked at.
    if (material.shader() != PBR_SHADER) {
        current().pbrMetallicRoughness.roughnessFactor = 1.0f;
        current().pbrMetallicRoughness.metallicFactor = 0.0f;
    } else {
        const TexturePtr emissiveMap = mapOf(material.emissiveMap());
        if (emissiveMap) {
            const std::int32_t texture = getTextureIndex({emissiveMap}, document);
            gltf::TextureInfo& ref = current().emissiveTexture;
            ref.index = texture;
            ref.texCoord = 0;
            writeTextureTransform(transformOf(material, L"emissivemapTrafo"), ref, document);
        }
        const std::vector<double>& emissive = material.emissiveColor();
        // Missing emissive entries become 0, unlike the diffuse colour's 1, so an empty colour
        // means no emission.
        for (std::size_t k = 0; k < 3; ++k)
            current().emissiveFactor[k] = k < emissive.size() ? static_cast<float>(emissive[k]) : 0.0f;
        const double metallic = material.metallic();
        const double roughness = material.roughness();
        current().pbrMetallicRoughness.metallicFactor = static_cast<float>(metallic);
        current().pbrMetallicRoughness.roughnessFactor = static_cast<float>(roughness);

        const TexturePtr metallicMap = mapOf(material.metallicMap());
        const TexturePtr roughnessMap = mapOf(material.roughnessMap());
        const TexturePtr occlusionMap = mapOf(material.occlusionMap());
        bool occlusionShared = false;
        // glTF multiplies the map by its factor, so a map whose factor is 0 has no effect and does
        // not by itself cause a texture to be written.
        if ((metallic != 0.0 && metallicMap) || (roughness != 0.0 && roughnessMap)) {
            TextureList list;
            // One map is enough when both have the same content or when the other one's factor is
            // 0. With roughness 0 and a metallic map, for example, the list is just {metallicMap}
            // and nothing is composed.
            if (metallicMap && ((roughnessMap && sameContent(roughnessMap, metallicMap)) || roughness == 0.0)) {
                list = {metallicMap};
            } else if (roughnessMap && metallic == 0.0) {
                list = {roughnessMap};
            } else {
                std::uint32_t width = 0;
                std::uint32_t height = 0;
                // Takes the larger width and the larger height separately: maps of 512x256 and
                // 256x512 give 512x512. Either map may be null here.
                for (const TexturePtr& t : {metallicMap, roughnessMap})
                    if (t) {
                        width = std::max(width, t->getWidth());
                        height = std::max(height, t->getHeight());
                    }
                // Occlusion joins the composed texture only when its size is exactly the one just
                // found. At 512x512 a 256x256 occlusion map stays out and gets a texture of its
                // own further down.
                occlusionShared =
                    occlusionMap && occlusionMap->getWidth() == width && occlusionMap->getHeight() == height;
                // The order matches the channels glTF reads: red for occlusion, green for
                // roughness, blue for metallic. Null entries keep their place, so the list always
                // has three entries.
                list = {occlusionShared ? occlusionMap : TexturePtr(), roughnessMap, metallicMap};
            }
            const std::int32_t texture = getTextureIndex(list, document);
            gltf::TextureInfo& ref = current().pbrMetallicRoughness.metallicRoughnessTexture;
            ref.index = texture;
            ref.texCoord = 0;
            writeTextureTransform(transformOf(material, L"metallicmapTrafo"), ref, document);
            warnTransformMismatch(transformOf(material, L"metallicmapTrafo"),
                                  transformOf(material, L"roughnessmapTrafo"), L"Metallic Map", L"Roughness Map",
                                  s.callbacks);
            // Both references use the same texture index, since glTF reads them from different
            // channels of one image.
            if (occlusionShared) {
                gltf::OcclusionTextureInfo& occlusion = current().occlusionTexture;
                occlusion.index = texture;
                occlusion.texCoord = 0;
                occlusion.strength = 1.0f;
            }
        }
        // Also reached when no metallic-roughness texture was written or when a single map was
        // used for it, as occlusionShared is then still false.
        if (!occlusionShared && occlusionMap) {
            const std::int32_t texture = getTextureIndex({occlusionMap}, document);
            gltf::OcclusionTextureInfo& ref = current().occlusionTexture;
            ref.index = texture;
            ref.texCoord = 0;
            ref.strength = 1.0f;
            writeTextureTransform(transformOf(material, L"occlusionmapTrafo"), ref, document);
        }
    }

    // getImageName gives an empty name for an index outside the document's textures, so all five
    // slots are reported whether or not they are in use.
    if (s.reports) {
        const gltf::Material& m = current();
        s.reports->setMaterialTexture(L"baseColorTexture",
                                      getImageName(document, m.pbrMetallicRoughness.baseColorTexture.index));
        s.reports->setMaterialTexture(L"metallicRoughnessTexture",
                                      getImageName(document, m.pbrMetallicRoughness.metallicRoughnessTexture.index));
        s.reports->setMaterialTexture(L"normalTexture", getImageName(document, m.normalTexture.index));
        s.reports->setMaterialTexture(L"emissiveTexture", getImageName(document, m.emissiveTexture.index));
        s.reports->setMaterialTexture(L"occlusionTexture", getImageName(document, m.occlusionTexture.index));
    }
    return index;
}

// Returns the document's texture for a list, creating it on first use. The length of the list
// selects the treatment: one entry is taken as it is, two are colour and opacity, and otherwise
// three are read as channels. A list of another length must not be passed. The order of entries is
// part of the cache key, so {A, B} and {B, A} are different textures.
std::int32_t GLTFEncoder::getTextureIndex(const TextureList& textures, Document& document) {
    EncoderState& s = *mState;
    const auto cached = s.textureCache.find(textures);
    if (cached != s.textureCache.end())
        return cached->second;
    TexturePtr texture;
    if (textures.size() == 1) {
        texture = textures[0];
    } else {
        common::TextureComposer composer;
        // The composed image is as wide as the widest input and as high as the highest; null
        // entries are skipped.
        for (const TexturePtr& t : textures)
            if (t) {
                composer.width = std::max(composer.width, t->getWidth());
                composer.height = std::max(composer.height, t->getHeight());
            }
        composer.name = s.baseName;
        if (textures.size() == 2)
            texture = composer.composeWithOpacity(textures[0], textures[1]);
        else
            texture = composer.composeChannels({textures[0], textures[1], textures[2]}, {0, 255, 255});
    }
    const std::int32_t index = addTextureImage(document, encodeTextureImage(texture));
    // Stored only after encoding and adding have succeeded, so a failure leaves no index in the
    // cache.
    s.textureCache.emplace(textures, index);
    return index;
}

// PNG is chosen for a ".png" URI and for every format other than GREY8 and RGB8; only those two
// can become JPEG. An RGB8 texture without a URI is therefore JPEG, while an RGBA8 one is PNG
// whatever its URI says. The number is the file format that encodeTextureImage casts to
// TextureFileFormat, so it must agree with the MIME type beside it.
std::pair<int, std::string> GLTFEncoder::getImageMimeType(const gnrx::Texture& texture) {
    const std::shared_ptr<gnrx::URI> uri = texture.getURI();
    const bool png = (uri && uri->getExtension() == L".png") ||
                     (texture.getFormat() != gnrx::Texture::GREY8 && texture.getFormat() != gnrx::Texture::RGB8);
    return png ? std::pair<int, std::string>{2, "image/png"} : std::pair<int, std::string>{1, "image/jpeg"};
}

// Encodes into memory first, so both output formats start from the same name, MIME type and bytes.
// A null or invalid texture, which a composer may also have returned, ends in an exception.
GLTFEncoder::TextureImage GLTFEncoder::encodeTextureImage(const std::shared_ptr<gnrx::Texture>& texture) {
    EncoderState& s = *mState;
    if (!texture || !texture->isValid())
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
    const auto [format, mimeType] = getImageMimeType(*texture);
    gnrx::GNRUtils::ObjectPtr<gnr::MemoryOutputCallbacks> memory(gnr::MemoryOutputCallbacks::create());
    TextureImage image;
    image.name = common::writeTexture(texture, memory.get(), s.namePreparator, s.textureFiles, L"", 0,
                                      static_cast<common::TextureFileFormat>(format));
    image.mimeType = mimeType;
    // Only the first block is read. Its bytes are copied because the memory callbacks are released
    // at the end of this method; without a block the image stays empty.
    if (memory->getNumBlocks() > 0) {
        std::size_t size = 0;
        const std::uint8_t* bytes = memory->getBlock(0, &size);
        image.bytes.assign(bytes, bytes + size);
    }
    return image;
}

// Adds a texture and its image as a pair and returns the texture's index. The source is taken from
// the image count before the image is appended, so it points to the new image.
std::int32_t GLTFEncoder::addTextureImage(Document& document, const TextureImage& textureImage) {
    EncoderState& s = *mState;
    const auto textureIndex = static_cast<std::int32_t>(document.textures.size());
    document.textures.emplace_back().source = static_cast<std::int32_t>(document.images.size());
    gltf::Image& image = document.images.emplace_back();
    image.name = util::toUTF8FromUTF16(textureImage.name);
    if (s.outputFormat == gltf::GLTF_JSON_WITH_EXTERNAL_DATA) {
        writeTextureFile(image, textureImage);
    } else if (s.outputFormat == gltf::GLTF_GLB_WITH_SINGLE_BUFFER) {
        if (document.buffers.empty())
            document.buffers.emplace_back();
        std::vector<std::uint8_t>& data = document.buffers[0].data;
        const std::size_t old = data.size();
        // Pads the buffer with zeros to a multiple of 4, so whatever is appended next starts
        // aligned. With 8 bytes present and an image of 5, the buffer grows to 16; the view gets
        // offset 8 and length 5, without the padding.
        data.resize((old + textureImage.bytes.size() + 3) & ~std::size_t{3}, 0);
        // An empty image adds no bytes, and memcpy is then skipped because the source pointer may
        // be null.
        if (!textureImage.bytes.empty())
            std::memcpy(data.data() + old, textureImage.bytes.data(), textureImage.bytes.size());
        document.buffers[0].byteLength = static_cast<std::int64_t>(data.size());
        gltf::BufferView& view = document.bufferViews.emplace_back();
        view.buffer = static_cast<std::int32_t>(document.buffers.size()) - 1;
        view.byteOffset = static_cast<std::int64_t>(old);
        view.byteLength = static_cast<std::int64_t>(textureImage.bytes.size());
        image.mimeType = textureImage.mimeType;
        image.bufferView = static_cast<std::int32_t>(document.bufferViews.size()) - 1;
    } else {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % "glTF encoder: invalid output format";
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    return textureIndex;
}

void GLTFEncoder::writeTextureFile(gltf::Image& image, const TextureImage& textureImage) {
    EncoderState& s = *mState;
    // Set before opening, so the image still refers to the existing file when writing is skipped
    // below.
    image.uri = util::toUTF8FromUTF16(textureImage.name);
    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle = s.callbacks->open(
        ID.c_str(), gnr::CT_TEXTURE, textureImage.name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
        s.skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
            ID % textureImage.name;
        return;
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to open texture file/block '%s'.") % ID %
            textureImage.name;
        throw gnrx::StatusException(status);
    }
    // The callbacks may write the file under another name (a repeated one gets a suffix).
    image.uri = util::toUTF8FromUTF16(gnrx::writtenBlockName(s.callbacks, handle, textureImage.name));
    // The handle is closed on a failed write too, before the exception leaves the method.
    if (s.callbacks->write(handle, textureImage.bytes.data(), textureImage.bytes.size()) != gnr::STATUS_OK) {
        s.callbacks->close(handle, nullptr, 0);
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % ID % textureImage.name;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    if (s.callbacks->close(handle, nullptr, 0) != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block '%s'.") % ID % textureImage.name;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
}

// Follows texture to image and checks both indices, so an unset or out-of-range reference yields
// an empty name instead of an invalid access.
std::wstring GLTFEncoder::getImageName(const Document& document, std::int32_t textureIndex) {
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= document.textures.size())
        return {};
    const std::int32_t source = document.textures[textureIndex].source;
    if (source < 0 || static_cast<std::size_t>(source) >= document.images.size())
        return {};
    return util::toUTF16FromUTF8(document.images[source].name);
}

// Writes a transform of {scale u, scale v, offset u, offset v, rotation in degrees} as
// KHR_texture_transform. A list without exactly five entries and the identity write nothing, so
// the extension is not declared needlessly.
void writeTextureTransform(const std::vector<double>& t, gltf::TextureInfo& reference, Document& document) {
    if (t.size() != 5 || (t[0] == 1.0 && t[1] == 1.0 && t[2] == 0.0 && t[3] == 0.0 && t[4] == 0.0))
        return;
    static const std::string EXTENSION = "KHR_texture_transform";
    // glTF requires each extension in use to be listed, and the list must not hold duplicates.
    if (std::find(document.extensionsUsed.begin(), document.extensionsUsed.end(), EXTENSION) ==
        document.extensionsUsed.end())
        document.extensionsUsed.push_back(EXTENSION);
    const double su = t[0], sv = t[1], tu = t[2], tv = t[3];
    const double theta = t[4] * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    nlohmann::json transform = nlohmann::json::object();
    // Moves the origin from the bottom left to glTF's top left, which is why scale and rotation
    // enter the offset. For {2, 2, 0.25, 0, 0} the cosine is 1 and the sine 0, giving offset
    // {0.25, 1 - 0 - 2} = {0.25, -1}. readTextureTransform does the reverse, so the two formulas
    // must change together.
    transform["offset"] = {0.5 * (1.0 - c + s) + tu - sv * s, 0.5 * (1.0 + c + s) - tv - sv * c};
    transform["rotation"] = theta;
    transform["scale"] = {su, sv};
    // Created only when there is no object yet, so extension data already on the reference is
    // kept.
    if (!reference.extensionsAndExtras.is_object())
        reference.extensionsAndExtras = nlohmann::json::object();
    reference.extensionsAndExtras["extensions"][EXTENSION] = std::move(transform);
}

void warnTransformMismatch(const std::vector<double>& first, const std::vector<double>& second,
                           const std::wstring& firstLabel, const std::wstring& secondLabel,
                           gnr::SimpleOutputCallbacks* callbacks) {
    // An empty first list matches anything. A first list longer than the second is a mismatch at
    // once, which also keeps second[i] within range.
    bool match = first.size() <= second.size();
    for (std::size_t i = 0; match && i < first.size(); ++i)
        match = first[i] == second[i];
    if (match || callbacks == nullptr)
        return;
    std::wstring text = L"The texture transformation for the %1% and %2% don't match. The transformation for the %1% "
                        L"has precedence and was exported for both.";
    // The first label is inserted before the second pattern is searched, so a first label
    // containing "%2%" would be changed as well.
    text = replaceAll(replaceAll(std::move(text), L"%1%", firstLabel), L"%2%", secondLabel);
    gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setString(L"Transformation mismatch warning", text.c_str());
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> stats(builder->createAttributeMap());
    callbacks->logStats(0, nullptr, 0, gnr::CT_GEOMETRY, stats.get());
}
