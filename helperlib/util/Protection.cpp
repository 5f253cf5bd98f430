/*
 * Turns text into an encrypted, authenticated byte record held in a VARIANT, turns it back, and
 * converts records to and from hexadecimal text. Text passes through UTF-8 and AES-256-GCM under
 * the key of protectionKeySource(), which the encrypting path may create and the decrypting path
 * may not. The Encrypt methods wrap the inner functions and turn exceptions into HRESULTs. The
 * free functions compare the caller key first, then use a short-lived Encrypt object;
 * decryptRecordBytes reaches them with a temporary VARIANT. Both directions share one record
 * layout, so a change to it must be made in both.
 */
#include <TervixFileHelperLibEx/Encrypt.h>

#include "ProtectionKey.h"
#include "Text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace helperlib {

namespace {

constexpr std::int32_t RECORD_VERSION = 3;
// A record is the version (4 bytes), the payload length (4 bytes), then the payload: nonce,
// ciphertext, tag. Three bytes of UTF-8 give a payload of 12 + 3 + 16 = 31 and a record of 39
// bytes.
constexpr std::size_t HEADER_SIZE = 8;
constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;
constexpr VARTYPE RECORD_TYPE = VT_ARRAY | VT_UI1;

// The key, wiped when it goes.
struct KeyHolder {
    ProtectionKey key{};
    ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

// Bytes that held a secret, wiped when they go.
struct SecretBytes {
    // Fill this once and don't let it grow afterwards: a reallocation would free the old buffer
    // without wiping it.
    std::vector<std::uint8_t> bytes;
    ~SecretBytes() {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

struct CipherContext {
    // May be null when memory runs out; both users test it before the first cipher call, and
    // freeing null does nothing.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Writes both fields low byte first whatever the host's byte order, so a length of 31 becomes 1F
// 00 00 00. The version is made unsigned before it is shifted.
void writeHeader(std::uint8_t* out, std::int32_t version, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(version) >> (8 * i));
        out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
}

// Reads what writeHeader wrote, byte by byte, so `in` needs no alignment. The casts come before
// the shifts because a high byte of 0x80 or more would not fit a signed int.
std::uint32_t readUInt32(const std::uint8_t* in) {
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// The record's bytes, accessed for the life of the view.
class RecordView {
public:
    // Accepts exactly a one-dimensional byte array; with anything else the view stays closed with
    // size 0, so callers must test open() before they read data().
    explicit RecordView(const VARIANT& record) {
        if (record.vt != RECORD_TYPE || record.parray == nullptr || record.parray->cDims != 1)
            return;
        array_ = record.parray;
        if (FAILED(SafeArrayAccessData(array_, &data_))) {
            // Forgetting the array keeps the destructor from releasing an access that was never
            // obtained.
            array_ = nullptr;
            return;
        }
        size_ = array_->rgsabound[0].cElements;
    }
    ~RecordView() {
        if (array_ != nullptr)
            SafeArrayUnaccessData(array_);
    }
    // A copy would release the same access twice.
    RecordView(const RecordView&) = delete;
    RecordView& operator=(const RecordView&) = delete;

    bool open() const { return array_ != nullptr; }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(data_); }
    std::size_t size() const { return size_; }

private:
    SAFEARRAY* array_ = nullptr;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Puts the bytes into the VARIANT as a record array.
HRESULT storeRecord(const std::vector<std::uint8_t>& bytes, VARIANT* record) {
    // The VARIANT is written only after the array is complete, so a failure leaves it as it was.
    // On success it owns the array, and its former content is overwritten without being freed.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (array == nullptr)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return E_FAIL;
    }
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    // The access must end before the array is handed over, because a locked array cannot be
    // destroyed by its new owner.
    SafeArrayUnaccessData(array);
    record->vt = RECORD_TYPE;
    record->parray = array;
    return S_OK;
}

HRESULT encrypt(LPCWSTR text, VARIANT* record) {
    if (record == nullptr)
        return E_POINTER;
    // From here each failure leaves the caller an empty VARIANT. VariantInit frees nothing, so the
    // caller must clear an earlier record first.
    VariantInit(record);
    if (text == nullptr)
        return E_POINTER;
    SecretBytes plain;
    {
        // The UTF-8 string is a second copy of the secret and is wiped here, as its own destructor
        // would not do so.
        std::string utf8 = win32compat::toUTF8(view(text));
        plain.bytes.assign(utf8.begin(), utf8.end());
        OPENSSL_cleanse(utf8.data(), utf8.size());
    }
    const std::size_t payload = NONCE_SIZE + plain.bytes.size() + TAG_SIZE;
    // OpenSSL takes lengths as int and the header stores 32 bits; this limit keeps the casts below
    // from losing anything.
    if (payload > static_cast<std::size_t>(std::numeric_limits<int>::max()) - HEADER_SIZE)
        return E_FAIL;
    KeyHolder key;
    if (FAILED(protectionKeySource().loadOrCreate(key.key)))
        return E_FAIL;

    std::vector<std::uint8_t> out(HEADER_SIZE + payload);
    // The header must be complete before encryption starts, because it is authenticated along with
    // the text.
    writeHeader(out.data(), RECORD_VERSION, static_cast<std::uint32_t>(payload));
    std::uint8_t* nonce = out.data() + HEADER_SIZE;
    std::uint8_t* cipherText = nonce + NONCE_SIZE;
    std::uint8_t* tag = cipherText + plain.bytes.size();
    CipherContext c;
    int n = 0;
    int finalLength = 0;
    // The order matters: cipher, nonce length, key and nonce, header, text, final step, tag. The
    // header goes in with a null output, so it is authenticated but not encrypted, and a changed
    // version or length makes decryption fail. The nonce is drawn anew for each record because GCM
    // must not reuse one under the same key; equal texts therefore give different records. Empty
    // text skips its update and still gets a tag, giving a 36-byte record.
    const bool ok =
        c.ctx != nullptr && RAND_bytes(nonce, static_cast<int>(NONCE_SIZE)) == 1 &&
        EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_SIZE), nullptr) == 1 &&
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(c.ctx, nullptr, &n, out.data(), static_cast<int>(HEADER_SIZE)) == 1 &&
        (plain.bytes.empty() ||
         EVP_EncryptUpdate(c.ctx, cipherText, &n, plain.bytes.data(), static_cast<int>(plain.bytes.size())) == 1) &&
        EVP_EncryptFinal_ex(c.ctx, cipherText + plain.bytes.size(), &finalLength) == 1 && finalLength == 0 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_SIZE), tag) == 1;
    if (!ok)
        return E_FAIL;
    return storeRecord(out, record);
}

