#include "obj/OBJOptions.h"

#include "common/EncoderUtils.h"

#include <vector>

const gnrx::StringEnum& getOBJMeshGranularityEnum() {
    static const int ids[] = {0, 1};
    static const gnrx::StringEnum items(common::getMeshGranularityEnum(), ids);
    return items;
}

const gnrx::StringEnum& getOBJTextureCoordinatesEnum() {
    static const int ids[] = {0, 1};
    static const gnrx::StringEnum items(common::getTextureCoordinatesEnum(), ids);
    return items;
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

#define GNR_OPTION_TABLE_STRUCT OBJOptions
#define GNR_OPTION_TABLE_FILE "obj/OBJOptions.def"
#include "common/OptionTableFunctions.inc"

#define GNR_OPTION_TABLE_STRUCT MTLOptions
#define GNR_OPTION_TABLE_FILE "obj/MTLOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace obj
