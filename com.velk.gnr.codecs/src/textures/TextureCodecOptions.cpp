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

std::span<const common::OptionRow> LercOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "textures/LercOptions.def"
#undef GNR_OPTION
    };
    return table;
}

LercOptions LercOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = LercOptions::rows();
    std::size_t index = 0;
    LercOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "textures/LercOptions.def"
#undef GNR_OPTION
    return result;
}

std::span<const common::OptionRow> DxtOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "textures/DxtOptions.def"
#undef GNR_OPTION
    };
    return table;
}

DxtOptions DxtOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = DxtOptions::rows();
    std::size_t index = 0;
    DxtOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "textures/DxtOptions.def"
#undef GNR_OPTION
    return result;
}

const std::wstring& getLercVersionKey() {
    static const std::wstring key = L"lercVersion";
    return key;
}

void completeTextureName(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder) {
    const std::wstring& key = TextureEncoderOptions::getTextureNameKey();
    if (options == nullptr || options->getType(key.c_str()) != gnr::Attributable::PT_STRING)
        return;
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const wchar_t* name = options->getString(key.c_str(), &status);
    const bool empty = status != gnr::STATUS_OK || name == nullptr || *name == L'\0';
    builder.setString(key.c_str(), empty ? L"texture.ext" : name);
}

} // namespace textures
