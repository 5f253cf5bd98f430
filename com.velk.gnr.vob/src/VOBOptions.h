#pragma once

// The VOB encoder's options as a typed struct read from its table (VOBOptions.def), the reduced
// enumerations it offers, and the writers of its defaults and annotations.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/StringEnum.h"

#include <span>

// The encoder's id and its file extension.
inline constexpr const wchar_t* VOB_ENCODER_ID = L"com.velk.gnr.codecs.VOBEncoder";
inline constexpr const wchar_t* VOB_FILE_EXTENSION = L".vob";

// AS_GENERATED (0) and PER_MATERIAL (1) of the mesh granularity.
const gnrx::StringEnum& getVOBMeshGranularityEnum();
// SET_MISSING (2) and SET_ALL (3) of the vertex normals: look items up by id, never by position.
const gnrx::StringEnum& getVOBVertexNormalsEnum();
// NONE (0) and FIRST (1) of the texture coordinates.
const gnrx::StringEnum& getVOBTextureCoordinatesEnum();

namespace vob {

struct VOBOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "VOBOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption: an enumeration's id, a
    // clamped precision or atlas dimension); a null map gives the defaults.
    static VOBOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const VOBOptions&) const = default;
};

} // namespace vob

// The defaults of every option but errorFallback (the factory's), in table order.
void setVOBEncoderDefaultOptions(gnr::AttributeMapBuilder& builder);
// The annotations of every option but errorFallback, in table order: label, description, order,
// group, then enumerants, range, 3D point or hidden.
void annotateVOBEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator);
