#pragma once

#include "util/base/Visibility.h"

#include <stdexcept>
#include <string>

namespace util {

// The exception of the geometry library and the runtime for internal failures:
// a message plus the stack-trace text recorded when it was made.
class UTIL_VISIBLE RuntimeErrorST : public std::runtime_error {
public:
    explicit RuntimeErrorST(const std::string& message);
    // A wide message is kept in the system code page.
    explicit RuntimeErrorST(const std::wstring& message);
    RuntimeErrorST(const RuntimeErrorST&) = default;
    RuntimeErrorST& operator=(const RuntimeErrorST&) = default;
    ~RuntimeErrorST() override;

    const std::string& stackTrace() const noexcept { return mStackTrace; }

private:
    std::string mStackTrace;
};

} // namespace util
