#pragma once

#include "gnr/Export.h"

#include <string>
#include <vector>

namespace gnrx {

class Material;

namespace MaterialUtils {

// The material as rule-language attribute texts: short name, value text, name, value ... of
// every built-in attribute with the shader last, or with onlySet only those the material sets
// itself. std::invalid_argument for a material of another implementation.
GNR_API std::vector<std::wstring> getMaterialAsSRLStrings(const Material& material, bool onlySet);

} // namespace MaterialUtils

} // namespace gnrx
