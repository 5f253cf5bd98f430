#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The small part of the Windows programming model that the helper library's interface keeps:
// UTF-16 text, length-prefixed system strings, HRESULT values and the critical section.
#define WIN32COMPAT_API __attribute__((visibility("default")))

using WCHAR = char16_t;
using OLECHAR = char16_t;
using BSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using LANGID = std::uint16_t;
using UINT = std::uint32_t;

// Recursive, as the system's critical section is.
using CRITICAL_SECTION = std::recursive_mutex;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);

// A 16-bit truth value: -1 true, 0 false.
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}
inline constexpr bool FAILED(HRESULT result) {
    return result < 0;
}

// The ids of the standard dialog buttons, which end a modal dialog as its result.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// System error codes the conversions answer.
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_INSUFFICIENT_BUFFER = 122;

// System strings: a 32-bit byte length in front of the text and a NUL after it. Null is the
// empty string. All return null when memory runs out.
extern "C" {
WIN32COMPAT_API BSTR SysAllocString(const OLECHAR* text);
WIN32COMPAT_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
WIN32COMPAT_API UINT SysStringLen(BSTR text);
WIN32COMPAT_API void SysFreeString(BSTR text);
}

namespace win32compat {

// Length of a NUL-terminated UTF-16 text; 0 for null.
std::size_t length(const char16_t* text);

// UTF-16 to UTF-8 and back; malformed input (lone surrogates, bad UTF-8 sequences) becomes
// U+FFFD, as the system's UTF-8 code page does without flags.
std::string toUTF8(std::u16string_view text);
std::u16string toUTF16(std::string_view text);

} // namespace win32compat
