#pragma once

#include "org_tarnwick_util/Export.h"

#include <exception>
#include <string>

// The exception of the JNI libraries. what() is the message, or with a source location
// "<message> (<file> : <line>" (no closing parenthesis).
class TARNWICK_UTIL_API Exception : public std::exception {
public:
    explicit Exception(const char* message);
    Exception(const char* message, const char* file, int line);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const char* what() const noexcept override;

private:
    std::string mMessage;
    std::string mFile; // "unknown file" when not given
    int mLine;         // -1 when not given
    std::string mWhat;
};
