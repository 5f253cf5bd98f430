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

std::span<const common::OptionRow> OBJOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "obj/OBJOptions.def"
#undef GNR_OPTION
    };
    return table;
}

OBJOptions OBJOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = OBJOptions::rows();
    std::size_t index = 0;
    OBJOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "obj/OBJOptions.def"
#undef GNR_OPTION
    return result;
}

std::span<const common::OptionRow> MTLOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "obj/MTLOptions.def"
#undef GNR_OPTION
    };
    return table;
}

MTLOptions MTLOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = MTLOptions::rows();
    std::size_t index = 0;
    MTLOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "obj/MTLOptions.def"
#undef GNR_OPTION
    return result;
}

} // namespace obj
