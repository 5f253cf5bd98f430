#pragma once

// What the six encoders share: the callbacks cast, option reads that never fall back to
// defaults, the shape-id segments, command keys and the errorHandling guard.

#include "qn/IQNCallbacks.h"

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qn {

// The callbacks as IQNCallbacks; std::runtime_error with the message otherwise.
IQNCallbacks& qnCallbacks(gnr::Callbacks* callbacks, const char* message);

// The three values of `origin`, or null when the key is missing or holds another count.
const double* readOrigin(const gnr::AttributeMap& options);

// The ids of the initial shape's segment of `shapeIDs`; logs and throws status 43 when the
// option is empty or has no segment for the index.
std::vector<std::int32_t> shapeIdSegment(const gnr::AttributeMap& options, const std::wstring& encoderId,
                                         std::size_t initialShapeIndex);

// Logs at level error "<format>" with the id and throws gnrx::StatusException 43.
[[noreturn]] void failWithId(const char* format, const std::wstring& encoderId);
// "%1%: encode() : encoder attribute '%2%' ...": the id and the key, then status 43.
[[noreturn]] void failOption(const char* format, const std::wstring& encoderId, const wchar_t* key);

// A count as IQNCallbacks takes it: gnrx::StatusException 43 above 2^32 - 1 instead of wrapping.
std::uint32_t count32(std::size_t count);

// The key, ",data=", then the address as hexadecimal digits without prefix.
std::wstring commandKey(const wchar_t* name, const void* data);

// Creates the iterator; with `errorHandling` 2 a failure gives null instead of passing on.
template <class Create> auto createGuarded(const gnr::AttributeMap& options, Create&& create) -> decltype(create()) {
    try {
        return create();
    } catch (...) {
        if (options.getInt(L"errorHandling") == 2)
            return nullptr;
        throw;
    }
}

} // namespace qn
