#pragma once

#include <string>

namespace util {

// Text stored as the stack trace of a RuntimeErrorST. This build records none.
std::string getStackTrace();

} // namespace util
