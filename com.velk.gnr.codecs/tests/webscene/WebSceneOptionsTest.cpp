#include "CodecsTestSupport.h"

#include "common/EncoderInfos.h"
#include "webscene/WebSceneObjectEncoder.h"
#include "webscene/WebSceneOptions.h"

#include "gnr/Annotation.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using codecstest::Owned;

std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// An option's validated default as text: scalars as they are, arrays as their element count.
std::string defaultText(const gnr::AttributeMap& map, const std::wstring& key) {
    std::size_t count = 0;
    switch (map.getType(key.c_str())) {
    case gnr::Attributable::PT_BOOL:
        return map.getBool(key.c_str()) ? "true" : "false";
    case gnr::Attributable::PT_INT:
        return std::to_string(map.getInt(key.c_str()));
    case gnr::Attributable::PT_FLOAT:
        return number(map.getFloat(key.c_str()));
    case gnr::Attributable::PT_STRING:
        return "'" + narrow(map.getString(key.c_str())) + "'";
    case gnr::Attributable::PT_STRING_ARRAY:
        map.getStringArray(key.c_str(), &count);
        return "str[" + std::to_string(count) + "]";
    case gnr::Attributable::PT_BOOL_ARRAY:
        map.getBoolArray(key.c_str(), &count);
        return "bool[" + std::to_string(count) + "]";
    case gnr::Attributable::PT_INT_ARRAY:
        map.getIntArray(key.c_str(), &count);
        return "int[" + std::to_string(count) + "]";
    case gnr::Attributable::PT_FLOAT_ARRAY:
        map.getFloatArray(key.c_str(), &count);
        return "float[" + std::to_string(count) + "]";
    default:
        return "?";
    }
}

std::string argumentText(const gnr::AnnotationArgument& a) {
    const std::string key = a.getKey() != nullptr ? narrow(a.getKey()) : "";
    std::string value;
    switch (a.getType()) {
    case gnr::AAT_BOOL:
        value = a.getBool() ? "true" : "false";
        break;
    case gnr::AAT_FLOAT:
        value = number(a.getFloat());
        break;
    case gnr::AAT_STR:
        value = narrow(a.getStr());
        break;
    default:
        value = "?";
    }
    return key.empty() ? value : key + (value.empty() ? "" : "=" + value);
}

// One option of an info as a table row: default | label | order | group | range | hidden | per layer.
std::string rowText(const gnr::EncoderInfo& info, const gnr::AttributeMap& defaults, const std::wstring& key) {
    std::map<std::string, std::string> byName;
    for (std::size_t i = 0; i < info.getAnnotationCount(key.c_str()); ++i) {
        const gnr::Annotation* annotation = info.getAnnotation(key.c_str(), i);
        std::string args;
        for (std::size_t j = 0; j < annotation->getArgumentCount(); ++j)
            args += (j > 0 ? "," : "") + argumentText(*annotation->getArgument(j));
        byName[narrow(annotation->getName())] = args;
    }
    return defaultText(defaults, key) + " | " + byName["@Label"] + " | " + byName["@Order"] + " | " + byName["@Group"] +
           " | " + byName["@Range"] + " | " + (byName.count("@Hidden") != 0 ? "hidden" : "") + " | " +
           byName["@PerLayer"];
}

Owned<const gnr::AttributeMap> validatedDefaults(const gnr::EncoderInfo& info) {
    const Owned<const gnr::AttributeMap> empty(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    EXPECT_EQ(info.createValidatedOptionsAndStates(empty.get(), &validated, nullptr), gnr::STATUS_OK);
    return Owned<const gnr::AttributeMap>(validated);
}

// The document encoder's info as its builder will make it: the declaration functions alone.
common::EncoderInfoPtr documentEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(webscene::DOCUMENT_ENCODER_ID);
    const common::OptionsBuilderPtr defaults = common::newOptionsBuilder();
    webscene::setWebSceneEncoderDefaults(*defaults);
    info.setDefaultOptions(defaults->createAttributeMap());
    gnrx::EncodeOptionsAnnotator annotator(info);
    webscene::annotateWebSceneEncoderOptions(annotator);
    webscene::declareWebSceneInitialShapeAttributes(info, webscene::DOCUMENT_ENCODER_ID);
    return common::createInfo(info);
}

