#pragma once

#include "org_tarnwick_util/Export.h"
#include "org_tarnwick_util/Logger.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

// A named logging facade. Records go to a per-name logger that the process-wide default logger
// makes at this Log's first record and that stays with the Log for its life; until a default
// logger is installed (setDefaultLogger), a null logger drops everything. The constructor touches
// no shared state, so Log objects may be statics of libraries loaded in any order.
//
// Locks: the per-name logger mutex (one for all Log objects), then the default-logger mutex;
// nothing takes them the other way round. Records are delivered with no lock held.
class TARNWICK_UTIL_API Log {
public:
    explicit Log(const std::string& name);
    // A copy carries the name only: it makes its own logger at its first record.
    Log(const Log& other);
    Log& operator=(const Log& other);
    virtual ~Log();

    void error(bool flag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void warning(bool flag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void info(bool flag, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Console output through the default logger; not silenced by disableLogger.
    static void consoleOut(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void consoleErr(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void vconsoleOut(const char* tag, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    static void vconsoleErr(const char* tag, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Silence or restore error, warning and info of every Log at once.
    static void enableLogger();
    static void disableLogger();

    // Installs `logger` as the default logger; an empty pointer keeps the current one.
    static void setDefaultLogger(std::shared_ptr<taxx::Logger> logger);

    // Tracing is compiled out: these do nothing.
    static const bool mTracing;
    static void trace(const char* format, ...);
    static void vtrace(const char* format, va_list args);
    static void hexdump(const void* data, std::size_t size);
    static void stacktrace(int depth);

    // Chosen at load: a file named by QN_TRACE_PATH (emptied at load; QN_TRACE_OVERWRITE changes
    // nothing visible), else standard output. Nothing in this library writes to it.
    static std::ostream& tout;

private:
    // The default logger after taking `replacement` (when not empty). Callers keep the returned
    // owner while they use the logger, so a concurrent replacement cannot destroy it under them.
    static std::shared_ptr<taxx::Logger> getDefaultLogger(std::shared_ptr<taxx::Logger> replacement);
    taxx::Logger& getLogger();

    std::string mName;
    taxx::Logger* mLogger;

    static std::atomic<bool> mEnabled;
};
