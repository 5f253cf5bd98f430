#pragma once

#include "gnr/Export.h"
#include "gnr/LogLevel.h"
#include "gnr/Object.h"

#include <cstddef>

namespace gnr {

// A sink for log records. Register it with gnr::addLogHandler; remove it before destroying it.
class GNR_API LogHandler {
public:
    // The six real levels, fatal first.
    static const LogLevel ALL[];
    static const size_t ALL_COUNT;

    // One formatted record; `message` is valid only during the call.
    virtual void handleLogEvent(const wchar_t* message, LogLevel level) = 0;
    // The levels this handler accepts; their number goes to `count`.
    virtual const LogLevel* getAcceptedLevels(size_t* count) = 0;
    // Which parts the record text carries besides the message.
    virtual void getRecordFormat(bool* dateTime, bool* level) = 0;

    LogHandler() = default;
    LogHandler(const LogHandler&) = default;
    LogHandler& operator=(const LogHandler&) = default;
    virtual ~LogHandler();
};

// Writes "[date time] [level] message" lines as UTF-8 to standard error.
class GNR_API ConsoleLogHandler : public LogHandler, public Object {
public:
    // `levels` is not copied: it must live as long as the handler (usually LogHandler::ALL).
    static ConsoleLogHandler* create(const LogLevel* levels, size_t count);

protected:
    ConsoleLogHandler() = default;
    ~ConsoleLogHandler() override;
};

// Writes "[date time] [level] message" lines as UTF-8 to a file. The path is a file name
// pattern (placeholders such as %N are expanded; empty means "%5N.log"); the file is emptied
// when the first record arrives.
class GNR_API FileLogHandler : public LogHandler, public Object {
public:
    // `levels` is not copied: it must live as long as the handler; `path` is copied.
    static FileLogHandler* create(const LogLevel* levels, size_t count, const wchar_t* path);

    virtual const wchar_t* getFilePath() const = 0;

protected:
    FileLogHandler() = default;
    ~FileLogHandler() override;
};

} // namespace gnr
