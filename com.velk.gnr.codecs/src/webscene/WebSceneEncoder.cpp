/*
 * Encodes initial shapes into one scene document, leaving the geometry to an inner object encoder
 * that this class creates and steers. Options are read once into a run context with a table of
 * layers; each shape is matched to a layer, then encoded under that layer's settings. The last
 * step takes the context away, builds the JSON text, packs it if asked and sends it through the
 * output callbacks. The calls must come as init, then validate and encode per shape, then finish.
 * The options validator makes layer names unique beforehand.
 */
#include "webscene/WebSceneEncoder.h"

#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/JsonWriter.h"
#include "common/OutputCallbacksCast.h"
#include "common/raster/TextureEncoderOptions.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnr/InitialShape.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/base/GzipCompress.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace {

using webscene::WebSceneOptions;

constexpr std::uint8_t GZIP_OS_UNKNOWN = 255;
// The id of "SKIP" in the existingFiles enumeration.
constexpr int EXISTING_FILES_SKIP = 1;

// The entry of a per-layer array at the index, or the default past its end.
template <class T, class D> T layerValue(const std::vector<T>& values, std::size_t index, const D& fallback) {
    return index < values.size() ? values[index] : static_cast<T>(fallback);
}

// The enumeration id of the entry, or the default for a missing or unknown one.
std::int32_t layerEnum(const std::vector<std::wstring>& values, std::size_t index, const gnrx::StringEnum& enumeration,
                       std::int32_t fallback) {
    if (index >= values.size())
        return fallback;
    // A negative id is taken as an unknown text and gives the default, so a misspelt entry does
    // not stop the run.
    const int id = enumeration.getIdByValue(values[index]);
    return id >= 0 ? id : fallback;
}

double clampedLayerFloat(const std::vector<double>& values, std::size_t index, double fallback, double low,
                         double high) {
    // Infinities and NaN give the default instead of a limit; std::clamp alone would pass NaN
    // through. With limits 0.1 and 1.0, an entry of 5.0 becomes 1.0 and 0.05 becomes 0.1.
    const double value = layerValue(values, index, fallback);
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

std::int32_t clampedLayerInt(const std::vector<int>& values, std::size_t index, std::int32_t fallback, std::int32_t low,
                             std::int32_t high) {
    return std::clamp(layerValue(values, index, fallback), low, high);
}

std::vector<WebSceneLayer> readLayers(const WebSceneOptions& o) {
    // The list of uids alone decides how many layers there are. Other arrays may be shorter or
    // longer: with 3 uids and 1 name, the last two layers have empty names, and surplus entries
    // are ignored.
    std::vector<WebSceneLayer> layers(o.layerUID.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        WebSceneLayer& layer = layers[i];
        layer.uid = o.layerUID[i];
        layer.enabled = i < o.layerEnabled.size() ? static_cast<bool>(o.layerEnabled[i]) : true;
        layer.name = layerValue(o.layerName, i, std::wstring());
        layer.group = layerValue(o.layerGroup, i, std::wstring());
        layer.state = layerEnum(o.layerState, i, webscene::getLayerStateEnum(), 0);
        layer.interaction = layerEnum(o.layerInteraction, i, webscene::getLayerInteractionEnum(), webscene::PICKABLE);
        layer.metadataMode = layerEnum(o.layerMetadata, i, webscene::getLayerMetadataEnum(), webscene::METADATA_ALL);
        layer.textureEncoding =
            layerEnum(o.layerTextureEncoding, i, webscene::getLayerTextureEncodingEnum(), webscene::TEXTURES_REENCODE);
        layer.textureQuality = clampedLayerFloat(o.layerTextureQuality, i, 1.0, 0.1, 1.0);
        layer.textureCompression = clampedLayerInt(o.layerTextureCompression, i, 9, 1, 9);
        layer.textureScaling = clampedLayerFloat(o.layerTextureScaling, i, 1.0, 0.1, 1.0);
        layer.textureMaxDimension = clampedLayerInt(o.layerTextureMaxDimension, i, 2048, 0, 16384);
    }
    return layers;
}

// Turns a missing extension manager into a status exception, so callers can use the reference
// without a check.
gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *m;
}

