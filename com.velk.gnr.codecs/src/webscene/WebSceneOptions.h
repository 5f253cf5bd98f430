#pragma once

// The options of the two web scene encoders: their tables (WebSceneObjectOptions.def for .3wso,
// WebSceneOptions.def for .3ws) with the typed structs read from them, the enumerations behind
// the enumerated options, the key accessors, and the declarations of the initial-shape attributes
// both encoders read.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/StringEnum.h"

#include <span>
#include <string>
#include <vector>

namespace webscene {

inline const std::wstring OBJECT_ENCODER_ID = L"com.velk.gnr.codecs.WebSceneObjectEncoder";
inline const std::wstring DOCUMENT_ENCODER_ID = L"com.velk.gnr.codecs.WebSceneEncoder";

// Ids of the enumerations.
enum Interaction { PICKABLE = 0, LOCKED = 1 };
enum Metadata { METADATA_NONE = 0, METADATA_ATTRIBUTES = 1, METADATA_REPORTS = 2, METADATA_ALL = 3 };
enum TextureEncoding { TEXTURES_SKIP = 0, TEXTURES_TRY_TO_REUSE_SOURCE = 1, TEXTURES_REENCODE = 2 };
enum ElevationMode { CLAMP_TO_GROUND = 0, RELATIVE_TO_GROUND = 1, ALTITUDE = 2 };

// Texts both tables use.
inline constexpr const wchar_t* GEOMETRY_BASE64_LABEL = L"Geometry As Base64";
inline constexpr const wchar_t* GEOMETRY_BASE64_DESCRIPTION = L"Encode geometry data into Base64.";
inline constexpr const wchar_t* TEXTURE_ENCODING_LABEL = L"Textures";
inline constexpr const wchar_t* TEXTURE_ENCODING_DESCRIPTION =
    L"Specifies whether and how the textures should be encoded.";

// The enumerations, one process-wide instance each. The layer options' enumerations are copies
// of the object options' ones, equal item for item.
const gnrx::StringEnum& getLayerStateEnum();      // VISIBLE, HIDDEN, BACKDROP
const gnrx::StringEnum& getInteractionEnum();     // PICKABLE, LOCKED
const gnrx::StringEnum& getMetadataEnum();        // NONE, ATTRIBUTES, REPORTS, ALL
const gnrx::StringEnum& getTextureEncodingEnum(); // SKIP, TRY_TO_REUSE_SOURCE, REENCODE
const gnrx::StringEnum& getElevationModeEnum();   // clampToGround, relativeToGround, altitude; no labels
const gnrx::StringEnum& getLayerInteractionEnum();
const gnrx::StringEnum& getLayerMetadataEnum();
const gnrx::StringEnum& getLayerTextureEncodingEnum();

// get<Name>Key of every row of WebSceneKeys.def.
#define GNR_WEBSCENE_KEY(Name, key) const std::wstring& get##Name##Key();
#include "webscene/WebSceneKeys.def"
#undef GNR_WEBSCENE_KEY

// String defaults: "Perspective", and the empty text a new layer gets for layerUID, layerName and
// layerGroup.
const std::wstring& getInitialCameraNameDefault();
const std::wstring& getLayerUIDLayerDefault();
const std::wstring& getLayerNameLayerDefault();
const std::wstring& getLayerGroupLayerDefault();

// "/enc/" + encoder id + "/elevationMode" (a new text on every call).
std::wstring makeElevationModeAttributeKey(const std::wstring& encoderId);

// The options of the object encoder as its table declares them.
struct WebSceneObjectOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "webscene/WebSceneObjectOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (enumerants unknown to the enumeration fall
    // back, numbers out of range are clamped); a null map gives the defaults.
    static WebSceneObjectOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const WebSceneObjectOptions&) const = default;
};

// The options of the document encoder as its table declares them.
struct WebSceneOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#define GNR_LAYER_OPTION GNR_OPTION_FIELD
#include "webscene/WebSceneOptions.def"
#undef GNR_LAYER_OPTION
#undef GNR_OPTION

    static WebSceneOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const WebSceneOptions&) const = default;
};

// The defaults and annotations of each table, into the info being built.
void setWebSceneEncoderDefaults(gnr::AttributeMapBuilder& defaults);
void annotateWebSceneEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator);
void setWebSceneObjectEncoderDefaults(gnr::AttributeMapBuilder& defaults);
void annotateWebSceneObjectEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator);

// The description and mandatory flag of "/enc/layerUID".
void annotateLayerUIDAttribute(gnrx::EncodeOptionsAnnotator& annotator);

// The initial-shape attributes both encoders read, declared and annotated: "/enc/metaDataOrder"
// (empty string array), the mandatory "/enc/layerName" and "/enc/layerUID" (empty strings), and
// the mandatory elevation mode under the encoder id ("relativeToGround", with the enumerants).
void declareWebSceneInitialShapeAttributes(gnrx::EncoderInfoBuilder& info, const std::wstring& encoderId);

} // namespace webscene
