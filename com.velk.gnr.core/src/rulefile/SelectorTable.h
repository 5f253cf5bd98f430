#pragma once

// The selector table at compile time: every selector value of SRLEnums.def in row order, and the
// number of a value by its names, e.g. sel::value("AxisWorld", "world$up") == 6; a typo in either
// name is a compile error. The runtime look-ups (SRLEnums) are filled from the same rows.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace srb::sel {

struct Row {
    std::string_view type;  // simple class name, e.g. "AreaSelector"
    std::string_view value; // e.g. "object$front"
};

inline constexpr Row kRows[] = {
#define GNR_SELECTOR(type, value) Row{type, value},
#include "rulefile/SRLEnums.def"
};

inline constexpr std::size_t kRowCount = std::size(kRows);

namespace detail {

// Numbers are counted among a type's rows, so they must be adjacent.
constexpr bool typesAreContiguous() {
    for (std::size_t i = 1; i < kRowCount; ++i) {
        if (kRows[i].type == kRows[i - 1].type)
            continue;
        for (std::size_t j = 0; j + 1 < i; ++j) {
            if (kRows[j].type == kRows[i].type)
                return false;
        }
    }
    return true;
}

} // namespace detail

static_assert(detail::typesAreContiguous(), "the rows of a selector type must be adjacent");

// Whether a selector type of that name exists.
constexpr bool hasType(std::string_view type) {
    for (const Row& row : kRows) {
        if (row.type == type)
            return true;
    }
    return false;
}

// The number of `value` within selector type `type`: its position among the type's rows.
consteval std::int32_t value(std::string_view typeName, std::string_view valueName) {
    if (!hasType(typeName))
        throw "no selector type of this name";
    std::int32_t number = 0;
    for (const Row& row : kRows) {
        if (row.type != typeName)
            continue;
        if (row.value == valueName)
            return number;
        ++number;
    }
    throw "the selector type has no value of this name";
}

} // namespace srb::sel
