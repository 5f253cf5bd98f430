#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <win32compat/Variant.h>

// Protection of small secrets at rest. A record is a VARIANT of VT_ARRAY | VT_UI1 holding int32
// version 3, uint32 payload length and the payload: a 12-byte random nonce, the AES-256-GCM
// cipher text of the text's UTF-8 bytes and the 16-byte tag, the 8 bytes before the payload
// authenticated with it. The key is the user's own, 32 random bytes in a file only the user can
// read. Whoever holds a record frees it with VariantClear.
class HELPERLIB_API Encrypt {
public:
    Encrypt();
    ~Encrypt();
    Encrypt(const Encrypt&) = default;
    Encrypt& operator=(const Encrypt&) = default;

    // Writes a record of the text (`levelZero` changes nothing of it). The VARIANT is emptied
    // first. E_POINTER for a null text or VARIANT; E_FAIL when the key cannot be had or the cipher
    // fails.
    HRESULT EncryptString(LPCWSTR text, VARIANT* record);
    HRESULT EncryptString(LPCWSTR text, VARIANT* record, bool levelZero);
    // Reads a record into a new string (empty, not null, for the empty text). E_POINTER for a null
    // output; E_FAIL for another VARIANT type, another version, a cut or altered record or a key
    // that is missing or unsafe.
    HRESULT DecryptString(const VARIANT& record, BSTR* text);
    // The hex form: the version in four lower-case digits, then two per payload byte.
    // E_INVALIDARG for a VARIANT of another type.
    HRESULT ToString(const VARIANT& record, BSTR* text);
    // A record from its hex form; E_INVALIDARG for text that is not such a form.
    HRESULT FromString(LPCWSTR text, VARIANT* record);
};

namespace TervixFileHelperLibEx {

// Whether the key is the library's caller key (ASCII case ignored).
HELPERLIB_API bool CheckKey(LPCWSTR key);
// Encrypt's operations behind the caller key: E_FAIL for another key, nothing read or written.
HELPERLIB_API HRESULT EncryptString(LPCWSTR key, LPCWSTR text, VARIANT* record);
HELPERLIB_API HRESULT DecryptString(LPCWSTR key, VARIANT record, BSTR* text);

} // namespace TervixFileHelperLibEx
