#include "PortalRecords.h"
#include "TokenRecord.h"

#include <TervixFileHelperLibEx/URLTokenManager.h>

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
// The most characters of "Organization" that are read.
constexpr std::size_t ORGANIZATION_LIMIT = 2046;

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

bool parseTokenRecord(std::u16string_view text, std::array<std::u16string, 6>& fields, std::int32_t& expiry) {
    for (std::u16string& field : fields)
        field.clear();
    expiry = 0;
    if (text.find(u'|') == std::u16string_view::npos)
        return false;
    std::size_t at = 0;
    bool separated = true;
    for (std::size_t i = 0; i < fields.size() && separated; ++i) {
        const std::size_t end = text.find(u'|', at);
        if (end == std::u16string_view::npos) {
            // The last field counts only when its separator follows; earlier ones end here.
            separated = false;
            break;
        }
        fields[i] = std::u16string(text.substr(at, end - at));
        at = end + 1;
    }
    // The expiry as "%ld" wrote it: an optional sign and the digits that follow.
    const std::u16string& digits = fields[4];
    std::size_t i = 0;
    const bool negative = !digits.empty() && digits[0] == u'-';
    if (negative || (!digits.empty() && digits[0] == u'+'))
        i = 1;
    std::int64_t value = 0;
    for (; i < digits.size() && digits[i] >= u'0' && digits[i] <= u'9' && value <= (std::int64_t(1) << 32); ++i)
        value = value * 10 + (digits[i] - u'0');
    expiry = static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -value : value));
    return true;
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

bool CURLTokenManager::ReadTokenFromCache(BSTR* signInName, BSTR* secret, BSTR* referer, BSTR* token,
                                          std::int32_t* expiry, BSTR* organization, bool* useSSL, BSTR* userName) {
    try {
        const std::string key = signInKey();
        if (key.empty() || !settingsstore::createKey(key))
            return false;
        const auto bytes = settingsstore::readBinary(settingsstore::Hive::CurrentUser, key, TOKEN_CACHE_VALUE);
        if (!bytes || bytes->empty() || bytes->size() > TOKEN_CACHE_LIMIT)
            return false;
        BSTR text = nullptr;
        const HRESULT hr = decryptRecordBytes(*bytes, &text);
        if (FAILED(hr) || text == nullptr) {
            SysFreeString(text);
            return false;
        }
        std::array<std::u16string, 6> fields;
        std::int32_t seconds = 0;
        const bool parsed = parseTokenRecord(std::u16string_view(text, SysStringLen(text)), fields, seconds);
        ::explicit_bzero(text, SysStringLen(text) * sizeof(char16_t));
        SysFreeString(text);
        if (!parsed)
            return false;
        BSTR* outputs[] = {signInName, secret, referer, token, nullptr, userName};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (outputs[i] != nullptr)
                *outputs[i] = newBSTR(fields[i]);
            ui::wipe(fields[i]);
        }
        if (expiry != nullptr)
            *expiry = seconds;
        if (organization != nullptr) {
            std::u16string org = win32compat::toUTF16(
                settingsstore::readString(settingsstore::Hive::CurrentUser, key, ORGANIZATION_VALUE).value_or(""));
            if (org.size() > ORGANIZATION_LIMIT)
                org.resize(ORGANIZATION_LIMIT);
            *organization = newBSTR(org);
        }
        if (useSSL != nullptr)
            *useSSL = settingsstore::readDword(settingsstore::Hive::CurrentUser, key, USE_SSL_VALUE).value_or(0) == 1;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
