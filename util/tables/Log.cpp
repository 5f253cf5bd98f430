// util's log lines: to the sink installed by the runtime (its log), else warnings to stderr.
#include "util/Log.h"

#include "util/base/StringConversion.h"

#include <atomic>
#include <cstdio>

namespace util {

namespace {

constinit std::atomic<LogSink> installedSink{nullptr};

void emit(LogLevel level, const std::wstring& message) noexcept {
    if (const LogSink sink = installedSink.load(std::memory_order_acquire)) {
        sink(level, message);
        return;
    }
    if (level != LogLevel::WARNING)
        return;
    // Logging never throws: a message that cannot be converted or written is dropped.
    try {
        const std::string line = "warning: " + toOSNarrow(message) + "\n";
        std::fputs(line.c_str(), stderr);
    } catch (...) {
    }
}

} // namespace

void setLogSink(LogSink sink) {
    installedSink.store(sink, std::memory_order_release);
}

void logWarning(const std::wstring& message) {
    emit(LogLevel::WARNING, message);
}

void logDebug(const std::wstring& message) {
    emit(LogLevel::DEBUG, message);
}

} // namespace util
