/*
 * Turns status codes into fixed texts and carries a status through C++ exceptions. StatusException
 * uses the same lookup: it puts the description before its own text or, without a text, returns
 * the description alone.
 */
#include "gnr/Status.h"
#include "gnrx/StatusException.h"

#include <array>

namespace gnr {

namespace {

// Indexed by status code; 3 is unassigned.
constexpr std::array<const char*, 50> kStatusTexts = {
    "Ok.",
    "Unspecified error.",
    "Out of memory.",
    nullptr,
    "Not all initial shapes could be generated. Check generate errors.",
    "Initial shape not compatible with encoder.",
    "File not found.",
    "File already exists.",
    "Could not open file.",
    "Could not close file.",
    "Could not write to file.",
    "Could not read from file.",
    "Could not seek in file.",
    "Could not tell write position in file.",
    "Seeking not supported by callback object.",
    "Empty file.",
    "Invalid URI.",
    "StreamAdaptor not found.",
    "ResolveMapProvider not found.",
    "Decoder not found.",
    "Encoder not found.",
    "Unable to resolve.",
    "Check error parameter.",
    "Key not found.",
    "Key already taken.",
    "Key not supported.",
    "String truncated.",
    "Illegal callback object.",
    "Illegal log handler.",
    "Illegal log level.",
    "Illegal value.",
    "No rule file.",
    "No initial shape.",
    "SRB error.",
    "Not initialized.",
    "Already initialized.",
    "Inconsistent texture parameters.",
    "Canceled.",
    "Unknown attribute.",
    "Unknown rule.",
    "Arguments mismatch.",
    "Buffer to small.",
    "Unknown format.",
    "Encode failed",
    "Attributes already set.",
    "Attributes not set.",
    "Geometry already set.",
    "Geometry not set.",
    "Illegal geometry.",
    "No geometry.",
};

constexpr const char* kUnknownStatus = "Unknown status code.";

} // namespace

// The result is never null and points to a string literal, so it must not be freed.
const char* getStatusDescription(Status status) {
    const auto code = static_cast<std::uint32_t>(status); // negative values land far above 49
    // A code of -1 becomes 4294967295 and stops at the size test before the array is read. Code 3
    // is in range, but its null entry leads to the same fallback text.
    if (code >= kStatusTexts.size() || kStatusTexts[code] == nullptr)
        return kUnknownStatus;
    return kStatusTexts[code];
}

} // namespace gnr

namespace gnrx {

// mMessage stays empty, which tells what() to look the text up by status.
StatusException::StatusException(gnr::Status status) : mStatus(status) {}

// Status code 6 with the text "a.srb" gives "File not found. a.srb". The message is not empty even
// for an empty text, because the description and the space are still there.
StatusException::StatusException(gnr::Status status, const std::string& text)
    : mStatus(status), mMessage(std::string(gnr::getStatusDescription(status)) + " " + text) {}

StatusException::~StatusException() = default;

// The pointer may lead into mMessage, so it must not be used after the exception is destroyed.
const char* StatusException::what() const noexcept {
    return mMessage.empty() ? gnr::getStatusDescription(mStatus) : mMessage.c_str();
}

} // namespace gnrx
