/*
 * Sorts the exception being handled by type and turns it into a status, a log entry and a message,
 * optionally passed on to the callbacks. It works by rethrowing inside a nested try, so with no
 * exception in flight the bare throw would end the program.
 */
#include "common/EncodeFailure.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <exception>
#include <new>

namespace common {

namespace {

// Accepts null for either text, since building a std::string from null is undefined.
std::string caughtMessage(const char* context, const char* what) {
    std::string message = context != nullptr ? context : "";
    message += " failed, exception caught: '";
    message += what != nullptr ? what : "";
    message += "'";
    return message;
}

void logMessage(const std::string& message) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % message;
}

} // namespace

gnr::Status describeCurrentException(const char* context, gnr::Status* status, std::wstring* message) {
    gnr::Status result = gnr::STATUS_UNSPECIFIED_ERROR;
    std::string text;
    try {
        // The first matching handler wins, so the specific ones stand before std::exception.
        // Placed after it, std::bad_alloc would be reported as an unspecified error.
        throw;
    } catch (const util::RuntimeErrorST& e) {
        text = caughtMessage(context, e.what());
        logMessage(text);
        gnrx::LogFormatter(gnr::LOG_ERROR, "Stacktrace: %s") % e.stackTrace();
    } catch (const gnrx::StatusException& e) {
        result = e.getStatus();
        text = caughtMessage(context, e.what());
        logMessage(text);
        gnrx::LogFormatter(gnr::LOG_ERROR, "Status code = %d = %s") % static_cast<int>(result) %
            gnr::getStatusDescription(result);
    } catch (const std::bad_alloc&) {
        // Leaves at once without building any text, as that could need memory again.
        if (status != nullptr)
            *status = gnr::STATUS_OUT_OF_MEM;
        return gnr::STATUS_OUT_OF_MEM;
    } catch (const std::exception& e) {
        text = caughtMessage(context, e.what());
        logMessage(text);
    } catch (...) {
        text = std::string(context != nullptr ? context : "") + " failed, unknown exception caught.";
        logMessage(text);
    }
    if (status != nullptr)
        *status = result;
    if (message != nullptr)
        *message = util::fromOSNarrow(text);
    return result;
}

void reportEncodeException(const char* context, std::size_t initialShapeIndex, gnr::Callbacks* callbacks) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    std::wstring message;
    describeCurrentException(context, &status, &message);
    // After running out of memory the message is still empty, so the callback receives an empty
    // text with that status.
    if (callbacks != nullptr)
        callbacks->generateError(initialShapeIndex, status, message.c_str());
}

std::wstring describeException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return util::fromOSNarrow(e.what());
    } catch (...) {
        return L"unspecified error";
    }
}

} // namespace common
