/*
 * Builds the exception from narrow or wide text and stores the stack-trace text at construction.
 */
#include "util/base/RuntimeErrorST.h"

#include "util/base/StackTrace.h"
#include "util/base/StringConversion.h"

namespace util {

RuntimeErrorST::RuntimeErrorST(const std::string& message)
    : std::runtime_error(message), mStackTrace(getStackTrace()) {}

// The message ends at the first zero character, where toOSNarrow stops.
RuntimeErrorST::RuntimeErrorST(const std::wstring& message)
    : std::runtime_error(toOSNarrow(message)), mStackTrace(getStackTrace()) {}

RuntimeErrorST::~RuntimeErrorST() = default;

} // namespace util