struct Row {
    const wchar_t* key;
    const char* text;
};

const std::string GENERAL = "name=General Settings,order=0";
const std::string GEOMETRY = "name=Geometry Settings,order=2";

void expectRows(const gnr::EncoderInfo& info, const std::vector<Row>& rows) {
    const Owned<const gnr::AttributeMap> defaults = validatedDefaults(info);
    ASSERT_TRUE(defaults.get() != nullptr);
    std::size_t count = 0;
    info.getDefaultOptionKeys(&count);
    EXPECT_EQ(count, rows.size());
    for (const Row& row : rows)
        EXPECT_EQ(rowText(info, *defaults, row.key), row.text) << narrow(row.key);
}

TEST(WebSceneOptions, ObjectEncoderInfoDeclaresTheTable) {
    codecstest::ensureRuntime();
    const common::EncoderInfoPtr info = webscene::createWebSceneObjectEncoderInfo();
    EXPECT_STREQ(info->getID(), L"com.velk.gnr.codecs.WebSceneObjectEncoder");
    EXPECT_STREQ(info->getName(), L"Quarnel WebScene Object Encoder");
    EXPECT_STREQ(info->getDescription(), L"Encodes geometry into Velk WebScene Objects.");
    EXPECT_STREQ(info->getExtensions(), L".3wso;");
    expectRows(
        *info,
        {
            {L"errorFallback", "true | Error Fallback | 1020 | name=General Settings,order=0 |  | hidden | "},
            {L"objectInteraction", "'PICKABLE' | Object Interaction | 2020 | name=General Settings,order=0 | "
                                   "PICKABLE=Pickable,LOCKED=Locked |  | "},
            {L"objectMetadata", "'ALL' | Object Metadata | 2030 | name=General Settings,order=0 | "
                                "NONE=None,ATTRIBUTES=Attributes,REPORTS=Reports,ALL=All |  | "},
            {L"geometryBase64", "true | Geometry As Base64 | 2040 | name=Geometry Settings,order=2 |  |  | "},
            {L"vertexPrecision", "0.001 | Vertex Precision | 9010 | name=Geometry Settings,order=2 | "
                                 "0=1e-05,1=1 |  | "},
            {L"normalPrecision", "0.001 | Normal Precision | 9020 | name=Geometry Settings,order=2 | "
                                 "0=1e-05,1=1 |  | "},
            {L"texcoordPrecision", "0.0001 | Texture Coordinate Precision | 9030 | name=Geometry Settings,order=2 | "
                                   "0=1e-05,1=1 |  | "},
            {L"includeMaterials", "true | Include Materials | 4010 | name=Material Settings,order=3 |  |  | "},
            {L"textureEnable", "'REENCODE' | Textures | 4030 | name=Texture Settings,order=4 | SKIP=No textures,"
                               "TRY_TO_REUSE_SOURCE=Try to keep source texture data; reencode only if necessary,"
                               "REENCODE=Reencode textures |  | "},
            {L"textureMaxDimension", "2048 | Maximum Size | 15110 | name=Texture Settings,order=4 | 0=0,1=16384 |  | "},
            {L"textureScalingFactor", "1 | Scaling Factor | 15120 | name=Texture Settings,order=4 | 0=0.1,1=1 |  | "},
            {L"textureQuality", "1 | JPG Quality | 16100 | name=Texture Settings,order=4 | 0=0.1,1=1 |  | "},
            {L"textureCompression",
             "6 | PNG Image Compression | 17100 | name=Texture Settings,order=4 | 0=1,1=9 |  | "},
            {L"objectPrefix", "'' | Object Prefix | 2010 | name=Advanced Settings,order=5 |  |  | "},
            {L"shapeNameDelimiter", "'_' | Shape Name Delimiter | 7060 | name=Advanced Settings,order=5 |  |  | "},
        });
}

