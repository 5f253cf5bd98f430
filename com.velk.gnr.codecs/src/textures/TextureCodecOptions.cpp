/*
 * Defines the functions behind the LERC and DXT option structs by including one shared source
 * twice, each time under a different struct and table name. Beside them stand the LERC version
 * enum and the rule that fills in a missing texture name.
 */
#include "textures/TextureCodecOptions.h"

#include <vector>

namespace textures {

const gnrx::StringEnum& getLercVersionEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {LERC_V1, L"LERC_V1", L"Lerc Version 1"},
        {LERC_V2, L"LERC_V2", L"Lerc Version 2"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

#define GNR_OPTION_TABLE_STRUCT LercOptions
#define GNR_OPTION_TABLE_FILE "textures/LercOptions.def"
#include "common/OptionTableFunctions.inc"

#define GNR_OPTION_TABLE_STRUCT DxtOptions
#define GNR_OPTION_TABLE_FILE "textures/DxtOptions.def"
#include "common/OptionTableFunctions.inc"

const std::wstring& getLercVersionKey() {
    static const std::wstring key = L"lercVersion";
    return key;
}

void completeTextureName(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder) {
    const std::wstring& key = TextureEncoderOptions::getTextureNameKey();
    // Without a string under the key the builder stays untouched, so no name is invented.
    if (options == nullptr || options->getType(key.c_str()) != gnr::Attributable::PT_STRING)
        return;
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const wchar_t* name = options->getString(key.c_str(), &status);
    // A failed read, a null pointer and an empty text count alike: "" becomes "texture.ext",
    // "wall.png" stays as it is.
    const bool empty = status != gnr::STATUS_OK || name == nullptr || *name == L'\0';
    builder.setString(key.c_str(), empty ? L"texture.ext" : name);
}

} // namespace textures
