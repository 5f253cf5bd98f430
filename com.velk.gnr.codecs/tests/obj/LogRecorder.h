/*
 * Collects log messages with their levels from construction to destruction, so a test declares a
 * recorder before the code whose messages it wants. Events are stored under a mutex, and readers
 * get copies.
 */
#pragma once

#include "gnr/Log.h"
#include "gnr/LogHandler.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace objtest {

// Keeps the log records of its lifetime.
class LogRecorder : public gnr::LogHandler {
public:
    // The members are already built when this body runs, so an event may arrive at once.
    LogRecorder() { gnr::addLogHandler(this); }
    ~LogRecorder() override { gnr::removeLogHandler(this); }

    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mRecords.emplace_back(message, level);
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        // Static, so the returned pointer stays valid after the call.
        static const gnr::LogLevel levels[] = {gnr::LOG_TRACE,   gnr::LOG_DEBUG, gnr::LOG_INFO,
                                               gnr::LOG_WARNING, gnr::LOG_ERROR, gnr::LOG_FATAL};
        *count = 6;
        return levels;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }

    std::vector<std::pair<std::wstring, gnr::LogLevel>> records() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRecords;
    }
    // Messages at the level, in order.
    std::vector<std::wstring> at(gnr::LogLevel level) {
        // Works on the copy from records() and takes no lock itself, as locking the non-recursive
        // mutex twice would deadlock.
        std::vector<std::wstring> out;
        for (const auto& r : records())
            if (r.second == level)
                out.push_back(r.first);
        return out;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<std::wstring, gnr::LogLevel>> mRecords;
};

} // namespace objtest
