#pragma once

#include "gnr/LogHandler.h"
#include "gnr/LogLevel.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The process-wide log core: one global level and one synchronous sink per registered handler.
// A record passes the global level first, then each handler's own set of levels. Records are
// formatted on the emitting thread; a handler is called under its sink's lock, so it never
// receives two records at once.
namespace LogImpl {

// Registers a handler; registering it again changes nothing. Throws on failure.
void addHandler(gnr::LogHandler* handler);
// Throws std::runtime_error "could not find handler to remove" for an unregistered handler.
void removeHandler(gnr::LogHandler* handler);
// Removes the handler when it is registered; never throws.
void removeHandlerIfRegistered(const gnr::LogHandler* handler) noexcept;
void setLevel(gnr::LogLevel level);
gnr::LogLevel getLevel();
// Emits one record; failures of a sink reach the caller. While the thread holds its records
// (HoldRecords) the record is kept instead.
void logMessage(const std::wstring& message, gnr::LogLevel level);

// Records kept back, in the order they came: work spread over threads keeps one per task and
// emits them on the caller in task order, so the log reads as if the tasks ran there in turn.
class HeldRecords {
public:
    // Emits the kept records in order and forgets them; a record a sink fails on is dropped.
    void emit() noexcept;

private:
    friend void logMessage(const std::wstring& message, gnr::LogLevel level);
    std::vector<std::pair<std::wstring, gnr::LogLevel>> mRecords;
};

// While it lives, the records its thread emits go into the given HeldRecords.
class HoldRecords {
public:
    explicit HoldRecords(HeldRecords& into);
    ~HoldRecords();
    HoldRecords(const HoldRecords&) = delete;
    HoldRecords& operator=(const HoldRecords&) = delete;

private:
    HeldRecords* mPrevious;
};

// "trace" ... "fatal", "none", or the signed number for other values.
std::wstring levelWord(gnr::LogLevel level);

class ConsoleLogHandler final : public gnr::ConsoleLogHandler {
public:
    ConsoleLogHandler(const gnr::LogLevel* levels, std::size_t count);
    ~ConsoleLogHandler() override;

    void handleLogEvent(const wchar_t*, gnr::LogLevel) override {} // its sink writes the output
    const gnr::LogLevel* getAcceptedLevels(std::size_t* count) override;
    void getRecordFormat(bool* dateTime, bool* level) override;
    // Reports status 0 also when the text was truncated.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status = nullptr) const override;

private:
    const gnr::LogLevel* mLevels;
    std::size_t mCount;
};

class FileLogHandler final : public gnr::FileLogHandler {
public:
    FileLogHandler(const gnr::LogLevel* levels, std::size_t count, const wchar_t* path);
    ~FileLogHandler() override;

    void handleLogEvent(const wchar_t*, gnr::LogLevel) override {} // its sink writes the output
    const gnr::LogLevel* getAcceptedLevels(std::size_t* count) override;
    void getRecordFormat(bool* dateTime, bool* level) override;
    const wchar_t* getFilePath() const override;
    // Reports status 0 also when the text was truncated.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status = nullptr) const override;

private:
    const gnr::LogLevel* mLevels;
    std::size_t mCount;
    std::wstring mPath;
};

} // namespace LogImpl
