// The geometry library's log lines go to the runtime's log.
#include "util/Log.h"

#include "gnr/Log.h"

namespace core {

namespace {

void runtimeLog(util::LogLevel level, const std::wstring& message) noexcept {
    // gnr::log reports its own failures only through its status: a warning must never throw.
    gnr::log(message.c_str(), level == util::LogLevel::WARNING ? gnr::LOG_WARNING : gnr::LOG_DEBUG);
}

// Installed when the runtime is loaded (a store of one pointer, which cannot fail).
[[maybe_unused]] const bool installed = (util::setLogSink(&runtimeLog), true);

} // namespace

} // namespace core
