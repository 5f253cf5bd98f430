/*
 * Converts strings between wide, UTF-8, OS narrow and percent-encoded form into buffers the caller
 * supplies. Each public function passes its conversion as a lambda to convertInto, which checks
 * the arguments, converts, delivers the text and reports the status. They share no state, so calls
 * may come in any order.
 */
#include "gnr/StringUtils.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "util/base/PercentEncoding.h"
#include "util/base/StringConversion.h"

#include <stdexcept>

namespace gnr {

namespace {

// Converts the whole source, then delivers it by the buffer protocol; failures go through the
// API convention under `callName`.
template <typename Source, typename Result, typename Convert>
Result* convertInto(const char* callName, const Source* source, Result* result, size_t* resultSize, Status* status,
                    Convert convert, bool zeroSizeOnFailure) {
    // A null argument is thrown into the catch below, so it is reported the same way as a failed
    // conversion.
    try {
        if (source == nullptr)
            throw std::invalid_argument("source string is null");
        if (resultSize == nullptr)
            throw std::invalid_argument("result size pointer is null");
        // The conversion finishes before copyToBuffer starts, so one that throws leaves the
        // caller's buffer untouched.
        const Status delivered = util::copyToBuffer(convert(source), result, resultSize);
        // The protocol can report a status other than OK without throwing. That status goes to the
        // caller as it is, and the size is not zeroed.
        if (status != nullptr)
            *status = delivered;
    } catch (...) {
        util::handleApiException(callName, status);
        // resultSize is tested again because it may itself be the null pointer that led here.
        if (zeroSizeOnFailure && resultSize != nullptr)
            *resultSize = 0;
    }
    // This is the caller's own pointer, after a failure as well, so only the status tells whether
    // the call worked.
    return result;
}

} // namespace

// The one conversion that asks for a size of 0 after an exception; the others do not reset it.
char* StringUtils::toOSNarrowFromUTF16(const wchar_t* utf16String, char* result, size_t* resultSize, Status* status) {
    return convertInto(
        "gnr::StringUtils::toOSNarrowFromUTF16", utf16String, result, resultSize, status,
        [](const wchar_t* s) { return util::toOSNarrow(s); }, true);
}

wchar_t* StringUtils::toUTF16FromOSNarrow(const char* osString, wchar_t* result, size_t* resultSize, Status* status) {
    return convertInto(
        "gnr::StringUtils::toUTF16FromOSNarrow", osString, result, resultSize, status,
        [](const char* s) { return util::fromOSNarrow(s); }, false);
}

wchar_t* StringUtils::toUTF16FromUTF8(const char* utf8String, wchar_t* result, size_t* resultSize, Status* status) {
    return convertInto(
        "gnr::StringUtils::toUTF16FromUTF8", utf8String, result, resultSize, status,
        [](const char* s) { return util::toUTF16FromUTF8(s); }, false);
}

char* StringUtils::toUTF8FromUTF16(const wchar_t* utf16String, char* result, size_t* resultSize, Status* status) {
    return convertInto(
        "gnr::StringUtils::toUTF8FromUTF16", utf16String, result, resultSize, status,
        [](const wchar_t* s) { return util::toUTF8FromUTF16(s); }, false);
}

char* StringUtils::percentEncode(const char* utf8String, char* result, size_t* resultSize, Status* status) {
    return convertInto(
        "gnr::StringUtils::percentEncode", utf8String, result, resultSize, status,
        [](const char* s) { return util::percentEncode(s); }, false);
}

} // namespace gnr
