/*
 * Formats a log call into one string and appends it to a process-wide list that a test drains with
 * take(). The list and its mutex are function-local statics shared by every instance, so records
 * from loggers made through createLogger land in the same place.
 */
#pragma once

// A default logger for the bridge's tests that keeps every record as "severity|text".

#include "org_tarnwick_util/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qntest {

class RecordingLogger : public taxx::Logger {
public:
    explicit RecordingLogger(const std::string& id) : taxx::Logger(id) {}
    taxx::Logger* createLogger(const std::string& id) override { return new RecordingLogger(id); }
    void log(bool, int severity, const char* format, va_list args) override {
        // Text beyond 4095 characters is cut off. Formatting into the stack buffer is done before
        // the lock is taken.
        char text[4096];
        std::vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> lock(mutex());
        kept().push_back(std::to_string(severity) + "|" + text);
    }
    void consoleOut(const char*, const char*, va_list) override {}
    void consoleErr(const char*, const char*, va_list) override {}

    // The records since the last call, taken out.
    static std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<std::string> taken;
        taken.swap(kept());
        return taken;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& kept() {
        static std::vector<std::string> records;
        return records;
    }
};

} // namespace qntest
