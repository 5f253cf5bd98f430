#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

// Conversions into caller-owned buffers, with the buffer protocol of gnr::Object::toXML:
// `resultSize` holds the capacity in destination units (bytes, or wchar_t elements for wide
// text); it receives the result length + 1, and the status 26 "String truncated." when the
// result did not fit. Capacity 0 asks for the size (`result` may then be null). Each returns
// `result`.
class GNR_API StringUtils {
public:
    // Wide to the system code page (UTF-8 here); invalid wide values become U+FFFD. On failure
    // the size is set to 0.
    static char* toOSNarrowFromUTF16(const wchar_t* utf16String, char* result, size_t* resultSize,
                                     Status* status = nullptr);
    // System code page (UTF-8 here) to wide; invalid bytes become U+FFFD.
    static wchar_t* toUTF16FromOSNarrow(const char* osString, wchar_t* result, size_t* resultSize,
                                        Status* status = nullptr);
    // Invalid input is dropped.
    static wchar_t* toUTF16FromUTF8(const char* utf8String, wchar_t* result, size_t* resultSize,
                                    Status* status = nullptr);
    // Invalid input (lone surrogates) is dropped.
    static char* toUTF8FromUTF16(const wchar_t* utf16String, char* result, size_t* resultSize,
                                 Status* status = nullptr);
    // Every byte outside A-Z a-z 0-9 - . _ ~ : / ? # @ ! $ & ' ( ) * + , ; = becomes "%XX".
    static char* percentEncode(const char* utf8String, char* result, size_t* resultSize, Status* status = nullptr);
};

} // namespace gnr
