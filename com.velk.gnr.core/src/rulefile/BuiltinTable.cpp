#include "rulefile/BuiltinTable.h"

#include <cstddef>
#include <iterator>

namespace srb {

namespace {

// The ids written in the data file are for readers and generators; they must match the rows.
constexpr BuiltinId kIds[] = {
#define GNR_BUILTIN(id, name, descriptor, floatCheck) id,
#include "rulefile/BuiltinTable.def"
};

static_assert(std::size(kIds) == kBuiltinCount, "the built-in table has one row per id");

constexpr bool idsAreRowNumbers() {
    for (std::size_t i = 0; i < std::size(kIds); ++i) {
        if (kIds[i] != static_cast<BuiltinId>(i))
            return false;
    }
    return true;
}
static_assert(idsAreRowNumbers(), "built-in ids must run 0, 1, 2, ... in row order");

} // namespace

} // namespace srb
