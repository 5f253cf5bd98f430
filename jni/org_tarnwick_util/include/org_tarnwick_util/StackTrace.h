#pragma once

#include "org_tarnwick_util/Export.h"

#include <mutex>
#include <string>

// The calling thread's stack as text, with source files and lines from the debug information.
class TARNWICK_UTIL_API StackTrace {
public:
    static StackTrace& instance();

    // "Stacktrace:\n", then for each of at most 64 return addresses (the first inside this
    // function) "0x<16 lower-case hex digits> : <file> : <line>\n", or "<?>" for the location when
    // the address has no line information. Addresses are resolved one at a time under the mutex.
    std::string getCurrentStackTrace();

    StackTrace(const StackTrace&) = delete;
    StackTrace& operator=(const StackTrace&) = delete;

private:
    StackTrace();
    ~StackTrace();

    std::mutex mMutex;
};
