#include "org_tarnwick_util/Exception.h"

namespace {

std::string text(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

} // namespace

Exception::Exception(const char* message)
    : mMessage(text(message)), mFile("unknown file"), mLine(-1), mWhat(mMessage) {}

Exception::Exception(const char* message, const char* file, int line)
    : mMessage(text(message)), mFile(file != nullptr ? file : "unknown file"), mLine(line),
      mWhat(mMessage + " (" + mFile + " : " + std::to_string(line)) {}

Exception::Exception(const Exception& other) = default;

Exception& Exception::operator=(const Exception& other) = default;

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    return mWhat.c_str();
}
