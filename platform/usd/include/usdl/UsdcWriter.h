#pragma once

// A layer model as a binary USD (crate) file: version 0.8.0, or 0.9.0 when the layer holds time
// codes (the first version that has them). Sections and index lists are compressed as the format
// defines, and so are arrays of 16 numbers or more.

#include "usdl/Layer.h"

#include <string>

namespace usdl {

// std::invalid_argument, before anything is returned, for a prim name, a prim type, a metadata key
// or a variant set name that is no identifier, a property name that is no ":"-joined identifier
// and an attribute value that is not of its attribute's type.
std::string writeUsdc(const SdfLayerData& layer);

} // namespace usdl
