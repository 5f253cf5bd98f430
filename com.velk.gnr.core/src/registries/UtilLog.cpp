#include "util/Log.h"

#include "gnr/Log.h"

namespace util {

void logWarning(const std::wstring& message) {
    // gnr::log reports its own failures only through its status: a warning must never throw.
    gnr::log(message.c_str(), gnr::LOG_WARNING);
}

void logDebug(const std::wstring& message) {
    gnr::log(message.c_str(), gnr::LOG_DEBUG);
}

} // namespace util