// The inner encoder's options before validation, derived from this encoder's.
common::OptionsBuilderPtr objectEncoderOptionsOf(const WebSceneOptions& o) {
    common::OptionsBuilderPtr b = common::newOptionsBuilder();
    b->setBool(common::getErrorFallbackKey().c_str(), o.errorFallback);
    // Interaction, metadata and the texture settings are only starting values here. encode
    // replaces them with the layer's own before it hands a shape on.
    b->setString(webscene::getObjectInteractionKey().c_str(),
                 webscene::getInteractionEnum().getValueById(webscene::PICKABLE).c_str());
    b->setString(webscene::getObjectMetadataKey().c_str(),
                 webscene::getMetadataEnum().getValueById(webscene::METADATA_ALL).c_str());
    b->setBool(webscene::getGeometryBase64Key().c_str(), o.geometryBase64);
    b->setFloat(common::getVertexPrecisionKey().c_str(), o.vertexPrecision);
    b->setFloat(common::getNormalPrecisionKey().c_str(), o.normalPrecision);
    b->setFloat(common::getTexcoordPrecisionKey().c_str(), o.texcoordPrecision);
    b->setBool(common::getIncludeMaterialsKey().c_str(), o.includeMaterials);
    b->setString(webscene::getTextureEnableKey().c_str(),
                 webscene::getTextureEncodingEnum().getValueById(webscene::TEXTURES_REENCODE).c_str());
    b->setInt(TextureEncoderOptions::getTextureMaxDimensionKey().c_str(), 2048);
    b->setFloat(TextureEncoderOptions::getTextureScalingFactorKey().c_str(), 1.0);
    b->setFloat(TextureEncoderOptions::getTextureQualityKey().c_str(), 1.0);
    b->setInt(TextureEncoderOptions::getTextureCompressionKey().c_str(), 6);
    b->setString(webscene::getObjectPrefixKey().c_str(), L"");
    b->setString(common::getShapeNameDelimiterKey().c_str(), o.shapeNameDelimiter.c_str());
    return b;
}

std::string utf8(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}

// The two statistics maps of a written document.
void logStatistics(gnr::SimpleOutputCallbacks& out, std::uint64_t handle, const WebSceneDocumentStatistics& s) {
    std::int32_t totalPolygons = 0;
    std::vector<std::wstring> names;
    std::vector<std::int32_t> occurrences;
    std::vector<std::int32_t> polygons;
    std::vector<std::wstring> materials;
    // One entry is added to each of the four lists per mesh, so equal indices describe the same
    // mesh.
    for (const auto& [mesh, usage] : s.usage) {
        totalPolygons += usage.faceCount;
        names.emplace_back(usage.meshName != nullptr ? usage.meshName : L"");
        occurrences.push_back(usage.objectUses);
        polygons.push_back(usage.faceCount);
        // Two uses of "brick" and one of "glass" give "brick(2),glass(1),", with the comma after
        // the last entry as well.
        std::wstring uses;
        for (const auto& [material, count] : usage.materialUses)
            uses += material + L"(" + std::to_wstring(count) + L"),";
        materials.push_back(std::move(uses));
    }
    // The result borrows the characters, so the list of strings must outlive it and stay
    // unchanged.
    const auto pointers = [](const std::vector<std::wstring>& texts) {
        std::vector<const wchar_t*> result;
        result.reserve(texts.size());
        for (const std::wstring& text : texts)
            result.push_back(text.c_str());
        return result;
    };

    {
        const common::OptionsBuilderPtr b = common::newOptionsBuilder();
        b->setInt(L"Total Polygons", totalPolygons);
        b->setInt(L"Total Meshes", static_cast<std::int32_t>(s.usage.size()));
        const auto namePointers = pointers(names);
        b->setStringArray(L"Name", namePointers.data(), namePointers.size());
        b->setIntArray(L"Instance Occurrences", occurrences.data(), occurrences.size());
        b->setIntArray(L"Polygons", polygons.data(), polygons.size());
        const auto materialPointers = pointers(materials);
        b->setStringArray(L"Material", materialPointers.data(), materialPointers.size());
        // The attribute map belongs to this scope and is destroyed after logStats returns, so the
        // callback gets it only for the call.
        const std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> map(b->createAttributeMap());
        out.logStats(handle, s.objectShapes.data(), s.objectShapes.size(), gnr::CT_GEOMETRY, map.get());
    }
    {
        const common::OptionsBuilderPtr b = common::newOptionsBuilder();
        b->setInt(L"Total Materials", static_cast<std::int32_t>(s.materialNames.size()));
        const auto namePointers = pointers(s.materialNames);
        // Names and textures are parallel arrays with one entry per written material.
        b->setStringArray(L"Name", namePointers.data(), namePointers.size());
        const auto texturePointers = pointers(s.textureNames);
        b->setStringArray(L"Texture_0", texturePointers.data(), texturePointers.size());
        const std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> map(b->createAttributeMap());
        // Material figures are not tied to shapes, so no shape indices are passed.
        out.logStats(handle, nullptr, 0, gnr::CT_MATERIAL, map.get());
    }
}

} // namespace

