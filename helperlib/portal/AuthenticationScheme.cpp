#include "PortalRecords.h"
#include "TemporaryFile.h"

#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/JsonReaders.h>
#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/SignOnSeam.h"
#include "helperlib/web/WebUrl.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace helperlib {

namespace {

constexpr const char* VALID_VALUE = "Valid";
constexpr const char* USERNAME_VALUE = "Username";
constexpr const char* FULL_USERNAME_VALUE = "Full Username";
constexpr const char* AUTHENTICATION_VALUE = "Authentication";
constexpr const char* HOSTED_SERVICES_VALUE = "Hosted Services Supported";
constexpr const char* SUPPORTS_OAUTH_VALUE = "Supports OAuth";
constexpr const char* IMAGERY_KEY = "Software\\VELK\\Tervix Online\\SignIn\\Bing";
constexpr const char* IMAGERY_KEY_VALUE = "AppID Override";
constexpr const char16_t* PROBE_AGENT = u"Tervix Portal Test Portal Authentication - Build " HELPERLIB_BUILD_NUMBER;
constexpr const char16_t* SIGN_ON_AGENT = u"Tervix Single Signon";

bool download(LPCWSTR agent, const std::u16string& url, LPCWSTR referer, const TemporaryFile& file) {
    return downloadTo(agent, url, referer, file);
}

struct ProbeResult {
    bool ok = false;
    TervixFileHelperLibEx::velkAuthenticationType type = TervixFileHelperLibEx::velkAuthenticationTypeNone;
};

// The HEAD request and the download of the self-description; `read` gets the downloaded file.
template <typename Read> ProbeResult probe(LPCWSTR url, HWND owner, Read read) {
    ProbeResult result;
    {
        TervixFileHelperLibEx::CWinInetRequest request;
        if (request.OpenRequest(url, PROBE_AGENT, u"", TervixFileHelperLibEx::velkRequestTypeHead, owner) != 1 ||
            request.GetHttpStatusCode() != 200)
            return result;
        result.type = request.GetAuthenticationType();
    }
    TemporaryFile file("url");
    if (!file.made() || !download(PROBE_AGENT, std::u16string(view(url)), u"", file))
        return result;
    read(file.name());
    result.ok = true;
    return result;
}

std::u16string takeText(BSTR text) {
    std::u16string out(text != nullptr ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view());
    SysFreeString(text);
    return out;
}

// The text of a system string, by its stored length; empty for null.
std::string bstrUTF8(BSTR text) {
    return text == nullptr ? std::string() : win32compat::toUTF8(std::u16string_view(text, SysStringLen(text)));
}

bool baseURL(bool secure, std::u16string& out) {
    BSTR url = nullptr;
    if (!signOn().GetBaseURL(secure ? 1 : URL_TYPE_SHARING, &url) || url == nullptr)
        return false;
    out = takeText(url);
    return true;
}

// Keeps the account's imagery key as a protected record.
void storeImageryKey(std::u16string& key) {
    VARIANT record;
    VariantInit(&record);
    const HRESULT hr = TervixFileHelperLibEx::EncryptString(CALLER_KEY, key.c_str(), &record);
    ui::wipe(key);
    if (FAILED(hr))
        return;
    const auto* data = static_cast<const std::uint8_t*>(record.parray->pvData);
    const std::vector<std::uint8_t> bytes(data, data + record.parray->rgsabound[0].cElements);
    VariantClear(&record);
    if (settingsstore::createKey(IMAGERY_KEY))
        settingsstore::writeBinary(IMAGERY_KEY, IMAGERY_KEY_VALUE, bytes);
}

} // namespace

