#include "common/EncoderOptions.h"

namespace common {

// Each text is a function-local static: built by the first call, thread-safely.
#define GNR_CODECS_TEXT(function, text)                                                                                \
    const std::wstring& function() {                                                                                   \
        static const std::wstring value(text);                                                                         \
        return value;                                                                                                  \
    }

GNR_CODECS_TEXT(getApplicationNameKey, L"applicationName")
GNR_CODECS_TEXT(getApplicationNameLabel, L"Application Name")
GNR_CODECS_TEXT(getApplicationNameDescription, L"Name of application.")
GNR_CODECS_TEXT(getApplicationNameDefault, L"")
GNR_CODECS_TEXT(getApplicationVersionKey, L"applicationVersion")
GNR_CODECS_TEXT(getApplicationVersionLabel, L"Application Version")
GNR_CODECS_TEXT(getApplicationVersionDescription, L"Version of application.")
GNR_CODECS_TEXT(getApplicationVersionDefault, L"")
GNR_CODECS_TEXT(getApplicationStringKey, L"applicationString")
GNR_CODECS_TEXT(getApplicationStringLabel, L"Application")
GNR_CODECS_TEXT(getApplicationStringDescription, L"Name and version of application.")
GNR_CODECS_TEXT(getApplicationStringDefault, L"")
GNR_CODECS_TEXT(getApplicationVendorKey, L"applicationVendor")
GNR_CODECS_TEXT(getApplicationVendorLabel, L"Application Vendor")
GNR_CODECS_TEXT(getApplicationVendorDescription, L"Vendor of application.")
GNR_CODECS_TEXT(getApplicationVendorDefault, L"")
GNR_CODECS_TEXT(getAuthorKey, L"author")
GNR_CODECS_TEXT(getAuthorLabel, L"Author")
GNR_CODECS_TEXT(getAuthorDescription, L"Author of data.")
GNR_CODECS_TEXT(getAuthorDefault, L"")
GNR_CODECS_TEXT(getOutputPathKey, L"outputPath")
GNR_CODECS_TEXT(getOutputPathLabel, L"Output Path")
GNR_CODECS_TEXT(getOutputPathDescription, L"Path to the output location.")
GNR_CODECS_TEXT(getOutputPathDefault, L"")
GNR_CODECS_TEXT(getTempPathKey, L"tempPath")
GNR_CODECS_TEXT(getTempPathDefault, L"")
GNR_CODECS_TEXT(getBaseNameKey, L"baseName")
GNR_CODECS_TEXT(getBaseNameLabel, L"Base Name")
GNR_CODECS_TEXT(getBaseNameDescription, L"The base name for all files.")
GNR_CODECS_TEXT(getBaseNameDefault, L"base_name")
GNR_CODECS_TEXT(getErrorFallbackKey, L"errorFallback")
GNR_CODECS_TEXT(getEmitReportsKey, L"emitReports")
GNR_CODECS_TEXT(getFileGranularityKey, L"fileGranularity")
GNR_CODECS_TEXT(getFileGranularityLabel, L"File Granularity")
GNR_CODECS_TEXT(getFileGranularityDescription, L"Specifies the partition of the generated geometry into files.")
GNR_CODECS_TEXT(getMemoryBudgetKey, L"memoryBudget")
GNR_CODECS_TEXT(getMemoryBudgetLabel, L"Memory Budget (MBytes)")
GNR_CODECS_TEXT(
    getMemoryBudgetDescription,
    L"Specifies the size limit in megabytes per exported file (value 0 = unlimited). Please note: The size is measured "
    L"on the unoptimized geometry, i.e. the final size may vary. The check is only performed per input shape.")
GNR_CODECS_TEXT(getCreateShapeGroupsKey, L"createShapeGroups")
GNR_CODECS_TEXT(getCreateShapeGroupsLabel, L"Create Shape Groups")
GNR_CODECS_TEXT(getCreateShapeGroupsDescription, L"Create a group/transformation node per shape. Note that generated "
                                                 L"geometry is only merged inside a shape if enabled.")
GNR_CODECS_TEXT(getMeshGranularityKey, L"meshGranularity")
GNR_CODECS_TEXT(getMeshGranularityLabel, L"Mesh Granularity")
GNR_CODECS_TEXT(getMeshGranularityDescription, L"Specifies the processing of meshes.")
GNR_CODECS_TEXT(getIncludeMaterialsKey, L"includeMaterials")
GNR_CODECS_TEXT(getIncludeMaterialsLabel, L"Include Materials")
GNR_CODECS_TEXT(getIncludeMaterialsDescription, L"Exports material definitions (e.g. color, textures, ...).")
GNR_CODECS_TEXT(getCollectTexturesKey, L"collectTextures")
GNR_CODECS_TEXT(getCollectTexturesLabel, L"Collect Textures")
GNR_CODECS_TEXT(getCollectTexturesDescription, L"Collects all used textures and copies them into the target folder. "
                                               L"All texture references are adjusted accordingly.")
GNR_CODECS_TEXT(getCreateTextureAtlasesKey, L"createTextureAtlases")
GNR_CODECS_TEXT(getCreateTextureAtlasesLabel, L"Create Texture Atlases")
GNR_CODECS_TEXT(getCreateTextureAtlasesDescription,
                L"Creates texture atlases which combine a set of textures into one, thus reducing the number of "
                L"textures and materials. All textures except COLORMAPs are removed.")
GNR_CODECS_TEXT(getMaxAtlasDimKey, L"maxAtlasDim")
GNR_CODECS_TEXT(getMaxAtlasDimLabel, L"Texture Atlas Max Dimension (2^n)")
GNR_CODECS_TEXT(
    getMaxAtlasDimDescription,
    L"Specifies the maximal dimension of the texture atlases in power-of-2 pixels, e.g. 11 gives a 2048x2048 Atlas.")
GNR_CODECS_TEXT(getAtlasAddWrapBorderKey, L"atlasAddWrapBorder")
GNR_CODECS_TEXT(getAtlasAddWrapBorderLabel, L"Texture Atlas Border")
GNR_CODECS_TEXT(getAtlasAddWrapBorderDescription,
                L"Add a border of clamped pixels to protect against wrap mode bleeding.")
GNR_CODECS_TEXT(getVertexIndexingKey, L"vertexIndexing")
GNR_CODECS_TEXT(getVertexNormalsKey, L"vertexNormals")
GNR_CODECS_TEXT(getVertexNormalsLabel, L"Vertex Normals")
GNR_CODECS_TEXT(getVertexNormalsDescription, L"Controls the export of vertex normals.")
GNR_CODECS_TEXT(getNormalsIndexingKey, L"normalsIndexing")
GNR_CODECS_TEXT(getTextureCoordinatesKey, L"textureCoordinates")
GNR_CODECS_TEXT(getTextureCoordinatesLabel, L"Texture Coordinates")
GNR_CODECS_TEXT(getTextureCoordinatesDescription, L"Choose which - if any - texture coordinate layers to export.")
GNR_CODECS_TEXT(getWriteLogKey, L"writeLog")
GNR_CODECS_TEXT(getWriteLogLabel, L"Write Log")
GNR_CODECS_TEXT(getWriteLogDescription, L"Write log file with statistics about this export session.")
GNR_CODECS_TEXT(getLocalOffsetKey, L"localOffset")
GNR_CODECS_TEXT(getLocalOffsetLabel, L"Local Offset")
GNR_CODECS_TEXT(getLocalOffsetDescription, L"Local (= per shape or model) offset for exported geometry.")
GNR_CODECS_TEXT(getGlobalOffsetKey, L"globalOffset")
GNR_CODECS_TEXT(getGlobalOffsetLabel, L"Global Offset")
GNR_CODECS_TEXT(getGlobalOffsetDescription, L"Global (= for all shapes/models) offset for exported geometry.")
GNR_CODECS_TEXT(getGlobalScalingFactorKey, L"globalScalingFactor")
GNR_CODECS_TEXT(getGlobalScalingFactorLabel, L"Global Scaling Factor")
GNR_CODECS_TEXT(getFileTypeKey, L"fileType")
GNR_CODECS_TEXT(getCompressionKey, L"compression")
GNR_CODECS_TEXT(getCompressionLabel, L"Compression")
GNR_CODECS_TEXT(getEmbedTexturesKey, L"embedTextures")
GNR_CODECS_TEXT(getShapeNameDelimiterKey, L"shapeNameDelimiter")
GNR_CODECS_TEXT(getShapeNameDelimiterLabel, L"Shape Name Delimiter")
GNR_CODECS_TEXT(getShapeNameDelimiterDescription, L"Delimiting character for resolution of shape name clashes.")
GNR_CODECS_TEXT(getShapeNameDelimiterDefault, L"_")
GNR_CODECS_TEXT(getExistingFilesKey, L"existingFiles")
GNR_CODECS_TEXT(getExistingFilesLabel, L"Existing Files")
GNR_CODECS_TEXT(getExistingFilesDescription,
                L"Specifies how files should be written during the export run. The log file will be written anyways.")
GNR_CODECS_TEXT(getVertexPrecisionKey, L"vertexPrecision")
GNR_CODECS_TEXT(getVertexPrecisionLabel, L"Vertex Precision")
GNR_CODECS_TEXT(getVertexPrecisionDescription, L"Specifies the minimal distance between vertices.")
GNR_CODECS_TEXT(getNormalPrecisionKey, L"normalPrecision")
GNR_CODECS_TEXT(getNormalPrecisionLabel, L"Normal Precision")
GNR_CODECS_TEXT(getNormalPrecisionDescription, L"Specifies the minimal difference between normals.")
GNR_CODECS_TEXT(getTexcoordPrecisionKey, L"texcoordPrecision")
GNR_CODECS_TEXT(getTexcoordPrecisionLabel, L"Texture Coordinate Precision")
GNR_CODECS_TEXT(getTexcoordPrecisionDescription, L"Specifies the minimal distance between texels.")
GNR_CODECS_TEXT(getMergeVerticesKey, L"mergeVertices")
GNR_CODECS_TEXT(getMergeVerticesLabel, L"Merge Vertices Within Precision")
GNR_CODECS_TEXT(getMergeVerticesDescription,
                L"Finds co-incidental vertices (using the precision distance) and shares their index.")
GNR_CODECS_TEXT(getMergeNormalsKey, L"mergeNormals")
GNR_CODECS_TEXT(getMergeNormalsLabel, L"Merge Normals Within Precision")
GNR_CODECS_TEXT(getMergeNormalsDescription,
                L"Finds parallel normals (using the precision distance) and shares their index.")
GNR_CODECS_TEXT(getMergeTexcoordsKey, L"mergeTexcoords")
GNR_CODECS_TEXT(getMergeTexcoordsLabel, L"Merge Texture Coordinates Within Precision")
GNR_CODECS_TEXT(getMergeTexcoordsDescription,
                L"Finds identical texture coordinates (using the precision distance) and shares their index.")
GNR_CODECS_TEXT(getTriangulateMeshesKey, L"triangulateMeshes")
GNR_CODECS_TEXT(getTriangulateMeshesLabel, L"Triangulate Meshes")
GNR_CODECS_TEXT(getTriangulateMeshesDescription, L"Triangulate resulting meshes.")
GNR_CODECS_TEXT(getFacesWithHolesKey, L"facesWithHoles")
GNR_CODECS_TEXT(getFacesWithHolesLabel, L"Faces With Holes")
GNR_CODECS_TEXT(getFacesWithHolesDescription, L"Specifies how faces with holes should be handled during the export.")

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
#undef GNR_CODECS_TEXT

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
