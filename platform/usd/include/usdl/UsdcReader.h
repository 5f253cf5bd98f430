#pragma once

// Binary USD (crate) layers, versions 0.4.0 to 0.9.0, read into the same layer model as USDA
// text. A file that breaks the format is a std::runtime_error "USD crate file is corrupt: <what>";
// another version is "unsupported USD crate file version <major.minor.patch>". Every offset,
// count and index is checked against the file before use, decoded sizes are limited to 64 times
// the file size (and 64 MiB), and nested values and prims are bounded as in the USDA reader.

#include "usdl/Layer.h"

#include <string_view>

namespace usdl {

// True when the bytes start with the crate magic "PXR-USDC".
bool isUsdc(std::string_view bytes);

SdfLayerData readUsdc(std::string_view bytes);

} // namespace usdl
