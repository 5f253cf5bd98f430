#include "PortalRecords.h"

#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/SignOnSeam.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <cstring>

namespace helperlib {

namespace {

constexpr const char* TOKEN_CACHE_VALUE = "TokenCache";
constexpr const char* ORGANIZATION_VALUE = "Organization";
constexpr const char* USE_SSL_VALUE = "UseSSL";

// The current portal's SignIn sub-key, named by its host; empty when there is no portal.
std::string signInKey() {
    BSTR portal = nullptr;
    if (!signOn().GetBaseURL(URL_TYPE_PORTAL, &portal) || portal == nullptr)
        return {};
    TervixFileHelperLibEx::StripHTTP(&portal);
    const std::string host = win32compat::toUTF8(std::u16string_view(portal, SysStringLen(portal)));
    SysFreeString(portal);
    if (host.empty() || host.find('\\') != std::string::npos)
        return {};
    return std::string(TervixFileHelperLibEx::SIGN_IN_KEY) + host + "\\";
}

// The protected bytes of the record; false when it cannot be protected.
bool protect(std::u16string& record, std::vector<std::uint8_t>& bytes) {
    VARIANT protectedRecord;
    VariantInit(&protectedRecord);
    const HRESULT hr = TervixFileHelperLibEx::EncryptString(CALLER_KEY, record.c_str(), &protectedRecord);
    ui::wipe(record);
    if (FAILED(hr))
        return false;
    const auto* data = static_cast<const std::uint8_t*>(protectedRecord.parray->pvData);
    bytes.assign(data, data + protectedRecord.parray->rgsabound[0].cElements);
    VariantClear(&protectedRecord);
    return true;
}

} // namespace

bool WriteTokenToCache(LPCWSTR signInName, LPCWSTR secret, LPCWSTR referer, LPCWSTR token, std::int32_t expiry,
                       LPCWSTR organization, bool useSSL, LPCWSTR userName) {
    try {
        const std::string key = signInKey();
        if (key.empty() || !settingsstore::createKey(key))
            return false;
        const bool cached = !view(token).empty();
        std::vector<std::uint8_t> bytes;
        if (cached) {
            // Made and checked before the old cache goes: a field holding the separator would
            // shift the later ones, and a record longer than its reader takes is lost.
            std::u16string record;
            for (LPCWSTR field : {signInName, secret, referer, token}) {
                const std::u16string_view text = view(field);
                if (text.find(u'|') != std::u16string_view::npos) {
                    ui::wipe(record);
                    return false;
                }
                record.append(text);
                record += u'|';
            }
            if (view(userName).find(u'|') != std::u16string_view::npos) {
                ui::wipe(record);
                return false;
            }
            record += fromASCII(std::to_string(expiry));
            record += u'|';
            record.append(view(userName));
            record += u'|';
            // The text as its UTF-8 form reads it back.
            std::string utf8 = win32compat::toUTF8(record);
            ui::wipe(record);
            record = win32compat::toUTF16(utf8);
            ::explicit_bzero(utf8.data(), utf8.size());
            if (!protect(record, bytes) || bytes.size() > TOKEN_CACHE_LIMIT)
                return false;
        }
        settingsstore::deleteValue(key, TOKEN_CACHE_VALUE);
        settingsstore::deleteValue(key, ORGANIZATION_VALUE);
        settingsstore::deleteValue(key, USE_SSL_VALUE);
        settingsstore::writeBinary(key, TOKEN_CACHE_VALUE, bytes);
        if (!cached)
            return true;
        if (organization != nullptr)
            settingsstore::writeString(key, ORGANIZATION_VALUE, win32compat::toUTF8(view(organization)));
        settingsstore::writeDword(key, USE_SSL_VALUE, useSSL ? 1 : 0);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace helperlib
