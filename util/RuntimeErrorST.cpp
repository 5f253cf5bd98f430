#include "util/RuntimeErrorST.h"

#include "util/StackTrace.h"

namespace util {

RuntimeErrorST::RuntimeErrorST(const std::string& message)
    : std::runtime_error(message), mStackTrace(getStackTrace()) {}

RuntimeErrorST::~RuntimeErrorST() = default;

} // namespace util
