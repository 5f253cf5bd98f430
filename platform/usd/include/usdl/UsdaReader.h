#pragma once

// USDA 1.0 text read into the layer model. Every error is a std::runtime_error
// "<file>:<line>:<column>: <what>"; a crate file is refused by its magic. At most 64 nested
// values and 1,000 nested prims.

#include "usdl/Layer.h"

#include <string>
#include <string_view>

namespace usdl {

inline constexpr int MAX_VALUE_DEPTH = 64;
inline constexpr int MAX_PRIM_DEPTH = 1000;

// `file` names the text in error messages.
SdfLayerData readUsda(std::string_view text, const std::string& file);

} // namespace usdl