WebSceneEncoder::WebSceneEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<WebSceneEncoder>(id, options, callbacks) {}

WebSceneEncoder::~WebSceneEncoder() = default;

// Prepares the run: reads the options into a new context, then creates and starts the inner
// encoder. The context is stored last, so an exception on the way does not leave a half-built one
// behind.
void WebSceneEncoder::init(gnrx::GenerateContext& generateContext) {
    const WebSceneOptions o = WebSceneOptions::read(getOptions());
    auto c = std::make_unique<WebSceneEncoderContext>();
    // Every shape starts at layer 0 until validate finds its real layer.
    c->shapeLayer.assign(generateContext.getInitialShapeCount(), 0);
    c->applicationString = o.applicationString;
    c->baseName = o.baseName;
    c->wkid = o.wkid;
    c->geometryBase64 = o.geometryBase64;
    c->vertexPrecision = o.vertexPrecision;
    c->normalPrecision = o.normalPrecision;
    c->texcoordPrecision = o.texcoordPrecision;
    c->includeMaterials = o.includeMaterials;
    c->compression = o.compression;
    c->shapeNameDelimiter = o.shapeNameDelimiter;
    // Mode 1 makes finish treat an existing file as a reason to skip; in mode 0 the same status is
    // an error.
    c->openMode = o.existingFiles == EXISTING_FILES_SKIP ? 1 : 0;
    c->initialCameraName = o.initialCameraName;
    c->writeLog = o.writeLog;
    c->layers = readLayers(o);

    const common::OptionsBuilderPtr given = objectEncoderOptionsOf(o);
    const std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> givenMap(
        given->createAttributeMap());
    const std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer> info(
        manager().createEncoderInfo(webscene::OBJECT_ENCODER_ID));
    if (!info)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND, "Encoder not found.");
    // The call returns a new map through a raw pointer, and objectEncoderOptions takes ownership
    // of it right after. Being a member, that map lives on beside the encoder created from it.
    const gnr::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(givenMap.get(), &validated, nullptr);
    objectEncoderOptions.reset(validated);
    // The cast gives null both when no encoder came back and when it has another type, so the one
    // check below covers both.
    objectEncoder = std::dynamic_pointer_cast<WebSceneObjectEncoder>(
        manager().createEncoder(webscene::OBJECT_ENCODER_ID, objectEncoderOptions.get(), getCallbacks()));
    if (!objectEncoder)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND, "Encoder not found.");
    objectEncoder->init(generateContext);
    context = std::move(c);
}

// Decides whether a shape is encoded and, although const, records its layer in the context. encode
// relies on that record. A call before init or an index out of range is answered with false, not
// with an exception.
bool WebSceneEncoder::validate(gnrx::GenerateContext& generateContext, std::size_t index) const {
    if (!context || index >= context->shapeLayer.size())
        return false;
    if (!EncoderBase<WebSceneEncoder>::validate(generateContext, index))
        return false;
    const gnr::AttributeMap* attributes = generateContext.getInitialShape(index)->getAttributeMap();
    // Starts as an error, so the result counts only if the attribute lookup reports success.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const wchar_t* uid = attributes->getString(common::getLayerUIDAttributeKey().c_str(), &status);
    if (status != gnr::STATUS_OK || uid == nullptr)
        return false;
    const std::vector<WebSceneLayer>& layers = context->layers;
    // The first layer with the uid wins if it occurs more than once.
    const auto found = std::find_if(layers.begin(), layers.end(), [&](const WebSceneLayer& l) { return l.uid == uid; });
    if (found == layers.end()) {
        gnrx::LogFormatter(gnr::LOG_DEBUG, "layer of initial shape %d is unknown") % index;
        return false;
    }
    // A disabled layer is recorded too and the shape still passes; encode then leaves it out.
    context->shapeLayer[index] = static_cast<std::int32_t>(found - layers.begin());
    WebSceneLayer& layer = context->layers[found - layers.begin()];
    // The count rises only in encode. Until then each validated shape of the layer overwrites the
    // translation, and from the first encoded object on it is fixed.
    if (layer.enabled && layer.objectCount == 0) {
        gnr::Callbacks* callbacks = getCallbacks();
        for (int axis = 0; axis < 3; ++axis)
            layer.translation[axis] = callbacks->srlGetCoord(
                index, static_cast<gnr::Callbacks::CoordSelector>(5 + axis), 0.0, 0.0, 0.0, nullptr);
    }
    return true;
}

