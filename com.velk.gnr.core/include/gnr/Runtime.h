#pragma once

#include "gnr/Export.h"
#include "gnr/LogLevel.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

// Starts the runtime, once per process: sets the log level, logs the runtime's name and version
// at info, registers the built-in extensions and loads the extension libraries found under the
// plug-in paths (each a directory, searched recursively, or one library file; wide, UTF-8 on the
// file system). `pluginPaths` may be null only when `pluginPathCount` is 0 (else 30 "Illegal
// value."). Paths that do not exist and libraries that cannot be used are logged and skipped; any
// other file-system error fails the start.
//
// Returns the library handle, or null with the failure status: 35 "Already initialized." once
// the runtime was started (also after it was shut down). A failed start leaves the runtime new,
// so it may be tried again.
//
// Destroying the handle shuts the runtime down for the rest of the process. The caller destroys
// it only when no other call into the runtime is running and no generation worker is still busy;
// the runtime does not detect a violation.
GNR_API const Object* init(const wchar_t* const* pluginPaths, size_t pluginPathCount, LogLevel logLevel,
                           Status* status = nullptr);

} // namespace gnr