bool IsKnownHostProcess() {
    static constexpr std::u16string_view names[] = {
        u"Qestrel", u"Hollund", u"Vessmar", u"Corbient", u"Pramble", u"TervixConnection", u"TervixConnectionBin"};
    try {
        const std::u16string path = win32compat::toUTF16(
            &testseams::hostExecutablePath != nullptr ? testseams::hostExecutablePath() : executablePath());
        const std::u16string_view p(path);
        for (std::u16string_view name : names) {
            for (const std::u16string& candidate : {std::u16string(name), std::u16string(name) + u".exe"}) {
                if (p.size() >= candidate.size() && equalsIgnoreCase(p.substr(p.size() - candidate.size()), candidate))
                    return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

bool CheckPortalAuthenticationScheme(LPCWSTR url, HWND owner) {
    try {
        settingsstore::createKey(CONNECTION_KEY);
        settingsstore::writeDword(CONNECTION_KEY, PORTAL_CHECK_VALUE, 0);
        if (!probe(url, owner, [](const std::u16string&) {}).ok)
            return false;
        settingsstore::writeDword(CONNECTION_KEY, PORTAL_CHECK_VALUE, 1);
        return true;
    } catch (...) {
        return false;
    }
}

bool InitializePortalAuthenticationScheme(LPCWSTR url, HWND owner) {
    try {
        settingsstore::createKey(CONNECTION_KEY);
        settingsstore::writeDword(CONNECTION_KEY, VALID_VALUE, 0);
        DeleteAuthenticationInformation();
        std::u16string userName, fullName;
        bool hostedServices = false, oauth = false;
        ProbeResult result = probe(url, owner, [&](const std::u16string& file) {
            BSTR text = nullptr;
            if (FindUserInfoFromJSON(file.c_str(), u"username", &text))
                userName = takeText(text);
            text = nullptr;
            if (FindUserInfoFromJSON(file.c_str(), u"fullName", &text))
                fullName = takeText(text);
            if (!ReadBoolFromJSON(file.c_str(), u"supportsHostedServices", &hostedServices))
                hostedServices = false;
            if (!ReadBoolFromJSON(file.c_str(), u"supportsOAuth", &oauth))
                oauth = false;
        });
        if (!result.ok)
            return false;
        // A user named without any challenge: the portal's own web-tier sign-in.
        if (!userName.empty() && result.type == velkAuthenticationTypeNone)
            result.type = velkAuthenticationTypeIWA;
        settingsstore::writeDword(CONNECTION_KEY, VALID_VALUE, 1);
        if (!userName.empty())
            settingsstore::writeString(CONNECTION_KEY, USERNAME_VALUE, win32compat::toUTF8(userName));
        if (!fullName.empty())
            settingsstore::writeString(CONNECTION_KEY, FULL_USERNAME_VALUE, win32compat::toUTF8(fullName));
        settingsstore::writeDword(CONNECTION_KEY, AUTHENTICATION_VALUE, static_cast<std::uint32_t>(result.type));
        settingsstore::writeDword(CONNECTION_KEY, HOSTED_SERVICES_VALUE, hostedServices ? 1 : 0);
        settingsstore::writeDword(CONNECTION_KEY, SUPPORTS_OAUTH_VALUE, oauth ? 1 : 0);
        return true;
    } catch (...) {
        return false;
    }
}

bool DeleteAuthenticationInformation() {
    try {
        if (!settingsstore::createKey(CONNECTION_KEY))
            return true;
        settingsstore::writeDword(CONNECTION_KEY, VALID_VALUE, 0);
        for (const char* name :
             {USERNAME_VALUE, FULL_USERNAME_VALUE, AUTHENTICATION_VALUE, HOSTED_SERVICES_VALUE, SUPPORTS_OAUTH_VALUE})
            settingsstore::deleteValue(CONNECTION_KEY, name);
    } catch (...) {
    }
    return true;
}

bool GetSignonInfo(bool secure, BSTR user, LPCWSTR referer, BSTR token, BSTR* organization) {
    try {
        // User name and account id are path segments, the token a query value: each encoded.
        std::string tokenText = bstrUTF8(token);
        const std::u16string query = u"/?token=" + win32compat::toUTF16(encodeQueryValue(tokenText)) + u"&f=json";
        ::explicit_bzero(tokenText.data(), tokenText.size());
        std::u16string base;
        if (!baseURL(secure, base))
            return false;
        const std::u16string userURL =
            base + u"sharing/community/users/" + win32compat::toUTF16(encodeQueryValue(bstrUTF8(user))) + query;
        TemporaryFile userRecord("acc");
        if (!userRecord.made() || !download(SIGN_ON_AGENT, userURL, referer, userRecord))
            return false;
        BSTR account = nullptr;
        if (!ReadStringFromJSON(userRecord.name().c_str(), u"accountId", &account))
            return true;
        const std::string accountId = bstrUTF8(account);
        SysFreeString(account);
        if (!baseURL(secure, base))
            return false;
        const std::u16string accountURL =
            base + u"sharing/accounts/" + win32compat::toUTF16(encodeQueryValue(accountId)) + query;
        TemporaryFile accountRecord("acc");
        if (!accountRecord.made() || !download(SIGN_ON_AGENT, accountURL, referer, accountRecord))
            return false;
        BSTR name = nullptr;
        if (ReadStringFromJSON(accountRecord.name().c_str(), u"name", &name) && organization != nullptr) {
            SysFreeString(*organization);
            *organization = name;
        } else {
            SysFreeString(name);
        }
        BSTR imageryKey = nullptr;
        if (ReadStringFromJSON(accountRecord.name().c_str(), u"bingKey", &imageryKey)) {
            std::u16string key = takeText(imageryKey);
            storeImageryKey(key);
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
