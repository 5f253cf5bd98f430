#pragma once

#include "org_tarnwick_util/Export.h"

#include <cstdarg>
#include <string>

namespace taxx {

// Where the records of Log objects go. A logger may be called from several threads at once; it
// formats the printf-style format with its argument list in its own way.
class TARNWICK_UTIL_API Logger {
public:
    // Severities are bit values.
    static const int LOG_SEVERITY_INFO = 1;
    static const int LOG_SEVERITY_WARNING = 2;
    static const int LOG_SEVERITY_ERROR = 4;

    Logger(const Logger& other);
    Logger& operator=(const Logger& other);
    virtual ~Logger();

    // A new logger of the same kind carrying `id`, allocated with new; the caller owns it.
    virtual Logger* createLogger(const std::string& id) = 0;
    // One record; `flag` is handed on unchanged to wherever the record goes.
    virtual void log(bool flag, int severity, const char* format, va_list args) = 0;
    virtual void consoleOut(const char* tag, const char* format, va_list args) = 0;
    virtual void consoleErr(const char* tag, const char* format, va_list args) = 0;

    const std::string& id() const;

protected:
    explicit Logger(const std::string& id);

    // "error" when bit 4 is set, else "warning" for bit 2, else "info" for bit 1, else "-".
    const char* severityToString(int severity) const;

private:
    std::string mId;
};

} // namespace taxx
