/*
 * Keeps the portal user name, password and automatic sign-in flag in the user's settings, the two
 * texts as protected records. SetSignonProperties copies its arguments into members and
 * WriteTVOSignOnInfo encrypts them into a VARIANT, whose bytes SafeArray exposes for storing. The
 * getters go the other way through loadSignInValues, where a record that cannot be read becomes an
 * empty text. GetProxyCredentials reads a separate record that holds user and password joined by a
 * bar.
 */
#include <TervixFileHelperLibEx/SignOn.h>

#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/Portal.h>

#include "helperlib/portal/PortalRecords.h"
#include "helperlib/signon/SafeArray.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/Credentials.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <optional>
#include <vector>

namespace TervixFileHelperLibEx {

using namespace helperlib;

// parray shares a union with the other VARIANT members, so it is read only when the type has the
// array bit.
SafeArray::SafeArray(const VARIANT& value)
    : m_vt(value.vt), m_parray((value.vt & VT_ARRAY) != 0 ? value.parray : nullptr) {}

SafeArray::~SafeArray() {
    // Accessing locks the array, and a locked array cannot be destroyed, so the lock must be
    // released before the VARIANT is cleared.
    if (m_bAccessed)
        UnaccessData();
}

void* SafeArray::AccessData() {
    // The type must match exactly, which also excludes arrays held by reference. m_pData is still
    // null here.
    if (m_vt != (VT_ARRAY | VT_UI1) || m_parray == nullptr || m_parray->cDims != 1)
        return m_pData;
    // A repeated call returns the same pointer without locking again, so one UnaccessData is
    // enough.
    if (!m_bAccessed) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(m_parray, &data)))
            return nullptr;
        m_bAccessed = true;
        m_pData = data;
    }
    return m_pData;
}

// Reads the bounds only, so it needs no AccessData first.
ULONG SafeArray::GetCount() const {
    if (m_vt != (VT_ARRAY | VT_UI1) || m_parray == nullptr || m_parray->cDims != 1)
        return m_lCount;
    return m_parray->rgsabound[0].cElements;
}

// The pointer from AccessData must not be used after this; a call without an open access does
// nothing.
void SafeArray::UnaccessData() {
    if (!m_bAccessed)
        return;
    SafeArrayUnaccessData(m_parray);
    m_bAccessed = false;
    m_pData = nullptr;
}

