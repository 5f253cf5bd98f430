#pragma once

#include "org_tarnwick_util/Logger.h"

namespace rcp {

// Forwards records and console output to the static methods of the Java class
// org/tarnwick/rcp/Log, on whatever thread logs (a native thread is attached on first use).
// Never throws into the code that logged: a record that cannot be delivered (no VM, no Java
// class or method yet, no memory) is dropped, and the Java class is looked for again at the next
// record. A Java exception thrown by the called method is described and cleared.
class RCPLogger final : public taxx::Logger {
public:
    explicit RCPLogger(const std::string& id);

    taxx::Logger* createLogger(const std::string& id) override;
    // Formatted into 16384 bytes; a longer text becomes "Error Message too long, dropped".
    void log(bool flag, int severity, const char* format, va_list args) override;
    // Formatted into 64 KiB, or the power of two up to 8 MiB the text needs; a text that does
    // not fit 8 MiB becomes "[ERROR] Output too long, dropped.".
    void consoleOut(const char* tag, const char* format, va_list args) override;
    // Formatted into 16384 bytes; a longer text becomes "[ERROR] Output too long, dropped.".
    void consoleErr(const char* tag, const char* format, va_list args) override;
};

} // namespace rcp
