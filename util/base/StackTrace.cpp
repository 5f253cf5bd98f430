/*
 * Supplies a fixed placeholder as the stack-trace text.
 */
#include "util/base/StackTrace.h"

namespace util {

std::string getStackTrace() {
    return "<Stacktrace not available>";
}

} // namespace util
