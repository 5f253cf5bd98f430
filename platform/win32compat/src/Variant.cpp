#include "win32compat/Variant.h"

#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" {

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) {
    if (type != VT_UI1 || count > std::numeric_limits<ULONG>::max() - sizeof(SAFEARRAY))
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, sizeof(SAFEARRAY) + count));
    if (block == nullptr)
        return nullptr;
    auto* array = reinterpret_cast<SAFEARRAY*>(block);
    array->cDims = 1;
    array->cbElements = 1;
    array->pvData = block + sizeof(SAFEARRAY);
    array->rgsabound[0] = {count, lowerBound};
    return array;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr)
        return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (array == nullptr)
        return E_INVALIDARG;
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr)
        return E_POINTER;
    if (dimension != 1)
        return E_INVALIDARG;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr)
        return E_POINTER;
    if (dimension != 1)
        return E_INVALIDARG;
    *bound =
        static_cast<LONG>(static_cast<std::int64_t>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr)
        return S_OK;
    if (array->cLocks != 0)
        return E_ACCESSDENIED;
    // The bytes may have held a secret.
    ::explicit_bzero(array->pvData, array->rgsabound[0].cElements);
    std::free(array);
    return S_OK;
}

void VariantInit(VARIANT* value) {
    if (value != nullptr)
        std::memset(value, 0, sizeof *value);
}

HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr)
        return E_INVALIDARG;
    if (value->vt == (VT_ARRAY | VT_UI1)) {
        const HRESULT hr = SafeArrayDestroy(value->parray);
        if (FAILED(hr))
            return hr;
    } else if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    VariantInit(value);
    return S_OK;
}

} // extern "C"