namespace {

constexpr const char* USERNAME_VALUE = "Username";
constexpr const char* PASSWORD_VALUE = "Password";
constexpr const char* AUTO_SIGN_VALUE = "AutoSign";
// The most bytes of a stored user name or password that are read.
constexpr std::size_t SIGN_IN_VALUE_LIMIT = 2048;

// The stored text of the value; empty when it is missing, of another type, empty, too long or
// does not unprotect.
std::u16string readProtected(const std::string& key, const char* name) {
    const std::optional<std::vector<std::uint8_t>> bytes =
        settingsstore::readBinary(settingsstore::Hive::CurrentUser, key, name);
    // A record of exactly 2048 bytes is still read, one of 2049 is not.
    if (!bytes || bytes->empty() || bytes->size() > SIGN_IN_VALUE_LIMIT)
        return {};
    BSTR text = nullptr;
    if (FAILED(decryptRecordBytes(*bytes, &text)) || text == nullptr) {
        SysFreeString(text);
        return {};
    }
    std::u16string out(text, SysStringLen(text));
    // The decrypted characters are overwritten before the BSTR is freed; the caller's copy is the
    // one left to wipe.
    std::fill(text, text + SysStringLen(text), u'\0');
    SysFreeString(text);
    return out;
}

// Writes the text's protected record (an empty text as zero bytes); false when it cannot be
// protected.
bool writeProtected(const std::string& key, const char* name, const std::u16string& callerKey,
                    const std::u16string& text) {
    // Zero bytes read back as an empty text in readProtected, so nothing needs encrypting here.
    if (text.empty()) {
        settingsstore::writeBinary(key, name, {});
        return true;
    }
    VARIANT record;
    VariantInit(&record);
    if (FAILED(EncryptString(callerKey.c_str(), text.c_str(), &record)))
        return false;
    std::vector<std::uint8_t> bytes;
    {
        // The block ends the view, and with it the lock, before VariantClear has to free the
        // array.
        SafeArray view(record);
        const auto* data = static_cast<const std::uint8_t*>(view.AccessData());
        if (data != nullptr)
            bytes.assign(data, data + view.GetCount());
    }
    VariantClear(&record);
    // No bytes would read back as an empty text, so this is reported as a failure and not stored.
    if (bytes.empty())
        return false;
    settingsstore::writeBinary(key, name, bytes);
    return true;
}

// Wipes its texts when it goes out of scope. The declared destructor leaves the type without
// implicit moves, so an assignment copies and the temporary wipes its own characters.
struct SignInValues {
    std::u16string user, password;
    bool autoSign = false;
    ~SignInValues() {
        ui::wipe(user);
        ui::wipe(password);
    }
};

// A missing key gives empty texts and false, the same as a key without values. Only a stored 1
// turns automatic sign-in on.
SignInValues loadSignInValues() {
    SignInValues values;
    const std::string key = signInKey();
    if (key.empty() || !settingsstore::keyExists(settingsstore::Hive::CurrentUser, key))
        return values;
    values.user = readProtected(key, USERNAME_VALUE);
    values.password = readProtected(key, PASSWORD_VALUE);
    values.autoSign = settingsstore::readDword(settingsstore::Hive::CurrentUser, key, AUTO_SIGN_VALUE) == 1u;
    return values;
}

// A failed query counts as no authentication.
bool webTierMode() {
    velkAuthenticationType type = velkAuthenticationTypeNone;
    CPortal portal;
    return SUCCEEDED(portal.get_Authentication(&type)) && type != velkAuthenticationTypeNone;
}

} // namespace

// A null pointer skips that result. The flags are derived from the texts, so a record that does
// not decrypt is reported as absent.
void CSignOn::CheckLoadTVOSignInInfo(BSTR* user, BSTR* password, bool* hasUser, bool* hasPassword, bool* autoSign) {
    SignInValues values;
    try {
        values = loadSignInValues();
    } catch (...) {
        // An exception during the assignment can leave the values half copied, so they are reset
        // together.
        values = SignInValues();
    }
    if (autoSign != nullptr)
        *autoSign = values.autoSign;
    if (hasPassword != nullptr)
        *hasPassword = !values.password.empty();
    if (hasUser != nullptr)
        *hasUser = !values.user.empty();
    if (user != nullptr)
        *user = newBSTR(values.user);
    if (password != nullptr)
        *password = newBSTR(values.password);
}

void CSignOn::WriteTVOSignOnInfo() {
    try {
        const std::string key = signInKey();
        if (key.empty() || !settingsstore::createKey(key))
            return;
        // The old values go first, so a text that is no longer to be saved, or that fails to
        // encrypt, leaves no earlier one behind.
        settingsstore::deleteValue(key, USERNAME_VALUE);
        settingsstore::deleteValue(key, PASSWORD_VALUE);
        settingsstore::deleteValue(key, AUTO_SIGN_VALUE);
        // Returning here leaves the automatic sign-in value deleted, which reads back as off.
        if (m_bSaveUsername && !writeProtected(key, USERNAME_VALUE, m_bsCallerKey, m_bsUsername))
            return;
        if (m_bSavePassword && !writeProtected(key, PASSWORD_VALUE, m_bsCallerKey, m_bsPassword))
            return;
        settingsstore::writeDword(key, AUTO_SIGN_VALUE, m_bAutoSign ? 1 : 0);
    } catch (...) {
        // A failed write is not reported.
    }
}

