/*
 * Records the stack trace during construction, so it shows where the error object was made rather
 * than where it is caught.
 */
#include "util/RuntimeErrorST.h"

#include "util/StackTrace.h"
#include "util/StringConversion.h"

namespace util {

RuntimeErrorST::RuntimeErrorST(const std::string& message)
    : std::runtime_error(message), mStackTrace(getStackTrace()) {}

RuntimeErrorST::RuntimeErrorST(const std::wstring& message)
    : std::runtime_error(toOSNarrow(message)), mStackTrace(getStackTrace()) {}

RuntimeErrorST::~RuntimeErrorST() = default;

} // namespace util