// Hands the shape to the inner encoder under its layer's settings. Unlike validate, it throws when
// called before init or with an index out of range.
void WebSceneEncoder::encode(gnrx::GenerateContext& generateContext, std::size_t index) {
    if (!context || !objectEncoder || index >= context->shapeLayer.size())
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "WebSceneEncoder::encode before init");
    WebSceneLayer& layer = context->layers.at(static_cast<std::size_t>(context->shapeLayer[index]));
    if (!layer.enabled)
        return;
    // Raised before the inner call, so the layer's translation is frozen even if that call throws.
    ++layer.objectCount;
    // The inner encoder keeps these values between calls, and neighbouring shapes may belong to
    // different layers, so they are set for each shape.
    objectEncoder->objectInteraction = layer.interaction;
    objectEncoder->objectMetadata = layer.metadataMode;
    objectEncoder->setTextureOptions(layer.textureEncoding, layer.textureMaxDimension, layer.textureScaling,
                                     layer.textureQuality, layer.textureCompression);
    objectEncoder->encode(generateContext, index);
}

// Builds the document and sends it out as open, write, optional statistics and close. The context
// is moved out first, so a second finish throws until init has run again.
void WebSceneEncoder::finish(gnrx::GenerateContext&) {
    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());
    if (!context || !objectEncoder)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "WebSceneEncoder::finish before init");
    // Released on every way out of finish.
    const std::unique_ptr<WebSceneEncoderContext> run = std::move(context);
    // A run without objects ends here, before any output is opened.
    if (objectEncoder->objects.empty())
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_GEOMETRY);

    std::vector<bool> shapesWithObjects;
    WebSceneDocumentStatistics statistics;
    JsonWriter writer;
    // A null pointer switches off the gathering of statistics when no log is wanted.
    writeDocument(writer, *run, out, shapesWithObjects, run->writeLog ? &statistics : nullptr);
    // Points into the writer's buffer, so the writer must stay alive and unchanged until the bytes
    // are written.
    const auto* text = reinterpret_cast<const std::uint8_t*>(writer.getString());
    const std::size_t textSize = writer.getSize();

    std::vector<std::uint8_t> packed;
    if (run->compression) {
        // One gzip member holds at most 4 GiB - 1 bytes of input in one call.
        if (textSize > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("WebScene document too large to compress: " + std::to_string(textSize) + " bytes.");
        // The check above ensures that the size fits into 32 bits.
        util::gzipCompress(text, static_cast<std::uint32_t>(textSize), packed, GZIP_OS_UNKNOWN);
    }
    // Either the packed buffer or the plain text is sent; both live to the end of the function.
    const std::uint8_t* bytes = run->compression ? packed.data() : text;
    const std::size_t size = run->compression ? packed.size() : textSize;

    const std::wstring fileName = run->baseName + webscene::DOCUMENT_EXTENSION;
    const std::string fileNameUTF8 = utf8(fileName);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t handle =
        out->open(getID().c_str(), gnr::CT_GEOMETRY, fileName.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
                  static_cast<gnr::SimpleOutputCallbacks::OpenMode>(run->openMode), &status);
    // In skip mode an existing file is an expected outcome: it is logged and finish returns
    // normally. There is nothing to close, since the open did not succeed.
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS && run->openMode == 1) {
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "Indexed Scene Cache Encoder: must not override, skipping write operation of '%s'.") %
            fileNameUTF8;
        return;
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Indexed Scene Cache Encoder: open callback failed for %s") % fileNameUTF8;
        throw gnrx::StatusException(status);
    }
    status = out->write(handle, bytes, size);
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Indexed Scene Cache Encoder: write callback failed for %s") % fileNameUTF8;
        // The entity was opened, so it is closed before the exception, with no shape indices. The
        // status of this close is ignored so that the write error is the one reported.
        out->close(handle, nullptr, 0);
        throw gnrx::StatusException(status);
    }
    // Must stay between write and close, because the statistics are logged under the open handle.
    if (run->writeLog)
        logStatistics(*out, handle, statistics);

    // The marks become a list of indices: true, false, true gives 0 and 2.
    std::vector<std::uint64_t> indices;
    for (std::size_t i = 0; i < shapesWithObjects.size(); ++i)
        if (shapesWithObjects[i])
            indices.push_back(i);
    status = out->close(handle, indices.data(), indices.size());
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Indexed Scene Cache Encoder: close callback failed for %s") % fileNameUTF8;
        throw gnrx::StatusException(status);
    }
}

