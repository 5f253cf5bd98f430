#pragma once

// USDA 1.0 text of a layer model: deterministic, numbers in their shortest round-trip text,
// strings and asset paths quoted as the text format needs.

#include "usdl/Layer.h"

#include <string>

namespace usdl {

// std::invalid_argument, before any text is made, for a prim name, a prim type, a metadata key
// or a variant set name that is no identifier, a property name that is no ":"-joined
// identifier, a string holding NUL and an attribute value that is not of its attribute's type.
std::string writeUsda(const SdfLayerData& layer);

// The text of one value as USDA writes it after "=": "1", "(1, 2, 3)", "[0.5, 1]", "None", ...
std::string formatValue(const VtValue& value);
// The type name USDA gives the value's C++ type ("float3", "int[]", "dictionary"); empty for an
// empty value or a block.
std::string typeNameOf(const VtValue& value);

} // namespace usdl
