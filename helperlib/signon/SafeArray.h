#pragma once

#include <win32compat/Variant.h>

// A byte view of a VARIANT that holds a byte array (a protected record). The VARIANT keeps the
// array; the view only reads it while accessed.
namespace TervixFileHelperLibEx {

class SafeArray {
public:
    explicit SafeArray(const VARIANT& value);
    virtual ~SafeArray();
    SafeArray(const SafeArray&) = delete;
    SafeArray& operator=(const SafeArray&) = delete;

    // The first element; null when the VARIANT holds no byte array.
    void* AccessData();
    // The elements of the first dimension (0 without array).
    ULONG GetCount() const;
    void UnaccessData();

private:
    VARTYPE m_vt;
    SAFEARRAY* m_parray;
    void* m_pData = nullptr;
    ULONG m_lCount = 0;
    bool m_bAccessed = false;
};

} // namespace TervixFileHelperLibEx
