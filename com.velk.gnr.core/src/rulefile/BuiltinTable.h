#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace srb {

// Row number of the built-in table; compiled rule files are linked to these ids and the
// built-in dispatch selects its handler by them.
using BuiltinId = std::int32_t;

inline constexpr BuiltinId kBuiltinCount = 683;
// Marks "no built-in running" (and any id the dispatch must ignore).
inline constexpr BuiltinId kNoBuiltin = kBuiltinCount;

struct BuiltinEntry {
    std::string_view name;       // as compiled rule files reference it, e.g. "_$dot_add"
    std::string_view descriptor; // class-file method descriptor, e.g. "(DD)D"
    bool floatCheck;             // D and FA arguments are checked for NaN and infinity
};

// Every built-in in id order, from BuiltinTable.def (from which the dispatch is generated as
// well). Constant so that handlers and the dispatch read signatures at compile time.
inline constexpr std::array<BuiltinEntry, kBuiltinCount> BuiltinTable = {{
#define GNR_BUILTIN(id, name, descriptor, floatCheck) BuiltinEntry{name, descriptor, floatCheck},
#include "rulefile/BuiltinTable.def"
}};

} // namespace srb
