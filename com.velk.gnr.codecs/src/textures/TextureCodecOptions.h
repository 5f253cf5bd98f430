#pragma once

// The LERC and DXT texture encoders' options as typed structs, each read from its table
// (LercOptions.def, DxtOptions.def) with the table's defaults.

#include "common/OptionTable.h"
#include "common/raster/TextureEncoderOptions.h"
#include "textures/TextureRowPick.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <span>
#include <string>

namespace textures {

// Id 0 "LERC_V1" ("Lerc Version 1"), id 1 "LERC_V2" ("Lerc Version 2").
const gnrx::StringEnum& getLercVersionEnum();
enum LercVersion : int { LERC_V1 = 0, LERC_V2 = 1 };

struct LercOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "textures/LercOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default; a null map gives the defaults.
    static LercOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const LercOptions&) const = default;
};

struct DxtOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "textures/DxtOptions.def"
#undef GNR_OPTION

    static DxtOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const DxtOptions&) const = default;
};

// The key of "lercVersion".
const std::wstring& getLercVersionKey();

// What the validators of both encoders do with "textureName": when the given options hold it as
// a string, it is written back, "texture.ext" in place of an empty text.
void completeTextureName(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder);

} // namespace textures
