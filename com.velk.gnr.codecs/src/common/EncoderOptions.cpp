#include "common/EncoderOptions.h"

namespace common {

// Each text is a function-local static: built by the first call, thread-safely.
#define GNR_SHARED_TEXT(function, text)                                                                                \
    const std::wstring& function() {                                                                                   \
        static const std::wstring value(GNR_OPTION_UNPAREN text);                                                      \
        return value;                                                                                                  \
    }
#define GNR_SHARED_OPTION(Name, key, label, description, fixedDefault)                                              \
    GNR_SHARED_TEXT(get##Name##Key, (GNR_OPTION_KEY_TEXT(key)))                                                      \
    GNR_OPTION_IF_GIVEN(label, (GNR_SHARED_TEXT(get##Name##Label, label)))                                           \
    GNR_OPTION_IF_GIVEN(description, (GNR_SHARED_TEXT(get##Name##Description, description)))                        \
    GNR_OPTION_IF_GIVEN(fixedDefault, (GNR_SHARED_TEXT(get##Name##Default, fixedDefault)))
#include "common/SharedOptions.def"
#undef GNR_SHARED_OPTION
#undef GNR_SHARED_TEXT

const gnrx::StringEnum& getFileGranularityEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"MEMORY_BUDGET", L"One file as long as Memory Budget is not exceeded"},
        {1, L"START_SHAPE", L"One file per start shape"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getMeshGranularityEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"AS_GENERATED", L"Do not merge any meshes"},
        {1, L"PER_MATERIAL", L"Merge meshes by material"},
        {2, L"INSTANCED", L"Reuse asset instances, merge generated meshes by material"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getVertexIndexingEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"INDEXED", L"Allow shared vertices"},
        {1, L"SEPARATED", L"Force separated vertices"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getVertexNormalsEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"PASS", L"Write vertex normals"},
        {1, L"NONE", L"Do not write any vertex normals"},
        {2, L"SET_MISSING", L"Write face normal if vertex normal is missing"},
        {3, L"SET_ALL", L"Always write face normal"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getNormalsIndexingEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"INDEXED", L"Allow shared normals"},
        {1, L"SEPARATED", L"Force separated normals"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getTextureCoordinatesEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"NONE", L"Do not write any UVs"},
        {1, L"FIRST", L"Only write first layer of UVs"},
        {2, L"ALL", L"Write all UV layers"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getOffsetEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"NONE", L"None"},
        {1, L"MODEL_CENTROID", L"Model Centroid"},
        {2, L"MODEL_CENTROID_BOTTOM", L"Model Centroid Bottom"},
        {3, L"SHAPE_CENTROID", L"Shape Centroid"},
        {4, L"SHAPE_CENTROID_BOTTOM", L"Shape Centroid Bottom"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getFileTypeEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"TEXT", L"Text"},
        {1, L"BINARY", L"Binary"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getExistingFilesEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"OVERWRITE", L"Overwrite existing files"},
        {1, L"SKIP", L"Skip existing files"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getFacesWithHolesEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"PASS", L"Write as holes"},
        {1, L"TRIANGULATE_FACES_WITH_HOLES", L"Triangulate faces with holes"},
        {2, L"DISCARD_HOLES", L"Discard holes"},
        {3, L"CONVERT_HOLES_TO_FACES", L"Convert holes to faces"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getFacesWithHolesNoPassEnum() {
    static const int ids[] = {1, 2, 3};
    static const gnrx::StringEnum value(getFacesWithHolesEnum(), ids);
    return value;
}

const gnrx::StringEnum& getGroupEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"General Settings", L"Generally used settings like file name, etc."},
        {1, L"Granularity Settings", L"Settings which influence the granularity of the exported data."},
        {2, L"Geometry Settings", L"Geometry processing options."},
        {3, L"Material Settings", L"Material processing options."},
        {4, L"Texture Settings", L"Texture processing options."},
        {5, L"Advanced Settings", L"Advanced or rarely used settings."},
        {6, L"Layer Settings", L"Per-layer settings."},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

namespace {

// Made when the library is loaded, before any accessor can run.
const std::wstring ENCODER_ATTRIBUTE_PREFIX = std::wstring(L"/") + L"enc/";

int readEnumOption(const gnr::AttributeMap* options, const std::wstring& key, const gnrx::StringEnum& enumeration,
                   int fallback) {
    if (options == nullptr)
        return fallback;
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const wchar_t* value = options->getString(key.c_str(), &status);
    if (status != gnr::STATUS_OK || value == nullptr)
        return fallback;
    const int id = enumeration.getIdByValue(value);
    return id < 0 ? fallback : id;
}

} // namespace

const std::wstring& getEncoderAttributePrefix() {
    return ENCODER_ATTRIBUTE_PREFIX;
}

const std::wstring& getMetaDataOrderAttributeKey() {
    static const std::wstring value = ENCODER_ATTRIBUTE_PREFIX + L"metaDataOrder";
    return value;
}

const std::wstring& getLayerNameAttributeKey() {
    static const std::wstring value = ENCODER_ATTRIBUTE_PREFIX + L"layerName";
    return value;
}

const std::wstring& getLayerUIDAttributeKey() {
    static const std::wstring value = ENCODER_ATTRIBUTE_PREFIX + L"layerUID";
    return value;
}

const std::wstring& getPolygonOffsetAttributeKey() {
    static const std::wstring value = ENCODER_ATTRIBUTE_PREFIX + L"polygonOffset";
    return value;
}

const std::wstring& getLayerUIDDefault() {
    static const std::wstring value;
    return value;
}

void getBaseNameOption(const gnr::AttributeMap* options, std::wstring& baseName) {
    if (options != nullptr) {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const wchar_t* value = options->getString(getBaseNameKey().c_str(), &status);
        if (status == gnr::STATUS_OK && value != nullptr) {
            baseName = value;
            return;
        }
    }
    baseName = getBaseNameDefault();
}

int getFileGranularityOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getFileGranularityKey(), getFileGranularityEnum(), 0);
}

int getMeshGranularityOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getMeshGranularityKey(), getMeshGranularityEnum(), 2);
}

int getVertexIndexingOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getVertexIndexingKey(), getVertexIndexingEnum(), 0);
}

int getTextureCoordinatesOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getTextureCoordinatesKey(), getTextureCoordinatesEnum(), 2);
}

int getLocalOffsetOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getLocalOffsetKey(), getOffsetEnum(), 0);
}

int getFacesWithHolesOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getFacesWithHolesKey(), getFacesWithHolesEnum(), 0);
}

int getVertexNormalsOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getVertexNormalsKey(), getVertexNormalsEnum(), 0);
}

int getExistingFilesOption(const gnr::AttributeMap* options) {
    return readEnumOption(options, getExistingFilesKey(), getExistingFilesEnum(), 0);
}

} // namespace common
