#include "rulefile/BuiltinTable.h"

#include <cstddef>
#include <iterator>

namespace srb {

namespace {

struct Row {
    BuiltinId id;
    BuiltinEntry entry;
};

constexpr Row kRows[] = {
#define GNR_BUILTIN(id, name, descriptor, floatCheck) {id, {name, descriptor, floatCheck}},
#include "rulefile/BuiltinTable.def"
};

static_assert(std::size(kRows) == kBuiltinCount, "the built-in table has one row per id");

// The ids written in the data file are for readers and generators; they must match the rows.
constexpr bool idsAreRowNumbers() {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (kRows[i].id != static_cast<BuiltinId>(i))
            return false;
    }
    return true;
}
static_assert(idsAreRowNumbers(), "built-in ids must run 0, 1, 2, ... in row order");

constexpr std::array<BuiltinEntry, kBuiltinCount> makeTable() {
    std::array<BuiltinEntry, kBuiltinCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = kRows[i].entry;
    return table;
}

} // namespace

constexpr std::array<BuiltinEntry, kBuiltinCount> BuiltinTable = makeTable();

} // namespace srb
