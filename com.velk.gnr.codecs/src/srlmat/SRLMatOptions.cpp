#include "srlmat/SRLMatOptions.h"

#include <vector>

namespace srlmat {

std::span<const common::OptionRow> SRLMatOptions::rows() {
    using namespace common::opt;
    static const std::vector<common::OptionRow> table{
#define GNR_OPTION GNR_OPTION_ROW
#include "srlmat/SRLMatOptions.def"
#undef GNR_OPTION
    };
    return table;
}

SRLMatOptions SRLMatOptions::read(const gnr::AttributeMap* options) {
    const std::span<const common::OptionRow> rows = SRLMatOptions::rows();
    std::size_t index = 0;
    SRLMatOptions result;
#define GNR_OPTION GNR_OPTION_READ
#include "srlmat/SRLMatOptions.def"
#undef GNR_OPTION
    return result;
}

} // namespace srlmat
