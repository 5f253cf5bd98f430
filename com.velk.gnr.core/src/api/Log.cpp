/*
 * Connects the public logging interface to LogImpl, which does the work behind every call. The
 * create functions return new handler objects, and a handler is then added or removed by its
 * pointer. The free functions let no exception out: each one becomes a status, or, when the level
 * is read, a fallback value.
 */
#include "gnr/Log.h"

#include "log/LogImpl.h"

#include <exception>

namespace gnr {

// Every level a handler can be given at once; LOG_NO is not among them. ALL_COUNT must be changed
// together with this list, as users of the array rely on it for the length.
const LogLevel LogHandler::ALL[] = {LOG_FATAL, LOG_ERROR, LOG_WARNING, LOG_INFO, LOG_DEBUG, LOG_TRACE};
const size_t LogHandler::ALL_COUNT = 6;

LogHandler::~LogHandler() = default;
ConsoleLogHandler::~ConsoleLogHandler() = default;
FileLogHandler::~FileLogHandler() = default;

ConsoleLogHandler* ConsoleLogHandler::create(const LogLevel* levels, size_t count) {
    return new LogImpl::ConsoleLogHandler(levels, count);
}

FileLogHandler* FileLogHandler::create(const LogLevel* levels, size_t count, const wchar_t* path) {
    return new LogImpl::FileLogHandler(levels, count, path);
}

// The logging entry points report their own failures only through their status: logging about
// a failure of the log core could fail the same way.

Status addLogHandler(LogHandler* handler) {
    if (handler == nullptr)
        return STATUS_ILLEGAL_LOG_HANDLER;
    try {
        LogImpl::addHandler(handler);
        return STATUS_OK;
    } catch (const std::exception&) {
        // A standard exception is taken as a refusal of the handler; anything else thrown is
        // reported as unspecified.
        return STATUS_ILLEGAL_LOG_HANDLER;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

Status removeLogHandler(LogHandler* handler) {
    if (handler == nullptr)
        return STATUS_ILLEGAL_LOG_HANDLER;
    try {
        LogImpl::removeHandler(handler);
        return STATUS_OK;
    } catch (const std::exception&) {
        return STATUS_ILLEGAL_LOG_HANDLER;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

Status log(const wchar_t* message, LogLevel level) {
    if (message == nullptr)
        return STATUS_ILLEGAL_VALUE;
    try {
        LogImpl::logMessage(message, level);
        return STATUS_OK;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

Status setLogLevel(LogLevel level) {
    try {
        LogImpl::setLevel(level);
        return STATUS_OK;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

LogLevel getLogLevel(Status* status) {
    try {
        const LogLevel level = LogImpl::getLevel();
        if (status != nullptr)
            *status = STATUS_OK;
        return level;
    } catch (...) {
        if (status != nullptr)
            *status = STATUS_UNSPECIFIED_ERROR;
        // Returned on failure, so a caller that passes no status cannot tell it from a level that
        // was really set.
        return LOG_NO;
    }
}

} // namespace gnr
