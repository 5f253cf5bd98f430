#pragma once

#include "gnr/Export.h"
#include "gnr/LogHandler.h"
#include "gnr/LogLevel.h"
#include "gnr/Status.h"

namespace gnr {

// Registers a handler with the process-wide log core (again: no change). 28 for null.
GNR_API Status addLogHandler(LogHandler* handler);
// 28 for null or a handler that is not registered.
GNR_API Status removeLogHandler(LogHandler* handler);
// Logs `message` verbatim at `level`. 30 for a null message.
GNR_API Status log(const wchar_t* message, LogLevel level);
// Records below `level` are dropped; the value is not validated.
GNR_API Status setLogLevel(LogLevel level);
// The global level; LOG_NO before one was set.
GNR_API LogLevel getLogLevel(Status* status = nullptr);

} // namespace gnr
