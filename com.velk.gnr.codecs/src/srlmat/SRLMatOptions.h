#pragma once

// The SRL material encoder's options as a typed struct, read from its table (SRLMatOptions.def)
// with the table's defaults: a missing "baseName" reads as "srlmat_default_name".

#include "common/EncoderUtils.h"
#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"

#include <span>

namespace srlmat {

struct SRLMatOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "srlmat/SRLMatOptions.def"
#undef GNR_OPTION

    static SRLMatOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const SRLMatOptions&) const = default;
};

} // namespace srlmat
