/*
 * Turns the exception being handled into a status, a log entry and an optional message.
 * handleApiException has classify rethrow and sort the exception, then publishes what was gathered
 * in a Classified. Both must run inside a catch block, because a bare throw with no exception in
 * flight ends the program.
 */
#include "support/ApiException.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <boost/format.hpp>

#include <new>
#include <optional>

namespace util {

namespace {

// Starts out as an unspecified error, so a status is there even if nothing gets filled in.
struct Classified {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    std::optional<std::string> message; // none for memory exhaustion
    std::optional<std::string> detail;  // the further error line
};

// The status is set before anything that may fail, so a failure while building the texts
// leaves the right status behind.
void classify(const char* callName, Classified& c) {
    // The first matching handler wins, so std::exception has to stay behind std::bad_alloc, which
    // derives from it.
    try {
        throw;
    } catch (const RuntimeErrorST& e) {
        c.status = gnr::STATUS_UNSPECIFIED_ERROR;
        c.message = formatApiExceptionMessage(callName, e.what());
        c.detail = (boost::format("Stacktrace: %s") % e.stackTrace()).str();
    } catch (const gnrx::StatusException& e) {
        c.status = e.getStatus();
        c.message = formatApiExceptionMessage(callName, e.what());
        c.detail = (boost::format("Status code = %d = %s") % static_cast<int>(e.getStatus()) %
                    gnr::getStatusDescription(e.getStatus()))
                       .str();
    } catch (const std::bad_alloc&) {
        c.status = gnr::STATUS_OUT_OF_MEM;
    } catch (const std::exception& e) {
        c.status = gnr::STATUS_UNSPECIFIED_ERROR;
        c.message = formatApiExceptionMessage(callName, e.what());
    } catch (...) {
        c.status = gnr::STATUS_UNSPECIFIED_ERROR;
        c.message = formatApiExceptionMessage(callName, nullptr);
    }
}

} // namespace

// A null exceptionText selects the wording for exceptions that carry no text.
std::string formatApiExceptionMessage(const char* callName, const char* exceptionText) {
    if (exceptionText != nullptr)
        return (boost::format("%s failed, exception caught: '%s'") % callName % exceptionText).str();
    return (boost::format("%s failed, unknown exception caught.") % callName).str();
}

gnr::Status handleApiException(const char* callName, gnr::Status* status, std::wstring* message) noexcept {
    Classified c;
    try {
        classify(callName != nullptr ? callName : "(unknown)", c);
        if (c.message) {
            // Written to the caller before logging, so a failing logger does not cost the caller
            // the message. After memory exhaustion there is no text, and the caller's string stays
            // untouched.
            const std::wstring wide = fromOSNarrow(*c.message);
            if (message != nullptr)
                *message = wide;
            // The text goes in as an argument and not as the format, so percent signs inside it
            // are not interpreted.
            gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % wide;
            if (c.detail)
                gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % fromOSNarrow(*c.detail);
        }
    } catch (...) {
        // Building or logging the message failed: the logging ends here, the status still goes out.
    }
    const gnr::Status result = c.status;
    if (status != nullptr)
        *status = result;
    return result;
}

gnr::Status handleApiExceptionToStatus(const char* callName, gnr::Status* status) noexcept {
    return handleApiException(callName, status, nullptr);
}

} // namespace util
