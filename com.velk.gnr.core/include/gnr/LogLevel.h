#pragma once

#include <cstdint>

namespace gnr {

// Severity of a log record. LOG_NO as the global level lets none of the six real levels through.
// Any 32-bit value passes through the log core unchecked.
enum LogLevel : std::int32_t {
    LOG_TRACE = 0,
    LOG_DEBUG = 1,
    LOG_INFO = 2,
    LOG_WARNING = 3,
    LOG_ERROR = 4,
    LOG_FATAL = 5,
    LOG_NO = 1000
};

} // namespace gnr