HRESULT decrypt(const VARIANT& record, BSTR* text) {
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    // The pointers below lead into the caller's array, so this view has to live until the function
    // returns.
    const RecordView bytes(record);
    if (!bytes.open() || bytes.size() < HEADER_SIZE)
        return E_FAIL;
    const std::uint8_t* data = bytes.data();
    if (static_cast<std::int32_t>(readUInt32(data)) != RECORD_VERSION)
        return E_FAIL;
    const std::size_t payload = readUInt32(data + 4);
    // The stored length must match the real one, and the payload must hold at least nonce and tag,
    // 28 bytes. Without the second test the subtraction for cipherLength could wrap around.
    if (payload != bytes.size() - HEADER_SIZE || payload < NONCE_SIZE + TAG_SIZE)
        return E_FAIL;
    KeyHolder key;
    // Uses load, not loadOrCreate: a newly made key could not open an existing record.
    if (FAILED(protectionKeySource().load(key.key)))
        return E_FAIL;

    const std::uint8_t* nonce = data + HEADER_SIZE;
    const std::uint8_t* cipherText = nonce + NONCE_SIZE;
    const std::size_t cipherLength = payload - NONCE_SIZE - TAG_SIZE;
    std::uint8_t tag[TAG_SIZE];
    std::memcpy(tag, cipherText + cipherLength, TAG_SIZE);
    SecretBytes plain;
    // The spare byte keeps the buffer non-empty, so the output pointers are valid even for a
    // record of empty text.
    plain.bytes.resize(cipherLength + 1);
    CipherContext c;
    int n = 0;
    int finalLength = 0;
    // The update writes plaintext before anything is verified; only the final call compares the
    // tag, which must be set before it. Nothing from `plain` may be used until `ok` is known.
    const bool ok = c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_SIZE), nullptr) == 1 &&
                    EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.key.data(), nonce) == 1 &&
                    EVP_DecryptUpdate(c.ctx, nullptr, &n, data, static_cast<int>(HEADER_SIZE)) == 1 &&
                    (cipherLength == 0 || EVP_DecryptUpdate(c.ctx, plain.bytes.data(), &n, cipherText,
                                                            static_cast<int>(cipherLength)) == 1) &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_SIZE), tag) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, plain.bytes.data() + cipherLength, &finalLength) == 1;
    if (!ok)
        return E_FAIL;
    // The length is passed explicitly because the buffer has a spare byte. This wide copy is wiped
    // by hand below, and the system string then belongs to the caller.
    std::u16string wide =
        win32compat::toUTF16(std::string_view(reinterpret_cast<const char*>(plain.bytes.data()), cipherLength));
    *text = newBSTR(wide);
    ::explicit_bzero(wide.data(), wide.size() * sizeof(char16_t));
    return *text != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Gives the digit's value, 0 to 15, in either case, or -1, which callers must test before
// combining digits.
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

} // namespace helperlib

Encrypt::Encrypt() = default;
Encrypt::~Encrypt() = default;

