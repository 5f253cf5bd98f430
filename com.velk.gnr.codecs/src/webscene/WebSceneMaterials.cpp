// The material and texture writers of the web scene encoders.

#include "webscene/WebSceneObjectEncoder.h"
#include "webscene/WebSceneOutput.h"

#include "common/EncoderOptions.h"
#include "common/JsonWriter.h"
#include "common/MaterialTextureHelpers.h"
#include "common/raster/TextureEncoderOptions.h"
#include "textures/DxtEncoder.h"
#include "textures/TextureEncoderIds.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/Content.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Material.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <stdexcept>

namespace {

// Objects of the gnr API are freed through ObjectDestroyer instead of delete. Holding them in this
// type also frees them when one of the throws below leaves the function early.
template <class T> using Owned = std::unique_ptr<T, gnrx::GNRUtils::ObjectDestroyer>;

// Callers get a reference and need no null check, because a missing manager instance ends in
// STATUS_NOT_INITIALIZED here.
gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *m;
}

// Only the front entry of the diffuse list counts: if it is null or invalid the result is null,
// even when later entries are valid. The result points at the list element and is no copy, so it
// must not outlive the material.
const std::shared_ptr<gnrx::Texture>* firstValidDiffuseTexture(const gnrx::Material& material) {
    const std::vector<std::shared_ptr<gnrx::Texture>>& maps = material.diffuseMap();
    if (maps.empty() || !maps.front() || !maps.front()->isValid())
        return nullptr;
    return &maps.front();
}

// Only A to Z change, whatever the locale, so ".JPG" becomes ".jpg" while a letter such as Ä stays
// as it is.
std::wstring asciiLower(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// Passes the source bytes through unchanged as one texture entity. When the URI resolves to no
// bytes, the entity is still opened and closed but nothing is written to it; writeTexture then
// finds no data in its memory block and throws.
void copySource(const gnrx::Texture& texture, gnr::SimpleOutputCallbacks* callbacks,
                const gnr::AttributeMap* textureOptions) {
    const std::shared_ptr<const std::vector<std::uint8_t>> bytes =
        gnrx::DataBackend::resolveBinaryData(nullptr, texture.getURI()->getText(), nullptr, nullptr);
    std::wstring name;
    const wchar_t* nameKey = TextureEncoderOptions::getTextureNameKey().c_str();
    // The type is checked first, so a missing or non-string name option leaves the entity name
    // empty.
    if (textureOptions != nullptr && textureOptions->getType(nameKey) == gnr::Attributable::PT_STRING) {
        const wchar_t* text = textureOptions->getString(nameKey);
        name = text != nullptr ? text : L"";
    }
    webscene::EntityOutput entity(*callbacks, webscene::OBJECT_ENCODER_ID, gnr::CT_TEXTURE, name.c_str());
    if (bytes && !bytes->empty())
        entity.write(bytes->data(), bytes->size());
    // No initial shape indices are reported for the texture.
    entity.close({});
}

// Layers the options in three steps: the caller's map as the base, the settings written over it,
// then the target encoder's own validation. The encoder is created only from the validated map.
void reencode(const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& encoderId,
              gnr::SimpleOutputCallbacks* callbacks, const TextureWriteSettings& settings,
              const gnr::AttributeMap* textureOptions) {
    gnr::Status status = gnr::STATUS_OK;
    Owned<gnr::AttributeMapBuilder> builder(
        textureOptions != nullptr ? gnr::AttributeMapBuilder::createFromAttributeMap(textureOptions, &status)
                                  : gnr::AttributeMapBuilder::create());
    if (!builder)
        throw gnrx::StatusException(status);
    // writeTexture builds its data URI from the bytes in the memory block, so the encoder has to
    // deliver raw image bytes and not base64 text. Being set after the caller's options were
    // copied, these values replace any the caller gave under the same keys.
    builder->setBool(TextureEncoderOptions::getTextureBase64Key().c_str(), false);
    builder->setBool(TextureEncoderOptions::getTextureFlipHKey().c_str(), true);
    builder->setInt(TextureEncoderOptions::getTextureMaxDimensionKey().c_str(),
                    static_cast<std::int32_t>(settings.textureMaxDimension));
    builder->setFloat(TextureEncoderOptions::getTextureScalingFactorKey().c_str(), settings.textureScalingFactor);
    // JPEG takes a quality as float; the other encoders take a compression level, which is cut to
    // an integer.
    if (encoderId == textures::JPG_ENCODER_ID)
        builder->setFloat(TextureEncoderOptions::getTextureQualityKey().c_str(), settings.textureQuality);
    else
        builder->setInt(TextureEncoderOptions::getTextureCompressionKey().c_str(),
                        static_cast<std::int32_t>(settings.textureCompression));
    const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
    const Owned<const gnr::EncoderInfo> info(manager().createEncoderInfo(encoderId));
    if (!info)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    const gnr::AttributeMap* validated = nullptr;
    status = info->createValidatedOptionsAndStates(given.get(), &validated, nullptr);
    // Ownership is taken before the status is looked at, so that a map returned along with an
    // error is released too.
    const Owned<const gnr::AttributeMap> options(validated);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    // The encoder gets a plain pointer to the options. They are declared before it and therefore
    // destroyed after it.
    const std::shared_ptr<gnrx::Encoder> encoder = manager().createEncoder(encoderId, options.get(), callbacks);
    encoder->encode(std::vector<std::shared_ptr<gnrx::Content>>{texture});
}

} // namespace

