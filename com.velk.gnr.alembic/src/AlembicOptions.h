#pragma once

// The Alembic encoder's options as one typed struct, read from its table (AlembicOptions.def) with
// the table's defaults.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"

#include <span>

#include <string>

namespace alembic {

// The encoder's own option; the others are keys of the shared option set.
inline const std::wstring CELL_SIZE_KEY = L"cellSize";

struct AlembicOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "AlembicOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default: a missing key, a value of another type, an
    // enumeration value that is no enumerant and a globalOffset of another length than three
    // fall back; cellSize and maxAtlasDim are clamped into their ranges. A null map gives the
    // defaults.
    static AlembicOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const AlembicOptions&) const = default;
};

} // namespace alembic
