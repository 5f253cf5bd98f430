/*
 * Defines the shared option texts, enumerations and readers by expanding SharedOptions.def and
 * SharedEnums.def through macros that are undefined again afterwards. A generated reader passes
 * its key, enumeration and fallback to readEnumOption, which turns the stored text into an id.
 * Texts and enumerations are function-local statics handed out by reference, so callers may keep
 * the reference while the library is loaded. The attribute keys are built from one common prefix.
 */
#include "common/EncoderOptions.h"

namespace common {

// Each text is a function-local static: built by the first call, thread-safely.
#define GNR_SHARED_TEXT(function, text)                                                                                \
    const std::wstring& function() {                                                                                   \
        static const std::wstring value(GNR_OPTION_UNPAREN text);                                                      \
        return value;                                                                                                  \
    }
// One table row becomes up to four accessors. Label, description and default arrive in
// parentheses, so that a comma inside them does not split the macro's arguments; GNR_SHARED_TEXT
// takes the parentheses off again, which is why the key text is wrapped in a pair here too.
#define GNR_SHARED_OPTION(Name, key, label, description, fixedDefault)                                                 \
    GNR_SHARED_TEXT(get##Name##Key, (GNR_OPTION_KEY_TEXT(key)))                                                        \
    GNR_OPTION_IF_GIVEN(label, (GNR_SHARED_TEXT(get##Name##Label, label)))                                             \
    GNR_OPTION_IF_GIVEN(description, (GNR_SHARED_TEXT(get##Name##Description, description)))                           \
    GNR_OPTION_IF_GIVEN(fixedDefault, (GNR_SHARED_TEXT(get##Name##Default, fixedDefault)))
#include "common/SharedOptions.def"
#undef GNR_SHARED_OPTION
#undef GNR_SHARED_TEXT

namespace {

// Made when the library is loaded, before any accessor can run.
const std::wstring ENCODER_ATTRIBUTE_PREFIX = std::wstring(L"/") + L"enc/";

// Looks the option's text up in the map and the text's id up in the enumeration. A null map, a
// failed or null look-up and a text the enumeration does not know all end in the fallback, without
// a message to the caller.
int readEnumOption(const gnr::AttributeMap* options, const std::wstring& key, const gnrx::StringEnum& enumeration,
                   int fallback) {
    if (options == nullptr)
        return fallback;
    // Starts as an error, so a status that is never written does not pass for success.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const wchar_t* value = options->getString(key.c_str(), &status);
    if (status != gnr::STATUS_OK || value == nullptr)
        return fallback;
    const int id = enumeration.getIdByValue(value);
    // 0 is a valid id, as GROUP_GENERAL shows, so only negative results count as unknown: 0 is
    // returned as 0, while -1 gives the fallback.
    return id < 0 ? fallback : id;
}

} // namespace

const std::wstring& getEncoderAttributePrefix() {
    return ENCODER_ATTRIBUTE_PREFIX;
}

const std::wstring& getMetaDataOrderAttributeKey() {
    // Joined once, on the first call, to "/enc/metaDataOrder"; the other attribute keys below are
    // made the same way.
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

// Overwrites baseName on every path, so the caller's earlier content never survives. An empty text
// stored under the key counts as a value and is kept; it does not bring the default back.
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

// The enumerations and readers of common/SharedEnums.def.
#define GNR_SHARED_ENUM(Name, reader, ...)                                                                             \
    const gnrx::StringEnum& get##Name##Enum() {                                                                        \
        static const gnrx::StringEnum::PodItem items[] = {__VA_ARGS__};                                                \
        static const gnrx::StringEnum value(items);                                                                    \
        return value;                                                                                                  \
    }                                                                                                                  \
    GNR_SHARED_ENUM_READER_DEFINITION(Name, GNR_OPTION_UNPAREN reader)
// A subset lists ids only and takes the rest from the enumeration it names. Calling that accessor
// inside the initialiser makes sure the full enumeration is built before the subset reads it.
#define GNR_SHARED_ENUM_SUBSET(Name, Of, ...)                                                                          \
    const gnrx::StringEnum& get##Name##Enum() {                                                                        \
        static const int ids[] = {__VA_ARGS__};                                                                        \
        static const gnrx::StringEnum value(get##Of##Enum(), ids);                                                     \
        return value;                                                                                                  \
    }
// The extra levels let the unwrapped reader argument expand and split at its comma before its
// parts are named. A row with (Foo, 2) yields getFooOption with fallback 2; a row with () leaves
// no arguments, so __VA_OPT__ drops the definition.
#define GNR_SHARED_ENUM_READER_DEFINITION(Name, ...) GNR_SHARED_ENUM_READER_DEFINITION_I(Name, __VA_ARGS__)
#define GNR_SHARED_ENUM_READER_DEFINITION_I(Name, ...)                                                                 \
    __VA_OPT__(GNR_SHARED_ENUM_READER_DEFINITION_II(Name, __VA_ARGS__))
// Name selects the enumeration and Reader the option key, so an option may be read through an
// enumeration of another name. The key accessor for Reader must exist in SharedOptions.def.
#define GNR_SHARED_ENUM_READER_DEFINITION_II(Name, Reader, fallback)                                                   \
    int get##Reader##Option(const gnr::AttributeMap* options) {                                                        \
        return readEnumOption(options, get##Reader##Key(), get##Name##Enum(), fallback);                               \
    }
#include "common/SharedEnums.def"
#undef GNR_SHARED_ENUM
#undef GNR_SHARED_ENUM_SUBSET
#undef GNR_SHARED_ENUM_READER_DEFINITION
#undef GNR_SHARED_ENUM_READER_DEFINITION_I
#undef GNR_SHARED_ENUM_READER_DEFINITION_II

} // namespace common