// Writes the normalised options back and renames layers whose qualified names collide. Those names
// serve as keys in the document's layers section, where two equal ones could not be told apart.
void WebSceneEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                               gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                               std::shared_ptr<gnrx::OptionStates>&) {
    const WebSceneOptions o = WebSceneOptions::read(options.get());
    builder->setString(common::getExistingFilesKey().c_str(),
                       common::getExistingFilesEnum().getValueById(o.existingFiles).c_str());
    builder->setFloat(common::getVertexPrecisionKey().c_str(), o.vertexPrecision);
    builder->setFloat(common::getNormalPrecisionKey().c_str(), o.normalPrecision);
    builder->setFloat(common::getTexcoordPrecisionKey().c_str(), o.texcoordPrecision);

    std::vector<std::wstring> names = o.layerName;
    std::vector<std::wstring> groups = o.layerGroup;
    // Groups take part only when there is one per name. Otherwise the names are compared on their
    // own and the groups are passed on unchanged.
    const bool grouped = groups.size() == names.size();
    // Each name handed out, with the next counter to try for it.
    std::unordered_map<std::wstring, int> used;
    // For ungrouped names "a", "a", "a1" the second becomes "a1", and the third, now taken,
    // becomes "a11". A further "a" would start at counter 2 and become "a2".
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::wstring name = grouped ? qualifiedLayerName(groups[i], names[i]) : names[i];
        // Empty names are replaced before the comparison, so two of them become "unnamed" and
        // "unnamed1".
        if (name.empty())
            name = L"unnamed";
        if (const auto it = used.find(name); it != used.end()) {
            int counter = it->second;
            std::wstring candidate = name + std::to_wstring(counter);
            // A numbered name may itself have been given to another layer, so the counter rises
            // until a free one is found.
            while (used.count(candidate) != 0)
                candidate = name + std::to_wstring(++counter);
            used[name] = counter + 1;
            name = std::move(candidate);
        }
        used.emplace(name, 1);
        // The split is at the first dot: group "a.b" with name "c" comes back as group "a" and
        // name "b.c". Joined again, both forms read "a.b.c", so the qualified name is kept.
        if (const std::size_t dot = name.find(L'.'); dot != std::wstring::npos) {
            names[i] = name.substr(dot + 1);
            if (grouped)
                groups[i] = name.substr(0, dot);
        } else {
            // With groups, a name without a dot can only come from an empty group, so the group
            // entry needs no change.
            names[i] = name;
        }
    }
    const auto writeArray = [&](const std::wstring& key, const std::vector<std::wstring>& values) {
        // The pointers borrow from values and are needed only for the setStringArray call.
        std::vector<const wchar_t*> pointers;
        pointers.reserve(values.size());
        for (const std::wstring& value : values)
            pointers.push_back(value.c_str());
        builder->setStringArray(key.c_str(), pointers.data(), pointers.size());
    };
    writeArray(webscene::getLayerNameKey(), names);
    writeArray(webscene::getLayerGroupKey(), groups);
}

// Joins group and name with a dot, as in "roof.main"; an empty group adds no dot. The validator
// and the document writer both use it, so uniqueness is checked on the same text that is written.
std::wstring qualifiedLayerName(const std::wstring& group, const std::wstring& name) {
    return group.empty() ? name : group + L"." + name;
}

const std::wstring& getWebSceneElevationModeAttributeKey() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::wstring key = webscene::makeElevationModeAttributeKey(webscene::DOCUMENT_ENCODER_ID);
    return key;
}
