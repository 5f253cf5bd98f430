#pragma once

#include "win32compat/Win32Compat.h"

// The variant and safe-array forms the helper library's records and properties travel in:
// one-dimensional byte arrays, system strings and 32- and 64-bit integers.
using VARTYPE = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// One dimension only; the data follows the block the array was made with.
struct SAFEARRAY {
    std::uint16_t cDims;
    std::uint16_t fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1, wReserved2, wReserved3;
    union {
        SAFEARRAY* parray;
        BSTR bstrVal;
        LONG lVal;
        std::int64_t llVal;
        std::uint8_t bVal;
    };
};

extern "C" {
// A one-dimensional array of `count` elements of the type (VT_UI1 only), zero-filled; null when
// the type is another or memory runs out.
WIN32COMPAT_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
WIN32COMPAT_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
WIN32COMPAT_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// E_INVALIDARG for a dimension other than 1, E_POINTER for null outputs.
WIN32COMPAT_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
WIN32COMPAT_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
// E_ACCESSDENIED while the data is accessed.
WIN32COMPAT_API HRESULT SafeArrayDestroy(SAFEARRAY* array);

WIN32COMPAT_API void VariantInit(VARIANT* value);
// Frees what the variant owns (its array or string) and empties it.
WIN32COMPAT_API HRESULT VariantClear(VARIANT* value);
}
