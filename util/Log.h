#pragma once

#include "util/base/Visibility.h"

#include <string>

namespace util {

// A warning in the runtime's log. Defined only by the runtime library, so every library's
// hidden copy of util reaches the one log core.
UTIL_VISIBLE void logWarning(const std::wstring& message);
// A debug line in the runtime's log (internal diagnostics of the geometry passes).
UTIL_VISIBLE void logDebug(const std::wstring& message);

} // namespace util
