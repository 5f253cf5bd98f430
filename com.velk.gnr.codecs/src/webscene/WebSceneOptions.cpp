/*
 * Turns the option lists of the two web scene encoders into tables, typed option structs,
 * enumerations and key accessors. The .def files are expanded here under different macros, so one
 * list yields both the rows and the reads, in the same order. Defaults and annotations are then
 * taken from those rows. Shared texts, enumerations and the document table are function-local
 * statics, built on the first call and returned by reference or as a span, so callers may keep
 * them.
 */
#include "webscene/WebSceneOptions.h"

#include "common/EncoderInfos.h"
#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/raster/TextureEncoderOptions.h"

#include <vector>

namespace webscene {

namespace {

// The three item arrays here each feed two enumerations, the object encoder's and the layer
// options', so an edit to an item changes both.
const gnrx::StringEnum::PodItem INTERACTION_ITEMS[] = {
    {PICKABLE, L"PICKABLE", L"Pickable"},
    {LOCKED, L"LOCKED", L"Locked"},
};
const gnrx::StringEnum::PodItem METADATA_ITEMS[] = {
    {METADATA_NONE, L"NONE", L"None"},
    {METADATA_ATTRIBUTES, L"ATTRIBUTES", L"Attributes"},
    {METADATA_REPORTS, L"REPORTS", L"Reports"},
    {METADATA_ALL, L"ALL", L"All"},
};
const gnrx::StringEnum::PodItem TEXTURE_ENCODING_ITEMS[] = {
    {TEXTURES_SKIP, L"SKIP", L"No textures"},
    {TEXTURES_TRY_TO_REUSE_SOURCE, L"TRY_TO_REUSE_SOURCE",
     L"Try to keep source texture data; reencode only if necessary"},
    {TEXTURES_REENCODE, L"REENCODE", L"Reencode textures"},
};

} // namespace

// The ids are plain literals, as the header has no enum for layer states; code that compares a
// state has to use 0, 1 and 2 in this order.
const gnrx::StringEnum& getLayerStateEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"VISIBLE", L"Visible"},
        {1, L"HIDDEN", L"Hidden"},
        {2, L"BACKDROP", L"Backdrop"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getInteractionEnum() {
    static const gnrx::StringEnum value(INTERACTION_ITEMS);
    return value;
}

const gnrx::StringEnum& getMetadataEnum() {
    static const gnrx::StringEnum value(METADATA_ITEMS);
    return value;
}

const gnrx::StringEnum& getTextureEncodingEnum() {
    static const gnrx::StringEnum value(TEXTURE_ENCODING_ITEMS);
    return value;
}

// The second text is the attribute value itself, so its spelling and case matter:
// RELATIVE_TO_GROUND (1) gives "relativeToGround", the default declared further down.
const gnrx::StringEnum& getElevationModeEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {CLAMP_TO_GROUND, L"clampToGround", L""},
        {RELATIVE_TO_GROUND, L"relativeToGround", L""},
        {ALTITUDE, L"altitude", L""},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

// A separate instance over the same items: equal in content to getInteractionEnum(), but at a
// different address.
const gnrx::StringEnum& getLayerInteractionEnum() {
    static const gnrx::StringEnum value(INTERACTION_ITEMS);
    return value;
}

const gnrx::StringEnum& getLayerMetadataEnum() {
    static const gnrx::StringEnum value(METADATA_ITEMS);
    return value;
}

const gnrx::StringEnum& getLayerTextureEncodingEnum() {
    static const gnrx::StringEnum value(TEXTURE_ENCODING_ITEMS);
    return value;
}

// A row with the name Foo becomes getFooKey(), with its own static text. The header expands the
// same list into declarations, so a new key needs a row in the .def file and no edit here.
#define GNR_WEBSCENE_KEY(Name, key)                                                                                    \
    const std::wstring& get##Name##Key() {                                                                             \
        static const std::wstring text = GNR_OPTION_KEY_TEXT(key);                                                     \
        return text;                                                                                                   \
    }
#include "webscene/WebSceneKeys.def"
#undef GNR_WEBSCENE_KEY

const std::wstring& getInitialCameraNameDefault() {
    static const std::wstring text = L"Perspective";
    return text;
}

const std::wstring& getLayerUIDLayerDefault() {
    static const std::wstring text;
    return text;
}

const std::wstring& getLayerNameLayerDefault() {
    static const std::wstring text;
    return text;
}

const std::wstring& getLayerGroupLayerDefault() {
    static const std::wstring text;
    return text;
}

