/*
 * Casts the callbacks, reads options and builds command keys for the encoders, turning unusable
 * input into an exception where it is found. Option errors are logged first and then thrown as
 * STATUS_ENCODE_FAILED, while a wrong callbacks type throws a std::runtime_error with the caller's
 * text. A bad origin comes back as null instead, and the caller picks the error.
 */
#include "QNFrame.h"

#include "gnr/LogLevel.h"
#include "gnr/Status.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <cstdint>
#include <ios>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace qn {

IQNCallbacks& qnCallbacks(gnr::Callbacks* callbacks, const char* message) {
    auto* qn = dynamic_cast<IQNCallbacks*>(callbacks);
    if (qn == nullptr)
        throw std::runtime_error(message);
    return *qn;
}

const double* readOrigin(const gnr::AttributeMap& options) {
    std::size_t count = 0;
    const double* origin = options.getFloatArray(L"origin", &count);
    return (origin != nullptr && count == 3) ? origin : nullptr;
}

void failWithId(const char* format, const std::wstring& encoderId) {
    gnrx::LogFormatter(gnr::LOG_ERROR, format) % encoderId;
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

void failOption(const char* format, const std::wstring& encoderId, const wchar_t* key) {
    gnrx::LogFormatter(gnr::LOG_ERROR, format) % encoderId % key;
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

std::vector<std::int32_t> shapeIdSegment(const gnr::AttributeMap& options, const std::wstring& encoderId,
                                         std::size_t initialShapeIndex) {
    std::size_t count = 0;
    const std::int32_t* ids = options.getIntArray(L"shapeIDs", &count);
    if (ids == nullptr || count == 0)
        failOption("%1%: encode() : encoder attribute '%2%' not set or size = 0!", encoderId, L"shapeIDs");
    std::size_t at = 0;
    // Each round skips one segment and its closing -1. With {4, 7, -1, -1, 12} and index 2, the
    // first round ends at position 3, the second at 4, and the segment is {12}.
    for (std::size_t k = 0; k < initialShapeIndex && at < count; ++k) {
        while (at < count && ids[at] != -1)
            ++at;
        if (at < count)
            ++at;
    }
    // A trailing -1 opens no further segment: {5, -1} with index 1 ends at position 2, equal to
    // count, and fails. An empty segment between two -1 is legal and returns an empty vector.
    if (at >= count) {
        gnrx::LogFormatter(gnr::LOG_ERROR,
                           "%1%: encode() : encoder attribute '%2%' has illegal structure, no indices for initial "
                           "shape %3% found.") %
            encoderId % L"shapeIDs" % static_cast<unsigned long long>(initialShapeIndex);
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    std::vector<std::int32_t> segment;
    while (at < count && ids[at] != -1)
        segment.push_back(ids[at++]);
    return segment;
}

std::uint32_t count32(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    return static_cast<std::uint32_t>(count);
}

std::wstring commandKey(const wchar_t* name, const void* data) {
    std::wostringstream key;
    // std::hex without std::showbase writes no 0x.
    key << name << L",data=" << std::hex << reinterpret_cast<std::uintptr_t>(data);
    return key.str();
}

} // namespace qn