HRESULT CSignOn::GetSignonProperties(velkTokenOption option, BSTR* user, BSTR* password, VARIANT_BOOL* saveUser,
                                     VARIANT_BOOL* savePassword, VARIANT_BOOL* autoSign) {
    if (option != velkTokenOptionPortal)
        return E_INVALIDARG;
    if (user == nullptr || password == nullptr || saveUser == nullptr || savePassword == nullptr || autoSign == nullptr)
        return E_POINTER;
    try {
        // For an OAuth portal only autoSign is set; the other four outputs stay untouched and
        // S_FALSE tells the caller so.
        if (IsOAuthPortal()) {
            *autoSign = loadSignInValues().autoSign ? VARIANT_TRUE : VARIANT_FALSE;
            return S_FALSE;
        }
        *saveUser = VARIANT_FALSE;
        *savePassword = VARIANT_FALSE;
        *autoSign = VARIANT_FALSE;
        // The stored user name only decides saveUser; the name handed out is the object's current
        // one. The password does come from the store. Automatic sign-in is also reported when the
        // portal uses an authentication type of its own.
        const SignInValues values = loadSignInValues();
        *autoSign = webTierMode() || values.autoSign ? VARIANT_TRUE : VARIANT_FALSE;
        *saveUser = values.user.empty() ? VARIANT_FALSE : VARIANT_TRUE;
        *savePassword = values.password.empty() ? VARIANT_FALSE : VARIANT_TRUE;
        *user = newBSTR(m_bsCurrentUser);
        *password = newBSTR(values.password);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CSignOn::SetSignonProperties(velkTokenOption option, LPCWSTR user, LPCWSTR password, VARIANT_BOOL saveUser,
                                     VARIANT_BOOL savePassword, VARIANT_BOOL autoSign) {
    if (option != velkTokenOptionPortal || IsOAuthPortal())
        return E_INVALIDARG;
    try {
        // The old characters are wiped before the new text may move the string to other storage.
        ui::wipe(m_bsUsername);
        ui::wipe(m_bsPassword);
        m_bsUsername = view(user);
        m_bsCurrentUser = view(user);
        m_bsPassword = view(password);
        // VARIANT_TRUE is -1, so a caller passing 1 is taken as false here and in the next two
        // lines.
        m_bSaveUsername = saveUser == VARIANT_TRUE;
        m_bSavePassword = savePassword == VARIANT_TRUE;
        m_bAutoSign = autoSign == VARIANT_TRUE;
        WriteTVOSignOnInfo();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// The outputs are written only on success. Missing, oversized or undecryptable data gives S_FALSE,
// and so does an exception.
HRESULT CSignOn::GetProxyCredentials(BSTR* user, BSTR* password) {
    if (user == nullptr || password == nullptr)
        return E_POINTER;
    try {
        if (!settingsstore::createKey(SIGN_IN_KEY))
            return S_FALSE;
        const std::optional<std::vector<std::uint8_t>> bytes =
            settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, PROXY_CACHE_VALUE);
        if (!bytes || bytes->empty() || bytes->size() > CREDENTIAL_CACHE_LIMIT)
            return S_FALSE;
        BSTR text = nullptr;
        if (FAILED(decryptRecordBytes(*bytes, &text)) || text == nullptr) {
            SysFreeString(text);
            return S_FALSE;
        }
        std::u16string joined(text, SysStringLen(text));
        std::fill(text, text + SysStringLen(text), u'\0');
        SysFreeString(text);
        // The first bar separates the two: "ann|p|q" gives the user "ann" and the password "p|q".
        // A password may contain a bar, a user name may not.
        const std::size_t bar = joined.find(u'|');
        if (bar == std::u16string::npos) {
            ui::wipe(joined);
            return S_FALSE;
        }
        *user = newBSTR(std::u16string_view(joined).substr(0, bar));
        *password = newBSTR(std::u16string_view(joined).substr(bar + 1));
        ui::wipe(joined);
        return S_OK;
    } catch (...) {
        return S_FALSE;
    }
}

} // namespace TervixFileHelperLibEx
