// The string protection's readers of stored records: the input as a record's bytes (DecryptString),
// as its hex form (FromString, then ToString and DecryptString) and, as a text, through a round
// trip. What must hold: a record read back is only ever the one written (a forged or altered
// record is refused), the hex form reads back as written in lower case, and the round trip gives
// the text again.
#include <TervixFileHelperLibEx/Encrypt.h>

#include "helperlib/util/ProtectionKey.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A key of the run, kept in memory.
class RunKey final : public helperlib::ProtectionKeySource {
public:
    HRESULT load(helperlib::ProtectionKey& key) override {
        key.fill(0x5A);
        return S_OK;
    }
    HRESULT loadOrCreate(helperlib::ProtectionKey& key) override { return load(key); }
};

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "gnr fuzz finding: %s\n", what);
    std::abort();
}

bool lowerHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static RunKey key;
    helperlib::setProtectionKeySource(&key);
    Encrypt protection;

    VARIANT record;
    VariantInit(&record);
    record.vt = VT_ARRAY | VT_UI1;
    record.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (size > 0)
        std::memcpy(record.parray->pvData, data, size);
    BSTR text = nullptr;
    if (protection.DecryptString(record, &text) == S_OK)
        finding("a record not written here was read");
    if (text != nullptr)
        finding("a refused record handed out a text");
    VariantClear(&record);

    const std::u16string wide = win32compat::toUTF16(std::string(reinterpret_cast<const char*>(data), size));
    const std::u16string plain = wide.substr(0, wide.find(u'\0')); // what a C text of it holds
    if (protection.FromString(plain.c_str(), &record) == S_OK) {
        BSTR hex = nullptr;
        if (protection.ToString(record, &hex) != S_OK)
            finding("a record from its hex form has no hex form");
        std::u16string lower = plain;
        for (char16_t& c : lower)
            c = c >= u'A' && c <= u'F' ? static_cast<char16_t>(c + 32) : c;
        if (std::u16string(hex, SysStringLen(hex)) != lower)
            finding("the hex form changed");
        SysFreeString(hex);
        for (char16_t c : lower) {
            if (!lowerHex(c))
                finding("a hex form of other characters was read");
        }
        if (protection.DecryptString(record, &text) == S_OK)
            finding("a record from a hex form was read");
        VariantClear(&record);
    }

    if (protection.EncryptString(plain.c_str(), &record) != S_OK)
        finding("a text could not be protected");
    if (protection.DecryptString(record, &text) != S_OK || std::u16string(text, SysStringLen(text)) != plain)
        finding("the round trip changed the text");
    SysFreeString(text);
    VariantClear(&record);
    return 0;
}
