#pragma once

// The option set the library's encoders share: keys, labels, descriptions, fixed defaults and
// enumerations (one process-wide object each, built on first use), the option groups, the
// reserved initial-shape attribute keys under "/enc/", and the readers that take an option's
// value out of an encoder's options with a fallback.

#include "common/OptionMacros.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <string>

namespace common {

// Option texts, one accessor per text of common/SharedOptions.def: get<Name>Key always,
// get<Name>Label, get<Name>Description and get<Name>Default where the table gives the text.
#define GNR_SHARED_OPTION(Name, key, label, description, fixedDefault)                                              \
    const std::wstring& get##Name##Key();                                                                            \
    GNR_OPTION_IF_GIVEN(label, (const std::wstring& get##Name##Label();))                                            \
    GNR_OPTION_IF_GIVEN(description, (const std::wstring& get##Name##Description();))                                \
    GNR_OPTION_IF_GIVEN(fixedDefault, (const std::wstring& get##Name##Default();))
#include "common/SharedOptions.def"
#undef GNR_SHARED_OPTION

// The enumerations of the enumerated shared options.
const gnrx::StringEnum& getFileGranularityEnum();
const gnrx::StringEnum& getMeshGranularityEnum();
const gnrx::StringEnum& getVertexIndexingEnum();
const gnrx::StringEnum& getVertexNormalsEnum();
const gnrx::StringEnum& getNormalsIndexingEnum();
const gnrx::StringEnum& getTextureCoordinatesEnum();
const gnrx::StringEnum& getOffsetEnum(); // the enumeration of localOffset
const gnrx::StringEnum& getFileTypeEnum();
const gnrx::StringEnum& getExistingFilesEnum();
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
