#include "textures/TextureEncoderTables.h"

#include <vector>

namespace textures {

std::span<const common::OptionRow> JPGOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "textures/JPGOptions.def"
#undef GNR_OPTION
    };
    return table;
}

JPGOptions JPGOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = JPGOptions::rows();
    std::size_t index = 0;
    JPGOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "textures/JPGOptions.def"
#undef GNR_OPTION
    return result;
}

std::span<const common::OptionRow> PNGOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "textures/PNGOptions.def"
#undef GNR_OPTION
    };
    return table;
}

PNGOptions PNGOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = PNGOptions::rows();
    std::size_t index = 0;
    PNGOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "textures/PNGOptions.def"
#undef GNR_OPTION
    return result;
}

std::span<const common::OptionRow> TIFFOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "textures/TIFFOptions.def"
#undef GNR_OPTION
    };
    return table;
}

TIFFOptions TIFFOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = TIFFOptions::rows();
    std::size_t index = 0;
    TIFFOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "textures/TIFFOptions.def"
#undef GNR_OPTION
    return result;
}

std::span<const common::OptionRow> RAWOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "textures/RAWOptions.def"
#undef GNR_OPTION
    };
    return table;
}

RAWOptions RAWOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = RAWOptions::rows();
    std::size_t index = 0;
    RAWOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "textures/RAWOptions.def"
#undef GNR_OPTION
    return result;
}

} // namespace textures
