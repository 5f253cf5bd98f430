#pragma once

// The option set the library's encoders share: keys, labels, descriptions, fixed defaults and
// enumerations (one process-wide object each, built on first use), the option groups, the
// reserved initial-shape attribute keys under "/enc/", and the readers that take an option's
// value out of an encoder's options with a fallback.

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <string>

namespace common {

// Option texts. An option without a label or description here has none of its own: an encoder
// that shows it supplies its texts.

const std::wstring& getApplicationNameKey();
const std::wstring& getApplicationNameLabel();
const std::wstring& getApplicationNameDescription();
const std::wstring& getApplicationNameDefault();

const std::wstring& getApplicationVersionKey();
const std::wstring& getApplicationVersionLabel();
const std::wstring& getApplicationVersionDescription();
const std::wstring& getApplicationVersionDefault();

const std::wstring& getApplicationStringKey();
const std::wstring& getApplicationStringLabel();
const std::wstring& getApplicationStringDescription();
const std::wstring& getApplicationStringDefault();

const std::wstring& getApplicationVendorKey();
const std::wstring& getApplicationVendorLabel();
const std::wstring& getApplicationVendorDescription();
const std::wstring& getApplicationVendorDefault();

const std::wstring& getAuthorKey();
const std::wstring& getAuthorLabel();
const std::wstring& getAuthorDescription();
const std::wstring& getAuthorDefault();

const std::wstring& getOutputPathKey();
const std::wstring& getOutputPathLabel();
const std::wstring& getOutputPathDescription();
const std::wstring& getOutputPathDefault();

const std::wstring& getTempPathKey();
const std::wstring& getTempPathDefault();

const std::wstring& getBaseNameKey();
const std::wstring& getBaseNameLabel();
const std::wstring& getBaseNameDescription();
const std::wstring& getBaseNameDefault();

const std::wstring& getErrorFallbackKey();

const std::wstring& getEmitReportsKey();

const std::wstring& getFileGranularityKey();
const std::wstring& getFileGranularityLabel();
const std::wstring& getFileGranularityDescription();
const gnrx::StringEnum& getFileGranularityEnum();

const std::wstring& getMemoryBudgetKey();
const std::wstring& getMemoryBudgetLabel();
const std::wstring& getMemoryBudgetDescription();

const std::wstring& getCreateShapeGroupsKey();
const std::wstring& getCreateShapeGroupsLabel();
const std::wstring& getCreateShapeGroupsDescription();

const std::wstring& getMeshGranularityKey();
const std::wstring& getMeshGranularityLabel();
const std::wstring& getMeshGranularityDescription();
const gnrx::StringEnum& getMeshGranularityEnum();

const std::wstring& getIncludeMaterialsKey();
const std::wstring& getIncludeMaterialsLabel();
const std::wstring& getIncludeMaterialsDescription();

const std::wstring& getCollectTexturesKey();
const std::wstring& getCollectTexturesLabel();
const std::wstring& getCollectTexturesDescription();

const std::wstring& getCreateTextureAtlasesKey();
const std::wstring& getCreateTextureAtlasesLabel();
const std::wstring& getCreateTextureAtlasesDescription();

const std::wstring& getMaxAtlasDimKey();
const std::wstring& getMaxAtlasDimLabel();
const std::wstring& getMaxAtlasDimDescription();

const std::wstring& getAtlasAddWrapBorderKey();
const std::wstring& getAtlasAddWrapBorderLabel();
const std::wstring& getAtlasAddWrapBorderDescription();

const std::wstring& getVertexIndexingKey();
const gnrx::StringEnum& getVertexIndexingEnum();

const std::wstring& getVertexNormalsKey();
const std::wstring& getVertexNormalsLabel();
const std::wstring& getVertexNormalsDescription();
const gnrx::StringEnum& getVertexNormalsEnum();

const std::wstring& getNormalsIndexingKey();
const gnrx::StringEnum& getNormalsIndexingEnum();

const std::wstring& getTextureCoordinatesKey();
const std::wstring& getTextureCoordinatesLabel();
const std::wstring& getTextureCoordinatesDescription();
const gnrx::StringEnum& getTextureCoordinatesEnum();

const std::wstring& getWriteLogKey();
const std::wstring& getWriteLogLabel();
const std::wstring& getWriteLogDescription();

const std::wstring& getLocalOffsetKey();
const std::wstring& getLocalOffsetLabel();
const std::wstring& getLocalOffsetDescription();
const gnrx::StringEnum& getOffsetEnum(); // the enumeration of localOffset

const std::wstring& getGlobalOffsetKey();
const std::wstring& getGlobalOffsetLabel();
const std::wstring& getGlobalOffsetDescription();

const std::wstring& getGlobalScalingFactorKey();
const std::wstring& getGlobalScalingFactorLabel();

const std::wstring& getFileTypeKey();
const gnrx::StringEnum& getFileTypeEnum();

const std::wstring& getCompressionKey();
const std::wstring& getCompressionLabel();

const std::wstring& getEmbedTexturesKey();

const std::wstring& getShapeNameDelimiterKey();
const std::wstring& getShapeNameDelimiterLabel();
const std::wstring& getShapeNameDelimiterDescription();
const std::wstring& getShapeNameDelimiterDefault();

const std::wstring& getExistingFilesKey();
const std::wstring& getExistingFilesLabel();
const std::wstring& getExistingFilesDescription();
const gnrx::StringEnum& getExistingFilesEnum();

const std::wstring& getVertexPrecisionKey();
const std::wstring& getVertexPrecisionLabel();
const std::wstring& getVertexPrecisionDescription();

const std::wstring& getNormalPrecisionKey();
const std::wstring& getNormalPrecisionLabel();
const std::wstring& getNormalPrecisionDescription();

const std::wstring& getTexcoordPrecisionKey();
const std::wstring& getTexcoordPrecisionLabel();
const std::wstring& getTexcoordPrecisionDescription();

const std::wstring& getMergeVerticesKey();
const std::wstring& getMergeVerticesLabel();
const std::wstring& getMergeVerticesDescription();

const std::wstring& getMergeNormalsKey();
const std::wstring& getMergeNormalsLabel();
const std::wstring& getMergeNormalsDescription();

const std::wstring& getMergeTexcoordsKey();
const std::wstring& getMergeTexcoordsLabel();
const std::wstring& getMergeTexcoordsDescription();

const std::wstring& getTriangulateMeshesKey();
const std::wstring& getTriangulateMeshesLabel();
const std::wstring& getTriangulateMeshesDescription();

const std::wstring& getFacesWithHolesKey();
const std::wstring& getFacesWithHolesLabel();
const std::wstring& getFacesWithHolesDescription();
const gnrx::StringEnum& getFacesWithHolesEnum();

// The facesWithHoles items 1 to 3 (no PASS), for encoders that cannot write holes.
const gnrx::StringEnum& getFacesWithHolesNoPassEnum();

// The seven option groups: the value of an item is the group's name, its label the group's
// description, its id the group order.
const gnrx::StringEnum& getGroupEnum();

enum OptionGroup : int {
    GROUP_GENERAL = 0,
    GROUP_GRANULARITY = 1,
    GROUP_GEOMETRY = 2,
    GROUP_MATERIAL = 3,
    GROUP_TEXTURE = 4,
    GROUP_ADVANCED = 5,
    GROUP_LAYER = 6,
};

// Initial-shape attribute keys reserved for encoders: "/enc/" followed by the name.
const std::wstring& getEncoderAttributePrefix();
const std::wstring& getMetaDataOrderAttributeKey();
const std::wstring& getLayerNameAttributeKey();
const std::wstring& getLayerUIDAttributeKey();
const std::wstring& getPolygonOffsetAttributeKey();
// What an encoder assumes for a shape without a layer UID: empty.
const std::wstring& getLayerUIDDefault();

// Readers: the enumerant id of the option's string value (exact comparison). An absent key, a
// value of another type, a text that is no enumerant or a null map give the fallback.
void getBaseNameOption(const gnr::AttributeMap* options, std::wstring& baseName); // "base_name"
int getFileGranularityOption(const gnr::AttributeMap* options);                   // 0 MEMORY_BUDGET
int getMeshGranularityOption(const gnr::AttributeMap* options);                   // 2 INSTANCED
int getVertexIndexingOption(const gnr::AttributeMap* options);                    // 0 INDEXED
int getTextureCoordinatesOption(const gnr::AttributeMap* options);                // 2 ALL
int getLocalOffsetOption(const gnr::AttributeMap* options);                       // 0 NONE
int getFacesWithHolesOption(const gnr::AttributeMap* options);                    // 0 PASS (full enumeration)
int getVertexNormalsOption(const gnr::AttributeMap* options);                     // 0 PASS
int getExistingFilesOption(const gnr::AttributeMap* options);                     // 0 OVERWRITE

} // namespace common