TEST(WebSceneOptions, DocumentEncoderTableDeclaresTheTable) {
    codecstest::ensureRuntime();
    const common::EncoderInfoPtr info = documentEncoderInfo();
    const std::string layer = " | name=Layer Settings,order=6 | ";
    expectRows(
        *info,
        {
            {L"errorFallback", "true | Error Fallback | 1020 | name=General Settings,order=0 |  | hidden | "},
            {L"applicationName", "'' | Application Name | 0.101 | name=General Settings,order=0 |  | hidden | "},
            {L"applicationVersion", "'' | Application Version | 0.102 | name=General Settings,order=0 |  | hidden | "},
            {L"applicationString", "'' | Application | 0.103 | name=General Settings,order=0 |  | hidden | "},
            {L"applicationVendor", "'' | Application Vendor | 0.104 | name=General Settings,order=0 |  | hidden | "},
            {L"author", "'' | Author | 0.11 | name=General Settings,order=0 |  | hidden | "},
            {L"baseName", "'base_name' | Scene Name | 1010 | name=General Settings,order=0 |  |  | "},
            {L"wkid", "0 | WKID | 2000 | name=General Settings,order=0 |  |  | "},
            {L"geometryBase64", "true | Geometry As Base64 | 2040 | name=Geometry Settings,order=2 |  |  | "},
            {L"vertexPrecision", "0.001 | Vertex Precision | 9010 | name=Geometry Settings,order=2 | "
                                 "0=1e-05,1=1 |  | "},
            {L"normalPrecision", "0.001 | Normal Precision | 9020 | name=Geometry Settings,order=2 | "
                                 "0=1e-05,1=1 |  | "},
            {L"texcoordPrecision", "0.0001 | Texture Coordinate Precision | 9030 | name=Geometry Settings,order=2 | "
                                   "0=1e-05,1=1 |  | "},
            {L"includeMaterials", "true | Include Materials | 4010 | name=Material Settings,order=3 |  |  | "},
            {L"compression", "true | Compression | 7040 | name=Advanced Settings,order=5 |  |  | "},
            {L"shapeNameDelimiter", "'_' | Shape Name Delimiter | 7060 | name=Advanced Settings,order=5 |  |  | "},
            {L"existingFiles", "'OVERWRITE' | Existing Files | 7100 | name=Advanced Settings,order=5 | "
                               "OVERWRITE=Overwrite existing files,SKIP=Skip existing files |  | "},
            {L"writeLog", "false | Write Log | 7005 | name=Advanced Settings,order=5 |  |  | "},
            {L"injectJSON", "str[0] | injectJSON | 999 | name=Advanced Settings,order=5 |  | hidden | "},
            {L"initialCameraName",
             "'Perspective' | Initial Camera | 999.5 | name=General Settings,order=0 |  | hidden | "},
            {L"layerUID", ("str[0] | Layer UID | 20101" + layer + " | hidden | layerDefault").c_str()},
            {L"layerEnabled", ("bool[0] | Layer Enabled | 2090" + layer + " |  | layerDefault=true").c_str()},
            {L"layerName", ("str[0] | Layer Name | 20100" + layer + " |  | layerDefault").c_str()},
            {L"layerGroup", ("str[0] | Group Name | 20110" + layer + " |  | layerDefault").c_str()},
            {L"layerState",
             ("str[0] | State | 20120" + layer + "VISIBLE=Visible,HIDDEN=Hidden,BACKDROP=Backdrop |  | layerDefault=0")
                 .c_str()},
            {L"layerInteraction",
             ("str[0] | Interaction | 20130" + layer + "PICKABLE=Pickable,LOCKED=Locked |  | layerDefault=0").c_str()},
            {L"layerMetadata", ("str[0] | Metadata | 20140" + layer +
                                "NONE=None,ATTRIBUTES=Attributes,REPORTS=Reports,ALL=All |  | layerDefault=3")
                                   .c_str()},
            {L"layerTextureEncoding",
             ("str[0] | Textures | 20150" + layer +
              "SKIP=No textures,TRY_TO_REUSE_SOURCE=Try to keep source texture data; reencode only if necessary,"
              "REENCODE=Reencode textures |  | layerDefault=2")
                 .c_str()},
            {L"layerTextureQuality",
             ("float[0] | Texture Quality | 20160" + layer + "0=0.1,1=1 |  | layerDefault=1").c_str()},
            {L"layerTextureCompression",
             ("int[0] | Texture Compression | 20170" + layer + "0=1,1=9 |  | layerDefault=9").c_str()},
            {L"layerTextureScaling",
             ("float[0] | Texture Scaling | 20180" + layer + "0=0.1,1=1 |  | layerDefault=1").c_str()},
            {L"layerTextureMaxDimension",
             ("int[0] | Max Texture Dimension | 20190" + layer + "0=0,1=16384 |  | layerDefault=2048").c_str()},
        });
}