HRESULT Encrypt::EncryptString(LPCWSTR text, VARIANT* record) {
    return EncryptString(text, record, false);
}

HRESULT Encrypt::EncryptString(LPCWSTR text, VARIANT* record, bool /*levelZero*/) {
    // No exception leaves the method; bad_alloc is caught first so that it keeps its own result
    // code.
    try {
        return helperlib::encrypt(text, record);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT Encrypt::DecryptString(const VARIANT& record, BSTR* text) {
    try {
        return helperlib::decrypt(record, text);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Writes the low 16 bits of the version as four digits, then two digits for each payload byte:
// version 3 with the bytes 1F A0 gives "00031fa0". The length field is left out because FromString
// works it out from the text. Nothing is decrypted, so no key is needed.
HRESULT Encrypt::ToString(const VARIANT& record, BSTR* text) {
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    if (record.vt != (VT_ARRAY | VT_UI1))
        return E_INVALIDARG;
    try {
        const helperlib::RecordView bytes(record);
        if (!bytes.open() || bytes.size() < helperlib::HEADER_SIZE)
            return E_FAIL;
        static constexpr char16_t DIGITS[] = u"0123456789abcdef";
        const std::uint32_t version = helperlib::readUInt32(bytes.data());
        std::u16string out;
        out.reserve(4 + 2 * (bytes.size() - helperlib::HEADER_SIZE));
        for (int shift = 12; shift >= 0; shift -= 4)
            out += DIGITS[(version >> shift) & 15u];
        for (std::size_t i = helperlib::HEADER_SIZE; i < bytes.size(); ++i) {
            out += DIGITS[bytes.data()[i] >> 4];
            out += DIGITS[bytes.data()[i] & 15u];
        }
        *text = helperlib::newBSTR(out);
        return *text != nullptr ? S_OK : E_OUTOFMEMORY;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Rebuilds the record that ToString wrote. Only the form of the text is checked here; version,
// minimum length and tag are left to decryption.
HRESULT Encrypt::FromString(LPCWSTR text, VARIANT* record) {
    if (text == nullptr || record == nullptr)
        return E_POINTER;
    VariantInit(record);
    try {
        const std::u16string_view hex = helperlib::view(text);
        // Four version digits are required and the rest must come in pairs; "0003" alone passes
        // and gives a record with just a header.
        if (hex.size() < 4 || hex.size() % 2 != 0)
            return E_INVALIDARG;
        std::uint32_t version = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int d = helperlib::hexDigit(hex[i]);
            if (d < 0)
                return E_INVALIDARG;
            version = version << 4 | static_cast<std::uint32_t>(d);
        }
        const std::size_t count = (hex.size() - 4) / 2;
        std::vector<std::uint8_t> bytes(helperlib::HEADER_SIZE + count);
        helperlib::writeHeader(bytes.data(), static_cast<std::int32_t>(version), static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            // Payload digits start after the version, so byte 1 comes from positions 6 and 7.
            const int hi = helperlib::hexDigit(hex[4 + 2 * i]);
            const int lo = helperlib::hexDigit(hex[5 + 2 * i]);
            if (hi < 0 || lo < 0)
                return E_INVALIDARG;
            bytes[helperlib::HEADER_SIZE + i] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        return helperlib::storeRecord(bytes, record);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

namespace TervixFileHelperLibEx {

bool CheckKey(LPCWSTR key) {
    return key != nullptr && helperlib::equalsIgnoreCase(helperlib::view(key), helperlib::CALLER_KEY);
}

HRESULT EncryptString(LPCWSTR key, LPCWSTR text, VARIANT* record) {
    if (!CheckKey(key))
        return E_FAIL;
    Encrypt protection;
    return protection.EncryptString(text, record);
}

// The VARIANT is passed by value but still refers to the caller's array, which is not freed here.
HRESULT DecryptString(LPCWSTR key, VARIANT record, BSTR* text) {
    if (!CheckKey(key))
        return E_FAIL;
    Encrypt protection;
    return protection.DecryptString(record, text);
}

} // namespace TervixFileHelperLibEx

namespace helperlib {

HRESULT decryptRecordBytes(const std::vector<std::uint8_t>& bytes, BSTR* text) {
    VARIANT record;
    VariantInit(&record);
    record.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (record.parray == nullptr)
        return E_OUTOFMEMORY;
    // The type is set only once the array exists, so the VARIANT never claims an array it lacks.
    record.vt = VT_ARRAY | VT_UI1;
    if (!bytes.empty())
        std::memcpy(record.parray->pvData, bytes.data(), bytes.size());
    const HRESULT hr = TervixFileHelperLibEx::DecryptString(CALLER_KEY, record, text);
    // Frees the temporary array on success and failure alike; `text` is a separate allocation.
    VariantClear(&record);
    return hr;
}

} // namespace helperlib
