/*
 * Declares four option structs whose fields come from table files, so a row added to a table also
 * becomes a field. A local macro gives each struct the same static functions and comparison, and
 * is removed at the end to keep it out of including files.
 */
#pragma once

// The option tables of the JPG, PNG, TIFF and RAW texture encoders (<Format>Options.def) as
// typed structs, read with the tables' defaults (common::readOption).

#include "common/OptionTable.h"
#include "common/raster/TextureEncoderOptions.h"

#include "gnr/AttributeMap.h"

#include <span>

namespace textures {

// The defaulted comparison goes field by field, so every field type a table brings in must itself
// be comparable with ==.
#define GNR_TEXTURE_ENCODER_TABLE(Struct)                                                                              \
    static Struct read(const gnr::AttributeMap* options);                                                              \
    static std::span<const common::OptionRow> rows();                                                                  \
    bool operator==(const Struct&) const = default;

struct JPGOptions {
// GNR_OPTION decides what a table row expands to; here it yields a field. It is undefined after
// each table so that the next struct can set it again.
#define GNR_OPTION GNR_OPTION_FIELD
#include "textures/JPGOptions.def"
#undef GNR_OPTION
    GNR_TEXTURE_ENCODER_TABLE(JPGOptions)
};

struct PNGOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "textures/PNGOptions.def"
#undef GNR_OPTION
    GNR_TEXTURE_ENCODER_TABLE(PNGOptions)
};

struct TIFFOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "textures/TIFFOptions.def"
#undef GNR_OPTION
    GNR_TEXTURE_ENCODER_TABLE(TIFFOptions)
};

struct RAWOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "textures/RAWOptions.def"
#undef GNR_OPTION
    GNR_TEXTURE_ENCODER_TABLE(RAWOptions)
};

#undef GNR_TEXTURE_ENCODER_TABLE

} // namespace textures