std::string annotationArgs(const gnr::EncoderInfo& info, const std::wstring& key, const wchar_t* name) {
    for (std::size_t i = 0; i < info.getAnnotationCount(key.c_str()); ++i) {
        const gnr::Annotation* annotation = info.getAnnotation(key.c_str(), i);
        if (std::wstring(annotation->getName()) != name)
            continue;
        std::string args;
        for (std::size_t j = 0; j < annotation->getArgumentCount(); ++j)
            args += (j > 0 ? "," : "") + argumentText(*annotation->getArgument(j));
        return args;
    }
    return "(none)";
}

TEST(WebSceneOptions, DescriptionsThatTellTheEncodersApart) {
    codecstest::ensureRuntime();
    const common::EncoderInfoPtr object = webscene::createWebSceneObjectEncoderInfo();
    const common::EncoderInfoPtr document = documentEncoderInfo();
    EXPECT_EQ(annotationArgs(*object, L"objectMetadata", L"@Description"),
              "Specifies which metadata (attributes, reports, both) should be added to each shape object.");
    EXPECT_EQ(annotationArgs(*document, L"layerMetadata", L"@Description"),
              "Specifies which metadata (attributes, reports) should be added to each shape object.");
    EXPECT_EQ(annotationArgs(*object, L"textureMaxDimension", L"@Description"),
              "Maximum size of texture resolution (0 = no limit).");
    EXPECT_EQ(annotationArgs(*document, L"compression", L"@Description"), "Compress exported files.");
    EXPECT_EQ(annotationArgs(*document, L"baseName", L"@Description"), "The WebScene name.");
    EXPECT_EQ(annotationArgs(*document, L"injectJSON", L"@Description"),
              "JSON data to be injected, eg. injectJSON[n] = 'objects', injectJSON[n+1] = 'valid json block', etc...");
    EXPECT_EQ(annotationArgs(*object, L"objectPrefix", L"@Description"),
              "A prefix for all objects in this encode session.");
    // No option of either encoder is mandatory.
    for (const gnr::EncoderInfo* info : {object.get(), document.get()}) {
        std::size_t count = 0;
        const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(annotationArgs(*info, keys[i], L"@Mandatory"), "(none)") << narrow(keys[i]);
    }
}

