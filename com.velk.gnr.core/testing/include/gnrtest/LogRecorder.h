#pragma once

#include "gnr/Log.h"
#include "gnr/LogHandler.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gnrtest {

// A log handler of the caller's own kind that keeps every record it receives, at all six
// levels, as bare message text (no time stamp, no level word). Registering it is the caller's
// job; ScopedLogRecorder below registers itself.
class LogRecorder : public gnr::LogHandler {
public:
    using Record = std::pair<std::wstring, gnr::LogLevel>;

    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        const std::lock_guard lock(mMutex);
        records.emplace_back(message, level);
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }

    // The messages of one level, in arrival order.
    std::vector<std::wstring> lines(gnr::LogLevel level) const {
        const std::lock_guard lock(mMutex);
        std::vector<std::wstring> result;
        for (const auto& [text, recordLevel] : records)
            if (recordLevel == level)
                result.push_back(text);
        return result;
    }

    // Everything received; read it while no other thread logs.
    std::vector<Record> records;

private:
    mutable std::mutex mMutex;
};

// A LogRecorder registered for its lifetime, with the global level set to `level` meanwhile
// (the previous level comes back afterwards).
class ScopedLogRecorder : public LogRecorder {
public:
    explicit ScopedLogRecorder(gnr::LogLevel level = gnr::LOG_TRACE) : mSavedLevel(gnr::getLogLevel()) {
        gnr::setLogLevel(level);
        gnr::addLogHandler(this);
    }
    ~ScopedLogRecorder() override {
        gnr::removeLogHandler(this);
        gnr::setLogLevel(mSavedLevel);
    }
    ScopedLogRecorder(const ScopedLogRecorder&) = delete;
    ScopedLogRecorder& operator=(const ScopedLogRecorder&) = delete;

private:
    gnr::LogLevel mSavedLevel;
};

} // namespace gnrtest
