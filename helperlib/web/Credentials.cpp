#include "Credentials.h"

#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "ProxyDialog.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"

#include <ui/UIProvider.h>

#include <cstring>
#include <optional>
#include <vector>

namespace TervixFileHelperLibEx {

namespace {

constexpr UINT PROXY_TITLE = 121;
constexpr UINT SERVER_TITLE = 122;
constexpr UINT PROXY_PROMPT = 123;
constexpr UINT SERVER_PROMPT = 124;

const char* valueName(bool proxy) {
    return proxy ? PROXY_CACHE_VALUE : SERVER_CACHE_VALUE;
}

struct OwnedRecord {
    VARIANT v;
    OwnedRecord() { VariantInit(&v); }
    ~OwnedRecord() { VariantClear(&v); }
};

// A system string that held a secret: wiped and freed when it goes.
struct SecretBSTR {
    BSTR text = nullptr;
    ~SecretBSTR() {
        if (text != nullptr) {
            ::explicit_bzero(text, SysStringLen(text) * sizeof(char16_t));
            SysFreeString(text);
        }
    }
};

// Splits "user|password" at the first "|" into new strings.
bool split(std::u16string_view text, BSTR* userName, BSTR* password) {
    const std::size_t bar = text.find(u'|');
    if (bar == std::u16string_view::npos)
        return false;
    BSTR user = helperlib::newBSTR(text.substr(0, bar));
    BSTR secret = helperlib::newBSTR(text.substr(bar + 1));
    if (user == nullptr || secret == nullptr) {
        SysFreeString(user);
        SysFreeString(secret);
        return false;
    }
    *userName = user;
    *password = secret;
    return true;
}

} // namespace

bool CCredentials::GetCredentialsUsingRegistry(bool proxy, LPCWSTR /*server*/, BSTR* userName, BSTR* password) {
    if (userName == nullptr || password == nullptr)
        return false;
    try {
        if (!settingsstore::createKey(SIGN_IN_KEY))
            return false;
        std::optional<std::vector<std::uint8_t>> bytes =
            settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, valueName(proxy));
        if (!bytes || bytes->empty() || bytes->size() > CREDENTIAL_CACHE_LIMIT)
            return false;
        OwnedRecord record;
        record.v.vt = VT_ARRAY | VT_UI1;
        record.v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes->size()));
        if (record.v.parray == nullptr) {
            record.v.vt = VT_EMPTY;
            return false;
        }
        std::memcpy(record.v.parray->pvData, bytes->data(), bytes->size());
        SecretBSTR text;
        if (FAILED(DecryptString(m_szCallerKey.c_str(), record.v, &text.text)) ||
            !split(helperlib::view(text.text), userName, password))
            return false;
        WriteToLog(u"Retrieving credentials from registry...", true, true);
        return true;
    } catch (...) {
        return false;
    }
}

bool CCredentials::GetCredentialsUsingUI(bool proxy, LPCWSTR server, BSTR* userName, BSTR* password) {
    if (userName == nullptr || password == nullptr)
        return false;
    try {
        CProxyDialog dialog;
        const std::u16string title = helperlib::resourceText(proxy ? PROXY_TITLE : SERVER_TITLE);
        const std::u16string prompt = helperlib::resourceText(proxy ? PROXY_PROMPT : SERVER_PROMPT);
        dialog.SetTexts(title.c_str(), prompt.c_str());
        if (server != nullptr && server[0] != 0)
            dialog.SetServerName(server);
        if (dialog.DoModal() != IDOK)
            return false;
        BSTR user = nullptr;
        BSTR secret = nullptr;
        dialog.GetUserCredentials(&user, &secret);
        if (user == nullptr || secret == nullptr) {
            SysFreeString(user);
            SysFreeString(secret);
            return false;
        }
        // Handed out only when cached too: a false result leaves nothing to free.
        auto fail = [&] {
            SysFreeString(user);
            SysFreeString(secret);
            return false;
        };
        if (!settingsstore::createKey(SIGN_IN_KEY))
            return fail();
        std::u16string joined(helperlib::view(user));
        joined += u'|';
        joined += helperlib::view(secret);
        OwnedRecord record;
        const HRESULT protectedResult = EncryptString(m_szCallerKey.c_str(), joined.c_str(), &record.v);
        ui::wipe(joined);
        // The old value goes only once the new one is ready.
        if (FAILED(protectedResult))
            return fail();
        const auto* data = static_cast<const std::uint8_t*>(record.v.parray->pvData);
        const std::vector<std::uint8_t> bytes(data, data + record.v.parray->rgsabound[0].cElements);
        settingsstore::deleteValue(SIGN_IN_KEY, valueName(proxy));
        settingsstore::writeBinary(SIGN_IN_KEY, valueName(proxy), bytes);
        *userName = user;
        *password = secret;
        return true;
    } catch (...) {
        return false;
    }
}

bool CCredentials::GetCredentials(bool proxy, LPCWSTR server, BSTR* userName, BSTR* password) {
    if (GetCredentialsUsingRegistry(proxy, server, userName, password))
        return true;
    if (proxy ? m_bSessionProxyRequest.load() : m_bSessionServerRequest.load())
        return false;
    WriteToLog(u"Asking user for credentials...", true, true);
    return GetCredentialsUsingUI(proxy, server, userName, password);
}

} // namespace TervixFileHelperLibEx
