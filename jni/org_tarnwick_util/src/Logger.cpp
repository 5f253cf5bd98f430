#include "org_tarnwick_util/Logger.h"

namespace taxx {

const int Logger::LOG_SEVERITY_INFO;
const int Logger::LOG_SEVERITY_WARNING;
const int Logger::LOG_SEVERITY_ERROR;

Logger::Logger(const std::string& id) : mId(id) {}

Logger::Logger(const Logger& other) = default;

Logger& Logger::operator=(const Logger& other) = default;

Logger::~Logger() = default;

const std::string& Logger::id() const {
    return mId;
}

const char* Logger::severityToString(int severity) const {
    if ((severity & LOG_SEVERITY_ERROR) != 0) {
        return "error";
    }
    if ((severity & LOG_SEVERITY_WARNING) != 0) {
        return "warning";
    }
    if ((severity & LOG_SEVERITY_INFO) != 0) {
        return "info";
    }
    return "-";
}

} // namespace taxx
