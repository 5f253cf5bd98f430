/*
 * Supplies the OBJ enumerations, single-option readers and the table functions of both option
 * structs. Each reader reads the whole table and returns one field, so its default is the struct's
 * own.
 */
#include "obj/OBJOptions.h"

#include "common/EncoderUtils.h"

#include <vector>

const gnrx::StringEnum& getOBJMeshGranularityEnum() {
    return common::getMeshGranularityNoInstancedEnum();
}

const gnrx::StringEnum& getOBJTextureCoordinatesEnum() {
    return common::getTextureCoordinatesNoAllEnum();
}

int getOBJMeshGranularityOption(const gnr::AttributeMap* options) {
    return obj::OBJOptions::read(options).meshGranularity;
}

int getOBJTextureCoordinatesOption(const gnr::AttributeMap* options) {
    return obj::OBJOptions::read(options).textureCoordinates;
}

int getOBJFacesWithHolesOption(const gnr::AttributeMap* options) {
    return obj::OBJOptions::read(options).facesWithHoles;
}

namespace obj {

// The include below expands once for each struct; these macros tell it which struct and which
// rows.
#define GNR_OPTION_TABLE_STRUCT OBJOptions
#define GNR_OPTION_TABLE_FILE "obj/OBJOptions.def"
#include "common/OptionTableFunctions.inc"

#define GNR_OPTION_TABLE_STRUCT MTLOptions
#define GNR_OPTION_TABLE_FILE "obj/MTLOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace obj
