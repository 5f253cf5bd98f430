#pragma once

// The OBJ and MTL encoders' options as typed structs, each read from its table
// (OBJOptions.def, MTLOptions.def) with the table's defaults.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <span>

// Items AS_GENERATED and PER_MATERIAL of the mesh granularity enumeration.
const gnrx::StringEnum& getOBJMeshGranularityEnum();
// Items NONE and FIRST of the texture coordinates enumeration.
const gnrx::StringEnum& getOBJTextureCoordinatesEnum();

namespace obj {

struct OBJOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "obj/OBJOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption); a null map gives the
    // defaults.
    static OBJOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const OBJOptions&) const = default;
};

struct MTLOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "obj/MTLOptions.def"
#undef GNR_OPTION

    static MTLOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const MTLOptions&) const = default;
};

} // namespace obj

// The OBJ encoder's readers of its three enumerations with subsets of their own: the ids of
// obj::OBJOptions::read.
int getOBJMeshGranularityOption(const gnr::AttributeMap* options);
int getOBJTextureCoordinatesOption(const gnr::AttributeMap* options);
int getOBJFacesWithHolesOption(const gnr::AttributeMap* options);
