#pragma once

// A selector as a built-in handler receives it: its number within its selector type, typed by
// the type's name, so that a handler of an AxisWorld argument takes sel::Selector<"AxisWorld">
// and compares it only with values of that type.

#include "rulefile/SelectorTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace srb::sel {

// A selector type's name as a template argument; "AxisWorld" converts to it.
template <std::size_t N> struct TypeName {
    char chars[N]{};

    consteval TypeName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = name[i];
    }
    // From a name of N - 1 characters (the built-in dispatch reads it from a descriptor).
    consteval explicit TypeName(std::string_view name) {
        for (std::size_t i = 0; i + 1 < N; ++i)
            chars[i] = name[i];
    }

    constexpr std::string_view view() const { return {chars, N - 1}; }
};

template <TypeName Type> class Selector {
    static_assert(hasType(Type.view()), "no selector type of this name");

public:
    static constexpr std::string_view typeName = Type.view();

    // A number as rules carry it: -1 stands for a name the selector type does not have.
    constexpr explicit Selector(std::int32_t number) noexcept : mValue(number) {}

    // The value of a name, e.g. Selector<"AxisWorld">::of("world$x"); a compile error on a typo.
    static consteval Selector of(std::string_view valueName) { return Selector(sel::value(typeName, valueName)); }

    constexpr std::int32_t value() const noexcept { return mValue; }

    friend constexpr bool operator==(Selector, Selector) = default;
    // With a constant of sel::value(...).
    friend constexpr bool operator==(Selector s, std::int32_t number) noexcept { return s.mValue == number; }

private:
    std::int32_t mValue;
};

} // namespace srb::sel
