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
#define GNR_SHARED_OPTION(Name, key, label, description, fixedDefault)                                                 \
    const std::wstring& get##Name##Key();                                                                              \
    GNR_OPTION_IF_GIVEN(label, (const std::wstring& get##Name##Label();))                                              \
    GNR_OPTION_IF_GIVEN(description, (const std::wstring& get##Name##Description();))                                  \
    GNR_OPTION_IF_GIVEN(fixedDefault, (const std::wstring& get##Name##Default();))
#include "common/SharedOptions.def"
#undef GNR_SHARED_OPTION

// The enumerations of the enumerated shared options and of the option groups, and the readers
// of the enumerated options (common/SharedEnums.def): get<Name>Enum() per row, get<Option>Option
// where the row names a reader.
#define GNR_SHARED_ENUM(Name, reader, ...)                                                                             \
    const gnrx::StringEnum& get##Name##Enum();                                                                         \
    GNR_SHARED_ENUM_READER_DECLARATION reader
#define GNR_SHARED_ENUM_SUBSET(Name, Of, ...) const gnrx::StringEnum& get##Name##Enum();
#define GNR_SHARED_ENUM_READER_DECLARATION(...) __VA_OPT__(GNR_SHARED_ENUM_READER_DECLARATION_I(__VA_ARGS__))
#define GNR_SHARED_ENUM_READER_DECLARATION_I(Reader, fallback)                                                         \
    int get##Reader##Option(const gnr::AttributeMap* options);
#include "common/SharedEnums.def"
#undef GNR_SHARED_ENUM
#undef GNR_SHARED_ENUM_SUBSET
#undef GNR_SHARED_ENUM_READER_DECLARATION
#undef GNR_SHARED_ENUM_READER_DECLARATION_I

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

// The option's string value; getBaseNameDefault() for a null map, an absent key or a value of
// another type.
void getBaseNameOption(const gnr::AttributeMap* options, std::wstring& baseName);

} // namespace common
