/*
 * Looks up value type names in a constant table expanded from ValueTypes.def. The table holds
 * scalar rows only; findValueTypeName derives the array form of a row when the text ends in "[]".
 */
#include "usdl/ValueTypeName.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace usdl {

namespace {

constexpr SdfValueTypeName ROWS[] = {
#define USDL_VALUE_TYPE(Name, text, element, components, shape, role)                                                  \
    SdfValueTypeName{text, ValueElement::element, components, ValueShape::shape, ValueRole::role, false},
#include "usdl/ValueTypes.def"
#undef USDL_VALUE_TYPE
};

} // namespace

const SdfValueTypeNameTable* SdfValueTypeNamesAccess::operator->() const {
    // Built on first use, so static initializers elsewhere can call this in any order.
    static const SdfValueTypeNameTable table;
    return &table;
}

std::optional<SdfValueTypeName> findValueTypeName(std::string_view text) {
    // "float3[]" is looked up as "float3". A bare "[]" fails the size test and is searched for as
    // it stands.
    const bool array = text.size() > 2 && text.ends_with("[]");
    const std::string_view scalar = array ? text.substr(0, text.size() - 2) : text;
    const auto row = std::find_if(std::begin(ROWS), std::end(ROWS),
                                  [&](const SdfValueTypeName& name) { return name.GetScalarText() == scalar; });
    if (row == std::end(ROWS))
        return std::nullopt;
    return array ? row->GetArrayType() : *row;
}

std::size_t valueTypeCount() {
    return std::size(ROWS);
}

} // namespace usdl
