#include <TervixFileHelperLibEx/Utilities.h>

#include "Text.h"

#include <cstring>
#include <new>

namespace TervixFileHelperLibEx {

namespace {

constexpr unsigned TO_NUL = 0xFFFFFFFFu;

// The input the count names; false for a null or empty one.
template <class Char> bool inputOf(const Char* text, unsigned count, std::basic_string_view<Char>& input) {
    if (text == nullptr || count == 0)
        return false;
    if (count == TO_NUL) {
        std::size_t n = 0;
        while (text[n] != 0)
            ++n;
        input = std::basic_string_view<Char>(text, n + 1);
    } else {
        input = std::basic_string_view<Char>(text, count);
    }
    return true;
}

template <class Out, class In, class Convert>
long query(const In* text, unsigned count, unsigned* size, Convert convert) {
    if (size == nullptr)
        return E_POINTER;
    *size = 0;
    std::basic_string_view<In> input;
    if (!inputOf(text, count, input))
        return ERROR_INVALID_PARAMETER;
    const auto out = convert(input);
    if (out.size() > 0xFFFFFFFEu)
        return ERROR_INSUFFICIENT_BUFFER;
    *size = static_cast<unsigned>(out.size());
    return 0;
}

template <class Out, class In, class Convert>
long convertInto(const In* text, unsigned count, Out* buffer, unsigned capacity, Convert convert) {
    std::basic_string_view<In> input;
    if (!inputOf(text, count, input) || (buffer == nullptr && capacity != 0))
        return ERROR_INVALID_PARAMETER;
    const auto out = convert(input);
    if (out.size() > capacity)
        return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, out.data(), out.size() * sizeof(Out));
    return 0;
}

template <class Out, class In, class Convert>
long convertAllocating(const In* text, unsigned count, Out** array, unsigned* size, unsigned spare, Convert convert) {
    if (size == nullptr || array == nullptr)
        return E_POINTER;
    const long queried = query<Out>(text, count, size, convert);
    if (queried < 0)
        return queried;
    Out* fresh = new (std::nothrow) Out[std::size_t(*size) + spare]();
    if (fresh == nullptr) {
        *size = 0;
        return E_OUTOFMEMORY;
    }
    *array = fresh;
    // A failing conversion (a positive code) leaves the zero-filled array, as the query did.
    const long converted = convertInto(text, count, fresh, *size, convert);
    if (converted < 0) {
        delete[] fresh;
        *array = nullptr;
        return converted;
    }
    return 0;
}

std::string utf8Of(std::u16string_view text) {
    return win32compat::toUTF8(text);
}
std::u16string utf16Of(std::string_view text) {
    return win32compat::toUTF16(text);
}

} // namespace

long QueryUTF8Size(LPCWSTR text, unsigned count, unsigned* size) {
    try {
        return query<char>(text, count, size, utf8Of);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

long QueryWideSize(const char* text, unsigned count, unsigned* size) {
    try {
        return query<WCHAR>(text, count, size, utf16Of);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

long W2UTF8(LPCWSTR text, unsigned count, char* buffer, unsigned capacity) {
    try {
        return convertInto(text, count, buffer, capacity, utf8Of);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

long W2UTF8(LPCWSTR text, unsigned count, char** array, unsigned* size) {
    try {
        return convertAllocating(text, count, array, size, 2, utf8Of);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

long UTF82W(const char* text, unsigned count, WCHAR* buffer, unsigned capacity) {
    try {
        return convertInto(text, count, buffer, capacity, utf16Of);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

long UTF82W(const char* text, unsigned count, WCHAR** array, unsigned* size) {
    try {
        return convertAllocating(text, count, array, size, 1, utf16Of);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

} // namespace TervixFileHelperLibEx