TEST(WebSceneOptions, BothEncodersDeclareTheInitialShapeAttributes) {
    codecstest::ensureRuntime();
    const struct {
        common::EncoderInfoPtr info;
        std::wstring elevationKey;
    } encoders[] = {
        {webscene::createWebSceneObjectEncoderInfo(), L"/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode"},
        {documentEncoderInfo(), L"/enc/com.velk.gnr.codecs.WebSceneEncoder/elevationMode"},
    };
    for (const auto& e : encoders) {
        const gnr::EncoderInfo& info = *e.info;
        std::size_t count = 0;
        const wchar_t* const* keys = info.getInitialShapeAttributeKeys(&count);
        EXPECT_EQ(std::set<std::wstring>(keys, keys + count),
                  (std::set<std::wstring>{L"/enc/metaDataOrder", L"/enc/layerName", L"/enc/layerUID", e.elevationKey}));
        const struct {
            std::wstring key;
            gnr::Attributable::PrimitiveType type;
            const char* description;
            const char* mandatory;
        } rows[] = {
            {L"/enc/metaDataOrder", gnr::Attributable::PT_STRING_ARRAY,
             "Defines an order on the entries in the '/enc/metaData/' namespace.", "(none)"},
            {L"/enc/layerName", gnr::Attributable::PT_STRING,
             "The name of the layer the initial shape (object) belongs to.", ""},
            {L"/enc/layerUID", gnr::Attributable::PT_STRING,
             "The unique ID of the layer the initial shape (object) belongs to.", ""},
            {e.elevationKey, gnr::Attributable::PT_STRING,
             "Controls the 'elevationMode' attribute of a Quarnel WebScene object.", ""},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(narrow(row.key));
            EXPECT_EQ(info.getOptionType(row.key.c_str()), row.type);
            EXPECT_EQ(annotationArgs(info, row.key, L"@Description"), row.description);
            EXPECT_EQ(annotationArgs(info, row.key, L"@Mandatory"), row.mandatory);
            EXPECT_EQ(annotationArgs(info, row.key, L"@Label"), "(none)");
            EXPECT_EQ(annotationArgs(info, row.key, L"@Order"), "(none)");
        }
        EXPECT_EQ(annotationArgs(info, e.elevationKey, L"@Range"), "clampToGround,relativeToGround,altitude");
    }
}

TEST(WebSceneOptions, LayerEnumerationsAreItemForItemCopies) {
    const std::pair<const gnrx::StringEnum*, const gnrx::StringEnum*> pairs[] = {
        {&webscene::getInteractionEnum(), &webscene::getLayerInteractionEnum()},
        {&webscene::getMetadataEnum(), &webscene::getLayerMetadataEnum()},
        {&webscene::getTextureEncodingEnum(), &webscene::getLayerTextureEncodingEnum()},
    };
    for (const auto& [object, layer] : pairs) {
        EXPECT_NE(object, layer);
        ASSERT_EQ(object->size(), layer->size());
        for (auto a = object->beginItems(), b = layer->beginItems(); a != object->endItems(); ++a, ++b) {
            EXPECT_EQ(a->id, b->id);
            EXPECT_EQ(a->value, b->value);
            EXPECT_EQ(a->label, b->label);
        }
    }
    EXPECT_EQ(webscene::getElevationModeEnum().getIdByValue(L"altitude"), 2);
    EXPECT_EQ(webscene::getObjectElevationModeAttributeKey(),
              L"/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode");
}

TEST(WebSceneOptions, ReaderClampsAndFallsBack) {
    const Owned<const gnr::AttributeMap> map = codecstest::makeMap([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"textureMaxDimension", 40000);
        b.setInt(L"textureCompression", 0);
        b.setFloat(L"textureQuality", 0.01);
        b.setFloat(L"vertexPrecision", 5.0);
        b.setString(L"objectMetadata", L"EVERYTHING");
        b.setString(L"textureEnable", L"SKIP");
    });
    const webscene::WebSceneObjectOptions o = webscene::WebSceneObjectOptions::read(map.get());
    EXPECT_EQ(o.textureMaxDimension, 16384);
    EXPECT_EQ(o.textureCompression, 1);
    EXPECT_DOUBLE_EQ(o.textureQuality, 0.1);
    EXPECT_DOUBLE_EQ(o.vertexPrecision, 1.0);
    EXPECT_EQ(o.objectMetadata, webscene::METADATA_ALL);
    EXPECT_EQ(o.textureEnable, webscene::TEXTURES_SKIP);
}

TEST(WebSceneOptions, ValidatorReplacesCharactersOfThePrefix) {
    codecstest::ensureRuntime();
    const common::EncoderInfoPtr info = webscene::createWebSceneObjectEncoderInfo();
    const Owned<const gnr::AttributeMap> given =
        codecstest::makeMap([](gnr::AttributeMapBuilder& b) { b.setString(L"objectPrefix", L"a/b c.d\u00e9-_9"); });
    const gnr::AttributeMap* validated = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated, nullptr), gnr::STATUS_OK);
    const Owned<const gnr::AttributeMap> options(validated);
    EXPECT_STREQ(options->getString(L"objectPrefix"), L"a_b c_d_-_9");
}

} // namespace
