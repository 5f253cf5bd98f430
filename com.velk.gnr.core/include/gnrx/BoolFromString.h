#pragma once

#include "gnr/Export.h"

#include <string>

namespace gnrx {

// True (1) for "1", "yes" and "true" in any mix of ASCII letter cases, else false (0). The
// result does not depend on the process locale.
GNR_API unsigned char boolFromString(const std::wstring& text);
GNR_API unsigned char boolFromString(const std::string& text);

} // namespace gnrx
