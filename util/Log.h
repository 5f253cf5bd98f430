#pragma once

#include "util/base/Visibility.h"

#include <string>

namespace util {

// The geometry library's log lines. Defined once, in util's tables (util/tables/Log.cpp): the
// runtime links them, exports these functions and sends the lines to its log, so every
// library's hidden copy of util reaches the one log core. Without the runtime warnings go to
// stderr as "warning: <message>" lines and debug lines nowhere.
enum class LogLevel { WARNING, DEBUG };
// Receives every line; never throws.
using LogSink = void (*)(LogLevel level, const std::wstring& message) noexcept;

// A warning.
UTIL_VISIBLE void logWarning(const std::wstring& message);
// A debug line (internal diagnostics of the geometry passes).
UTIL_VISIBLE void logDebug(const std::wstring& message);
// Sends the lines to the sink from now on (null: the default above). The runtime installs its
// log when it is loaded.
void setLogSink(LogSink sink);

} // namespace util