// Writes one material as a "standard" object. The texture names must already be in the map when
// this runs, since a texture that is not found there simply yields no "map" member; finish adds a
// material's textures just before the call.
void WebSceneObjectEncoder::writeMaterial(JsonWriter& writer, const std::shared_ptr<gnrx::Material>& material,
                                          const TextureNameMap& textures) const {
    writer.StartObject();
    writer.String("type").String("standard");
    writer.String("params").StartObject();
    writer.String("opacity").Double(material->opacity(), &JsonWriter::ROUNDING_0_0001);
    writer.String("reflectivity").Double(material->reflectivity(), &JsonWriter::ROUNDING_0_0001);
    writer.writeDoubleArray("ambient", material->ambientColor());
    writer.writeDoubleArray("color", material->diffuseColor());
    writer.writeDoubleArray("specular", material->specularColor());
    writer.String("shininess").Double(material->shininess(), &JsonWriter::ROUNDING_0_0001);

    const std::shared_ptr<gnrx::Texture>* diffuse = firstValidDiffuseTexture(*material);
    // Null means that the member is left out. A diffuse texture with alpha presets "none", and the
    // blind data read below may replace that: with alpha and a stored CULL_FACE_BACK the result is
    // "back".
    const char* cullFace = nullptr;
    if (diffuse != nullptr && gnrx::Texture::hasAlpha((*diffuse)->getFormat()))
        cullFace = "none";
    bool polygonOffset = false;
    // These keys are put on the material by MaterialTransfomer::transform. A cull face value other
    // than the two known ones leaves the preset alone.
    for (const std::wstring& key : material->getBlindDataKeys()) {
        if (key == webscene::getCullFaceOverrideKey()) {
            const std::intptr_t value = webscene::valueOfBlindData(material->getBlindData(key));
            if (value == webscene::CULL_FACE_NONE)
                cullFace = "none";
            else if (value == webscene::CULL_FACE_BACK)
                cullFace = "back";
        } else if (key == common::getPolygonOffsetAttributeKey()) {
            polygonOffset = webscene::valueOfBlindData(material->getBlindData(key)) != 0;
        }
    }
    if (cullFace != nullptr)
        writer.String("cullFace").String(cullFace);

    // Three things drop the reference to the texture: skipped textures, no valid first diffuse
    // texture, or no name registered for it.
    if (textureEncoding != webscene::TEXTURES_SKIP && diffuse != nullptr) {
        const auto found = textures.find(*diffuse);
        if (found != textures.end() && !found->second.empty()) {
            const std::string name = util::toUTF8FromUTF16(found->second);
            writer.String("map").String(name.data(), static_cast<std::uint32_t>(name.size()));
        }
    }
    if (polygonOffset)
        writer.String("polygonOffset").Bool(true);
    writer.EndObject();
    writer.EndObject();
}

