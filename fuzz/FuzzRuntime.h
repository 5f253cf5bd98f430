#pragma once

// The runtime of the harnesses that decode through it: started once per process.

#include "FuzzSupport.h"

#include "gnr/API.h"
#include "util/base/StringConversion.h"

#include <string>

namespace gnrfuzz {

// Starts the runtime on one plug-in path (a library or a folder of them, UTF-8) and keeps it for
// the whole process, since it cannot start twice; fails the harness with "the runtime did not
// start with <what>" when it does not start.
inline void startRuntime(const char* pluginPath, const char* what) {
    const std::wstring plugin = util::toUTF16FromUTF8(pluginPath);
    const wchar_t* paths[] = {plugin.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    static const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_NO, &status);
    if (runtime == nullptr || status != gnr::STATUS_OK)
        fail(std::string("the runtime did not start with ") + what);
}

} // namespace gnrfuzz
