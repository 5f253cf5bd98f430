#pragma once

#include "util/Visibility.h"

#include <string>

namespace util {

// A warning in the runtime's log. Defined only by the runtime library, so every library's
// hidden copy of util reaches the one log core.
UTIL_VISIBLE void logWarning(const std::wstring& message);

} // namespace util