// Encodes the texture into memory and embeds the result as a data URI, so the entry needs no
// separate image file. Throws when the chosen encoder is neither JPEG nor PNG, or when no data
// came out.
void WebSceneObjectEncoder::writeTexture(JsonWriter& writer, const TextureNameMap::value_type& entry) const {
    const std::shared_ptr<gnrx::Texture>& texture = entry.first;
    TextureWriteSettings settings;
    settings.textureEncoding = textureEncoding;
    settings.textureMaxDimension = static_cast<std::uint32_t>(textureMaxDimension);
    settings.textureScalingFactor = textureScalingFactor;
    settings.textureQuality = textureQuality;
    settings.textureCompression = static_cast<double>(textureCompression);
    // Zero leaves the choice to chooseTextureEncoderId inside writeTextureData. The same function
    // picks the MIME type below, which is why type and bytes agree; forcing a format here would
    // break that.
    settings.forcedFormat = 0;

    const Owned<gnr::MemoryOutputCallbacks> memory(
        gnr::MemoryOutputCallbacks::create(gnr::SimpleOutputCallbacks::SE_NATIVE, nullptr, nullptr));
    {
        // The temporary builder lives until the end of this statement, long enough to create the
        // map. With no name option in the map, copySource uses an empty entity name.
        const Owned<const gnr::AttributeMap> noOptions(
            Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
        webscene::writeTextureData(texture, memory.get(), settings, noOptions.get());
    }

    // A ".dds" texture selects the DXT encoder, for which there is no MIME type here, so it ends
    // in the exception.
    const std::wstring& encoderId = webscene::chooseTextureEncoderId(texture);
    const char* mimeType = nullptr;
    if (encoderId == textures::JPG_ENCODER_ID)
        mimeType = "image/jpeg";
    else if (encoderId == textures::PNG_ENCODER_ID)
        mimeType = "image/png";
    else
        throw std::invalid_argument("unsupported texture encoder");

    std::size_t size = 0;
    // Only block 0 is read. No block and an empty block are treated alike, as a failed encoding.
    const std::uint8_t* bytes = memory->getNumBlocks() > 0 ? memory->getBlock(0, &size) : nullptr;
    if (bytes == nullptr || size == 0)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED,
                                    "the texture encoder wrote no data for '" + texture->getURI()->getTextUTF8() + "'");
    const std::string uri = gnrx::URIUtils::createDataURI(mimeType, true, bytes, size)->getTextUTF8();

    writer.StartObject();
    writer.String("type").String("standard");
    writer.String("params").StartObject();
    writer.String("wrap").StartArray().String("repeat").String("repeat").EndArray();
    writer.String("uri").String(uri.data(), static_cast<std::uint32_t>(uri.size()));
    writer.EndObject();
    writer.EndObject();
}

namespace webscene {

// The file extension decides first and the pixel format only when the extension is unknown.
// "Wall.JPG" gives JPEG whatever its format; a ".tif" gives PNG if it is RGBA8 and JPEG otherwise.
// The extension is compared with its leading dot.
const std::wstring& chooseTextureEncoderId(const std::shared_ptr<gnrx::Texture>& texture) {
    const std::wstring extension = asciiLower(texture->getURI()->getExtension());
    if (extension == L".png")
        return textures::PNG_ENCODER_ID;
    if (extension == L".jpg" || extension == L".jpeg" || extension == L".jpe")
        return textures::JPG_ENCODER_ID;
    if (extension == L".dds")
        return textures::DXT_ENCODER_ID;
    return texture->getFormat() == gnrx::Texture::RGBA8 ? textures::PNG_ENCODER_ID : textures::JPG_ENCODER_ID;
}

// Chooses between copying the source file and encoding it anew. A non-zero forcedFormat overrides
// the choice by extension.
void writeTextureData(const std::shared_ptr<gnrx::Texture>& texture, gnr::SimpleOutputCallbacks* callbacks,
                      const TextureWriteSettings& settings, const gnr::AttributeMap* textureOptions) {
    const std::wstring& encoderId = settings.forcedFormat != 0 ? common::getTextureEncoderID(settings.forcedFormat)
                                                               : chooseTextureEncoderId(texture);
    const std::uint32_t limit = settings.textureMaxDimension;
    // A limit of 0 means no limit, and a side equal to the limit still fits: with 1024, a 2048 x
    // 512 texture is resized and a 1024 x 1024 one is not.
    const bool resize = limit != 0 && (texture->getWidth() > limit || texture->getHeight() > limit);
    const std::wstring& scheme = texture->getURI()->getScheme();
    // A copy needs a source that is already in the wanted form: reuse asked for, no resize, a JPEG
    // or PNG target, and a URI whose scheme is neither builtin nor memory, because copySource
    // fetches the bytes by URI.
    const bool copy = settings.textureEncoding == TEXTURES_TRY_TO_REUSE_SOURCE && !resize &&
                      (encoderId == textures::JPG_ENCODER_ID || encoderId == textures::PNG_ENCODER_ID) &&
                      scheme != gnrx::URI::SCHEME_BUILTIN && scheme != gnrx::URI::SCHEME_MEMORY;
    if (copy)
        copySource(*texture, callbacks, textureOptions);
    else
        reencode(texture, encoderId, callbacks, settings, textureOptions);
}

} // namespace webscene