// Returned by value because the text depends on the argument; a static would keep the id of the
// first caller. The document encoder's id gives
// "/enc/com.velk.gnr.codecs.WebSceneEncoder/elevationMode".
std::wstring makeElevationModeAttributeKey(const std::wstring& encoderId) {
    return common::getEncoderAttributePrefix() + encoderId + L"/elevationMode";
}

// The include below takes the struct and its table from these two macros, so both must be defined
// before it.
#define GNR_OPTION_TABLE_STRUCT WebSceneObjectOptions
#define GNR_OPTION_TABLE_FILE "webscene/WebSceneObjectOptions.def"
#include "common/OptionTableFunctions.inc"

std::span<const common::OptionRow> WebSceneOptions::rows() {
    using namespace common::opt;
    // Static because the returned span only points into the vector; a local one would leave
    // callers with a dangling view. Plain and layer options share this table, in .def order.
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#define GNR_LAYER_OPTION GNR_LAYER_OPTION_ROW
#include "webscene/WebSceneOptions.def"
#undef GNR_LAYER_OPTION
#undef GNR_OPTION
    };
    return table;
}

WebSceneOptions WebSceneOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = WebSceneOptions::rows();
    // The read expansions work with these locals by name, so renaming one breaks the macros. Rows
    // and reads come from the same .def file, which keeps the position in step with the table.
    std::size_t index = 0;
    WebSceneOptions result;
#define GNR_OPTION GNR_OPTION_READ
// Layer options are read just like plain ones; the two kinds differ in their table rows.
#define GNR_LAYER_OPTION GNR_OPTION_READ
#include "webscene/WebSceneOptions.def"
#undef GNR_LAYER_OPTION
#undef GNR_OPTION
    return result;
}

void setWebSceneEncoderDefaults(gnr::AttributeMapBuilder& defaults) {
    common::setDefaultOptions(defaults, WebSceneOptions::rows());
}

void annotateWebSceneEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator) {
    common::annotateOptions(annotator, WebSceneOptions::rows());
}

void setWebSceneObjectEncoderDefaults(gnr::AttributeMapBuilder& defaults) {
    common::setDefaultOptions(defaults, WebSceneObjectOptions::rows());
}

void annotateWebSceneObjectEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator) {
    common::annotateOptions(annotator, WebSceneObjectOptions::rows());
}

// Covers the description and the mandatory flag; the caller still has to declare the attribute and
// its default value.
void annotateLayerUIDAttribute(gnrx::EncodeOptionsAnnotator& annotator) {
    const std::wstring& key = common::getLayerUIDAttributeKey();
    annotator.setDescription(key, L"The unique ID of the layer the initial shape (object) belongs to.");
    annotator.flagAsMandatory(key);
}

void declareWebSceneInitialShapeAttributes(gnrx::EncoderInfoBuilder& info, const std::wstring& encoderId) {
    // Built once and used for both the default and the annotation, so the two cannot end up under
    // different keys.
    const std::wstring elevationModeKey = makeElevationModeAttributeKey(encoderId);
    const common::OptionsBuilderPtr attributes = common::newOptionsBuilder();
    // A null pointer with count 0 declares an empty array, which gives the attribute its type
    // without any entries.
    attributes->setStringArray(common::getMetaDataOrderAttributeKey().c_str(), nullptr, 0);
    attributes->setString(common::getLayerNameAttributeKey().c_str(), getLayerNameLayerDefault().c_str());
    attributes->setString(common::getLayerUIDAttributeKey().c_str(), getLayerUIDLayerDefault().c_str());
    // Looked up by id instead of spelled out, so the default is sure to be one of the enumerants
    // attached below.
    attributes->setString(elevationModeKey.c_str(), getElevationModeEnum().getValueById(RELATIVE_TO_GROUND).c_str());
    info.setInitialShapeAttributes(attributes->createAttributeMap());

    gnrx::EncodeOptionsAnnotator annotator(info);
    // The order attribute gets a description but no mandatory flag, unlike the layer name, layer
    // UID and elevation mode.
    annotator.setDescription(common::getMetaDataOrderAttributeKey(),
                             L"Defines an order on the entries in the '/enc/metaData/' namespace.");
    annotator.setDescription(common::getLayerNameAttributeKey(),
                             L"The name of the layer the initial shape (object) belongs to.");
    annotator.flagAsMandatory(common::getLayerNameAttributeKey());
    annotateLayerUIDAttribute(annotator);
    annotator.option(elevationModeKey)
        .setDescription(L"Controls the 'elevationMode' attribute of a Quarnel WebScene object.")
        .setEnumerants(getElevationModeEnum());
    annotator.flagAsMandatory(elevationModeKey);
}

} // namespace webscene
