#include <TervixFileHelperLibEx/SignOn.h>

#include <TervixFileHelperLibEx/JsonReaders.h>
#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/SessionState.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VELKLocale.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "helperlib/portal/PortalRecords.h"
#include "helperlib/portal/TemporaryFile.h"
#include "helperlib/portal/URLSet.h"
#include "helperlib/signon/OAuthSignOnDlg.h"
#include "helperlib/signon/SignOnClock.h"
#include "helperlib/signon/SignOnDlg.h"
#include "helperlib/signon/SignOnTokens.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/WebUrl.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <cstring>

// The OAuth client id of this build.
#ifndef HELPERLIB_OAUTH_CLIENT_ID
#define HELPERLIB_OAUTH_CLIENT_ID u"TervixDesktop"
#endif

namespace helperlib {

namespace {

ImageryTokenProviderFactory& imageryFactory() {
    static ImageryTokenProviderFactory factory;
    return factory;
}

} // namespace

void setImageryTokenProviderFactory(ImageryTokenProviderFactory factory) {
    imageryFactory() = std::move(factory);
}

const char16_t* const OAUTH_CLIENT_ID = HELPERLIB_OAUTH_CLIENT_ID;

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

std::u16string CSignOn::m_csBingSessionToken;
MSVEuriCache CSignOn::m_cRoads(u"", u"", -1, u"");
MSVEuriCache CSignOn::m_cHybrid(u"", u"", -1, u"");
MSVEuriCache CSignOn::m_cAerial(u"", u"", -1, u"");

namespace {

constexpr UINT TEXT_CANNOT_CONNECT = 206;
constexpr UINT TEXT_SIGN_ON_FAILED = 216;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr const char* CONNECTION_STATUS_VALUE = "Connection Status";
constexpr char16_t OUT_OF_BAND_REDIRECT[] = u"urn:ietf:wg:oauth:2.0:oob";
constexpr char16_t WEB_TIER_USER[] = u"EmPtY";
constexpr char16_t SIGN_ON_AGENT[] = u"Tervix Single Signon";
constexpr char16_t IMAGERY_AGENT[] = u"Tervix Bing URI";
constexpr std::int32_t IMAGERY_TOKEN_SECONDS = 1440;

std::u16string take(BSTR text) {
    std::u16string out(view(text));
    if (text != nullptr)
        ::explicit_bzero(text, SysStringLen(text) * sizeof(char16_t));
    SysFreeString(text);
    return out;
}

// An out-parameter: a new string (the caller's value is not freed).
void put(BSTR* out, std::u16string_view text) {
    if (out != nullptr)
        *out = newBSTR(text);
}

void put(std::int32_t* out, std::int32_t value) {
    if (out != nullptr)
        *out = value;
}

// The message is read as well as written: the caller's string is replaced.
void putMessage(BSTR* message, std::u16string_view text) {
    if (message != nullptr)
        replaceBSTR(message, text);
}

bool hasMessage(const BSTR* message) {
    return message != nullptr && *message != nullptr && SysStringLen(*message) != 0;
}

HWND parentWindow(std::int32_t parent) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(parent));
}

bool webTierMode() {
    velkAuthenticationType type = velkAuthenticationTypeNone;
    CPortal portal;
    return SUCCEEDED(portal.get_Authentication(&type)) && type != velkAuthenticationTypeNone;
}

std::u16string authenticatedUser() {
    CPortal portal;
    BSTR user = nullptr;
    if (FAILED(portal.get_AuthenticatedUser(&user)))
        return {};
    return take(user);
}

// Closed for a monitored host while the companion reports no connection: the outputs say so.
bool connectionGateClosed(BSTR* token, BSTR* referer, std::int32_t* expiry, BSTR* message) {
    if (!IsConnectionMonitoredHost())
        return false;
    settingsstore::createKey(CONNECTION_KEY);
    const std::uint32_t status =
        settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, CONNECTION_STATUS_VALUE).value_or(0);
    if (status != 0)
        return false;
    put(token, u"");
    put(referer, u"");
    put(expiry, 0);
    putMessage(message, resourceText(TEXT_CANNOT_CONNECT));
    return true;
}

std::u16string baseURL(velkURLType kind) {
    CURLTokenManager manager;
    BSTR url = nullptr;
    return manager.GetBaseURL(kind, &url) ? take(url) : std::u16string();
}

// The sharing URL when it is https (codes and tokens go nowhere else); else empty.
std::u16string secureSharingURL() {
    std::u16string url = baseURL(velkURLTypeSecure);
    return startsWithIgnoreCase(url, u"https://") ? url : std::u16string();
}

std::u16string encoded(std::u16string_view text) {
    return urlEncodeValue(text);
}

// "now" in the 32 bits of an expiry.
std::int32_t expiryIn(std::int64_t seconds) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(signOnNow()) + static_cast<std::uint32_t>(seconds));
}

MSVEuriCache* styleRecord(std::u16string_view style, MSVEuriCache& roads, MSVEuriCache& hybrid, MSVEuriCache& aerial) {
    if (style == u"Road")
        return &roads;
    if (style == u"AerialWithLabels")
        return &hybrid;
    if (style == u"Aerial")
        return &aerial;
    return nullptr;
}

} // namespace

} // namespace TervixFileHelperLibEx

namespace helperlib {

using namespace TervixFileHelperLibEx;

std::u16string authorizeURL(std::u16string_view clientID, const OAuthRequest& request) {
    const std::u16string sharing = secureSharingURL();
    CURLTokenManager manager;
    BSTR portalText = nullptr;
    if (sharing.empty() || !manager.GetPortalURL(&portalText))
        return {};
    const std::u16string portal = take(portalText);
    WebUrl sharingParts, portalParts;
    if (!canonicalizeUrl(win32compat::toUTF8(sharing), &sharingParts) ||
        !canonicalizeUrl(win32compat::toUTF8(portal), &portalParts))
        return {};
    // Only the scheme is replaced: the canonical form begins with it.
    std::string url = sharingParts.scheme + portalParts.canonical.substr(portalParts.scheme.size());
    if (url.empty() || url.back() != '/')
        url += '/';
    std::u16string text = win32compat::toUTF16(url);
    text += u"sharing/oauth2/authorize?client_id=" + encoded(clientID);
    text += u"&redirect_uri=" + encoded(request.redirect_uri);
    text += u"&response_type=code";
    text += u"&state=" + encoded(request.state);
    text += u"&code_challenge=" + encoded(request.code_challenge);
    text += u"&code_challenge_method=S256";
    const std::u16string_view language = view(VELKLocale::GetUILangIDString());
    if (!language.empty()) {
        std::u16string locale(language);
        const std::u16string_view country = view(VELKLocale::GetUICountryIDString());
        if (!country.empty())
            locale += u"-" + std::u16string(country);
        text += u"&locale=" + encoded(locale);
    }
    WebUrl whole;
    if (!canonicalizeUrl(win32compat::toUTF8(text), &whole))
        return {};
    return win32compat::toUTF16(whole.canonical);
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

HRESULT CSignOn::GetToken(std::int32_t parent, velkTokenOption option, BSTR* token, BSTR* referer, std::int32_t* expiry,
                          BSTR* message) {
    try {
        if (option == velkTokenOptionPortal)
            return GetTVOToken(parent, token, referer, expiry, message);
        if (option == velkTokenOptionImagery) {
            putMessage(message, u"");
            return GetBingToken(token, referer, expiry);
        }
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CSignOn::GetTokenWithCredentials(std::int32_t parent, velkTokenOption option, LPCWSTR user, LPCWSTR password,
                                         BSTR* token, BSTR* referer, std::int32_t* expiry, BSTR* message) {
    try {
        if (option == velkTokenOptionPortal)
            return GetTVOTokenWithCredentials(parent, user, password, u"", token, referer, expiry, message);
        if (option == velkTokenOptionImagery) {
            putMessage(message, u"");
            return GetBingToken(token, referer, expiry);
        }
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CSignOn::GetCurrentToken(velkTokenOption option, BSTR* token, BSTR* referer, std::int32_t* expiry) {
    try {
        if (option == velkTokenOptionImagery)
            return GetBingToken(token, referer, expiry);
        if (option != velkTokenOptionPortal)
            return E_INVALIDARG;
        if (!ValidateTVOToken() && !TestRenewToken())
            return E_FAIL;
        put(token, m_bsToken);
        put(referer, m_bsReferer);
        put(expiry, m_lExpires);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CSignOn::GetCurrentUser(BSTR* user) {
    try {
        if (!ValidateTVOToken() && !TestRenewToken())
            return E_FAIL;
        put(user, m_bsCurrentUser);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CSignOn::GetTokenCredentials(velkTokenOption option, BSTR* user, BSTR* password) {
    try {
        if (option != velkTokenOptionPortal)
            return E_INVALIDARG;
        if (!ValidateTVOToken() && !TestRenewToken())
            return E_FAIL;
        if (webTierMode()) {
            put(user, authenticatedUser());
            put(password, u"");
        } else {
            put(user, m_bsCurrentUser);
            put(password, m_bsPassword);
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CSignOn::GetTVOToken(std::int32_t parent, BSTR* token, BSTR* referer, std::int32_t* expiry, BSTR* message) {
    if (connectionGateClosed(token, referer, expiry, message))
        return E_FAIL;
    if (m_bsToken.empty() || !ValidateTVOToken()) {
        if (webTierMode()) {
            m_bsUsername = WEB_TIER_USER;
            ui::wipe(m_bsPassword);
            m_bsPassword = WEB_TIER_USER;
            m_bsCurrentUser = authenticatedUser();
            m_bAutoSign = m_bSavePassword = m_bSaveUsername = false;
            CSignOnDlg dialog;
            dialog.SetPortal(m_pPortal);
            dialog.SetUserName(m_bsUsername);
            dialog.SetPassword(m_bsPassword);
            dialog.SetFlags(false, false, false);
            BSTR made = nullptr;
            CreateRefererURL(u"TVO", &made);
            dialog.SetReferer(take(made));
            dialog.SignOn(true);
            m_bsToken = dialog.Token();
            m_bsReferer = dialog.Referer();
            m_lExpires = dialog.Expires();
            m_bsOrganization = dialog.Organization();
            m_bUseSSL = dialog.UseSSL();
            putMessage(message, dialog.Message());
            WriteTVOSignOnInfo();
            RefreshConnectionMonitor();
        } else {
            BSTR renewed = nullptr;
            if (RenewToken(&renewed) == 1) {
                take(renewed);
                put(token, m_bsToken);
                put(referer, m_bsReferer);
                put(expiry, m_lExpires);
                putMessage(message, u"");
                return S_FALSE;
            }
            take(renewed);
            InternalSoftSignOut(velkTokenOptionPortal);
            ui::wipe(m_bsUsername);
            ui::wipe(m_bsPassword);
            m_bsCurrentUser.clear();
            BSTR user = nullptr, password = nullptr;
            bool hasUser = false, hasPassword = false, autoSign = false;
            CheckLoadTVOSignInInfo(&user, &password, &hasUser, &hasPassword, &autoSign);
            m_bsUsername = take(user);
            m_bsPassword = take(password);
            m_bSaveUsername = hasUser;
            m_bSavePassword = hasPassword;
            m_bAutoSign = autoSign;
            BSTR made = nullptr;
            CreateRefererURL(u"TVO", &made);
            const std::u16string newReferer = take(made);
            const HRESULT early = IsOAuthPortal() ? OAuthSignOn(parent, newReferer, token, referer, expiry, message)
                                                  : CredentialsSignOn(parent, newReferer, message);
            if (early != S_FALSE)
                return early;
        }
    }
    if (!m_bsToken.empty()) {
        put(token, m_bsToken);
        put(referer, m_bsReferer);
        put(expiry, m_lExpires);
        putMessage(message, u"");
        CacheTVOToken();
        SaveSessionState(m_bsUsername.c_str(), m_bsPassword.c_str(), m_bsReferer.c_str());
        return S_OK;
    }
    return hasMessage(message) ? E_FAIL : S_FALSE;
}

HRESULT CSignOn::OAuthSignOn(std::int32_t parent, const std::u16string& newReferer, BSTR* token, BSTR* referer,
                             std::int32_t* expiry, BSTR* message) {
    if (!m_bsUsername.empty() && !m_bsPassword.empty() && m_bAutoSign) {
        SaveSessionState(m_bsUsername.c_str(), m_bsPassword.c_str(), newReferer.c_str());
        BSTR renewed = nullptr;
        const int result = RenewToken(&renewed);
        take(renewed);
        if (result == 1) {
            put(token, m_bsToken);
            put(referer, m_bsReferer);
            put(expiry, m_lExpires);
            putMessage(message, u"");
            return S_OK;
        }
    }
    COAuthSignOnDlg dialog;
    dialog.SetAutoSignIn(m_bAutoSign);
    OAuthRequest request;
    if (!dialog.CreateRequest(&request)) {
        putMessage(message, resourceText(TEXT_CANNOT_CONNECT));
        return E_FAIL;
    }
    const std::u16string url = authorizeURL(OAUTH_CLIENT_ID, request);
    if (url.empty())
        return E_FAIL;
    dialog.SetRequest(url.c_str(), OAUTH_CLIENT_ID, request.redirect_uri.c_str(), request);
    const int result = dialog.DoModal(parentWindow(parent));
    if (result == IDOK) {
        SignOut(velkTokenOptionPortal);
        bool autoSign = false;
        dialog.GetAutoSignIn(&autoSign);
        m_bAutoSign = autoSign;
        BSTR access = nullptr, refresh = nullptr, user = nullptr;
        bool ssl = false;
        std::int32_t expires = 0;
        dialog.GetResults(&access, &refresh, &user, &ssl, &expires);
        BSTR organization = nullptr;
        if (!GetSignonInfo(ssl, user, newReferer.c_str(), access, &organization)) {
            take(access);
            take(refresh);
            SysFreeString(user);
            SysFreeString(organization);
            return E_FAIL;
        }
        m_bsUsername = view(access);
        m_bsToken = take(access);
        m_bsPassword = take(refresh);
        m_bsOrganization = take(organization);
        m_bUseSSL = ssl;
        m_lExpires = expires;
        m_bsCurrentUser = take(user);
        // Renewal reads the referer back from the session state.
        m_bsReferer = newReferer;
        m_bSaveUsername = m_bSavePassword = true;
    } else if (result == COAuthSignOnDlg::RESULT_EXCHANGE_FAILED) {
        SignOut(velkTokenOptionPortal);
        WriteTVOSignOnInfo();
        const std::u16string text = resourceText(TEXT_CANNOT_CONNECT);
        ui::provider().messageBox(text, resourceText(TEXT_SIGN_ON_FAILED), MB_ICONWARNING);
        putMessage(message, text);
        return E_FAIL;
    }
    WriteTVOSignOnInfo();
    RefreshConnectionMonitor();
    return S_FALSE;
}

HRESULT CSignOn::CredentialsSignOn(std::int32_t parent, const std::u16string& newReferer, BSTR* message) {
    CSignOnDlg dialog;
    dialog.SetPortal(m_pPortal);
    dialog.SetUserName(m_bsUsername);
    dialog.SetPassword(m_bsPassword);
    dialog.SetFlags(m_bSaveUsername, m_bSavePassword, m_bAutoSign);
    dialog.SetReferer(newReferer);
    if (m_bAutoSign) {
        dialog.SignOn(false);
        m_bsToken = dialog.Token();
        m_lExpires = dialog.Expires();
        m_bsOrganization = dialog.Organization();
        m_bUseSSL = dialog.UseSSL();
        m_bsReferer = newReferer;
        if (!m_bsToken.empty())
            m_bsCurrentUser = m_bsUsername;
        putMessage(message, dialog.Message());
    }
    if (!m_bsToken.empty())
        return S_FALSE;
    if (dialog.DoModal(parentWindow(parent)) == IDOK) {
        SignOut(velkTokenOptionPortal);
        m_bsUsername = dialog.UserName();
        ui::wipe(m_bsPassword);
        m_bsPassword = dialog.Password();
        m_bsCurrentUser = m_bsUsername;
        m_bSaveUsername = dialog.SaveUserName();
        m_bSavePassword = dialog.SavePassword();
        m_bAutoSign = dialog.AutoSign();
        m_bsToken = dialog.Token();
        m_bsReferer = dialog.Referer();
        m_lExpires = dialog.Expires();
        m_bsOrganization = dialog.Organization();
        m_bUseSSL = dialog.UseSSL();
        putMessage(message, dialog.Message());
        if (!m_bSaveUsername || !m_bSavePassword)
            m_bAutoSign = false;
        WriteTVOSignOnInfo();
        RefreshConnectionMonitor();
    } else {
        if (dialog.ForgetRequested()) {
            SignOut(velkTokenOptionPortal);
            WriteTVOSignOnInfo();
        }
        putMessage(message, dialog.Message());
    }
    return S_FALSE;
}

int CSignOn::RenewToken(BSTR* token) {
    BSTR storedUser = nullptr, storedPassword = nullptr, storedReferer = nullptr;
    if (!ReadSessionState(&storedUser, &storedPassword, &storedReferer))
        return 10;
    std::u16string user = take(storedUser);
    std::u16string password = take(storedPassword);
    const std::u16string referer = take(storedReferer);
    struct Wipe {
        std::u16string& a;
        std::u16string& b;
        ~Wipe() {
            ui::wipe(a);
            ui::wipe(b);
        }
    } wipe{user, password};
    InternalSoftSignOut(velkTokenOptionPortal);
    ui::wipe(m_bsUsername);
    ui::wipe(m_bsPassword);
    m_bsCurrentUser.clear();
    if (IsOAuthPortal()) {
        const std::u16string sharing = secureSharingURL();
        if (sharing.empty())
            return 0;
        std::u16string body = u"client_id=" + encoded(OAUTH_CLIENT_ID) + u"&redirect_uri=" +
                              encoded(OUT_OF_BAND_REDIRECT) + u"&grant_type=refresh_token&refresh_token=" +
                              encoded(password);
        TemporaryFile answer("OAT");
        if (!answer.made()) {
            ui::wipe(body);
            return 0;
        }
        const std::u16string file = answer.name();
        CWinInetHelper helper;
        const std::u16string url = sharing + u"sharing/oauth2/token";
        const int sent =
            helper.MakePostRequestWithBody(SIGN_ON_AGENT, url.c_str(), referer.c_str(), body.c_str(), file.c_str());
        ui::wipe(body);
        if (sent != 1 || !FileExists(file.c_str()))
            return 0;
        BSTR access = nullptr, name = nullptr;
        std::int64_t expiresIn = 0;
        bool ssl = false;
        if (!ReadStringFromJSON(file.c_str(), u"access_token", &access) ||
            !ReadStringFromJSON(file.c_str(), u"username", &name) ||
            !ReadInt64FromJSON(file.c_str(), u"expires_in", &expiresIn)) {
            take(access);
            SysFreeString(name);
            return 0;
        }
        if (!ReadBoolFromJSON(file.c_str(), u"ssl", &ssl))
            ssl = false;
        const std::int32_t expires = expiryIn(expiresIn);
        BSTR organization = nullptr;
        if (!GetSignonInfo(ssl, name, referer.c_str(), access, &organization)) {
            take(access);
            SysFreeString(name);
            SysFreeString(organization);
            return 0;
        }
        m_bsCurrentUser = take(name);
        m_bsToken = take(access);
        m_bsUsername = m_bsToken;
        m_lExpires = expires;
        m_bsReferer = referer;
        m_bsPassword = password;
        m_bsOrganization = take(organization);
        m_bUseSSL = ssl;
        put(token, m_bsToken);
    } else {
        BSTR got = nullptr, gotReferer = nullptr, message = nullptr;
        std::int32_t expires = 0;
        const HRESULT hr = GetTVOTokenWithCredentials(0, user.c_str(), password.c_str(), referer.c_str(), &got,
                                                      &gotReferer, &expires, &message);
        SysFreeString(gotReferer);
        SysFreeString(message);
        if (FAILED(hr)) {
            take(got);
            return 0;
        }
        m_bsToken = take(got);
        m_lExpires = expires;
        put(token, m_bsToken);
    }
    // A new session holds no save flags yet: the stored values are kept as they are.
    if (!m_bSaveUsername && !m_bSavePassword && !m_bAutoSign) {
        BSTR storedName = nullptr, storedSecret = nullptr;
        bool hasUser = false, hasPassword = false, autoSign = false;
        CheckLoadTVOSignInInfo(&storedName, &storedSecret, &hasUser, &hasPassword, &autoSign);
        take(storedName);
        take(storedSecret);
        m_bSaveUsername = hasUser;
        m_bSavePassword = hasPassword;
        m_bAutoSign = autoSign;
    }
    WriteTVOSignOnInfo();
    CacheTVOToken();
    SaveSessionState(m_bsUsername.c_str(), m_bsPassword.c_str(), m_bsReferer.c_str());
    RefreshConnectionMonitor();
    return 1;
}

bool CSignOn::TestRenewToken() {
    if (webTierMode()) {
        BSTR token = nullptr, referer = nullptr, message = nullptr;
        std::int32_t expiry = 0;
        const HRESULT hr = GetTVOToken(0, &token, &referer, &expiry, &message);
        take(token);
        SysFreeString(referer);
        SysFreeString(message);
        return hr == S_OK || hr == S_FALSE;
    }
    BSTR token = nullptr;
    const int result = RenewToken(&token);
    take(token);
    return result == 1;
}

HRESULT CSignOn::GetTVOTokenWithCredentials(std::int32_t, LPCWSTR user, LPCWSTR password, LPCWSTR referer, BSTR* token,
                                            BSTR* referer2, std::int32_t* expiry, BSTR* message) {
    if (IsOAuthPortal())
        return E_FAIL;
    if (connectionGateClosed(token, referer2, expiry, message))
        return E_FAIL;
    const std::u16string_view givenUser = view(user);
    const std::u16string_view givenPassword = view(password);
    if (!m_bsUsername.empty() && m_bsUsername != givenUser)
        InternalSoftSignOut(velkTokenOptionPortal);
    if (!m_bsPassword.empty() && m_bsPassword != givenPassword)
        InternalSoftSignOut(velkTokenOptionPortal);
    if (m_bsToken.empty() || !ValidateTVOToken()) {
        std::u16string useReferer(view(referer));
        if (useReferer.empty()) {
            BSTR made = nullptr;
            CreateRefererURL(u"TVO", &made);
            useReferer = take(made);
        }
        CSignOnDlg dialog;
        dialog.SetPortal(m_pPortal);
        dialog.SetUserName(givenUser);
        dialog.SetPassword(givenPassword);
        dialog.SetReferer(useReferer);
        const bool signedOn = dialog.SignOn(false);
        m_bsToken = dialog.Token();
        m_bsReferer = dialog.Referer();
        m_lExpires = dialog.Expires();
        m_bsOrganization = dialog.Organization();
        m_bUseSSL = dialog.UseSSL();
        if (!signedOn) {
            putMessage(message, dialog.Message());
            return E_FAIL;
        }
        putMessage(message, u"");
        m_bsUsername = givenUser;
        m_bsCurrentUser = givenUser;
        ui::wipe(m_bsPassword);
        m_bsPassword = givenPassword;
        m_bsReferer = useReferer;
        CacheTVOToken();
        SaveSessionState(m_bsUsername.c_str(), m_bsPassword.c_str(), m_bsReferer.c_str());
    }
    put(token, m_bsToken);
    put(referer2, m_bsReferer);
    put(expiry, m_lExpires);
    return S_OK;
}

HRESULT CSignOn::GetBingToken(BSTR* token, BSTR* referer, std::int32_t* expiry) {
    if (m_csBingSessionToken.empty()) {
        const ImageryTokenProviderFactory& factory = imageryFactory();
        if (factory) {
            std::unique_ptr<ImageryTokenProvider> provider = factory();
            if (provider)
                m_csBingSessionToken = provider->GetToken(m_bsCallerKey);
        }
    }
    if (m_csBingSessionToken.empty())
        return E_ACCESSDENIED;
    put(token, m_csBingSessionToken);
    put(referer, m_bsReferer);
    put(expiry, expiryIn(IMAGERY_TOKEN_SECONDS));
    return S_OK;
}

HRESULT CSignOn::GetImageURI(std::int32_t, LPCWSTR style, BSTR* token, BSTR* referer, std::int32_t* expiry,
                             BSTR* imageURI) {
    try {
        const std::u16string_view name = view(style);
        MSVEuriCache* record = styleRecord(name, m_cRoads, m_cHybrid, m_cAerial);
        if (record != nullptr && !record->imageURI.empty()) {
            put(token, record->token);
            put(referer, record->referer);
            put(expiry, record->expiry);
            put(imageURI, record->imageURI);
            return S_OK;
        }
        BSTR tokenText = nullptr, refererText = nullptr;
        std::int32_t expires = 0;
        const HRESULT hr = GetBingToken(&tokenText, &refererText, &expires);
        if (FAILED(hr))
            return hr;
        const std::u16string imageryToken = take(tokenText);
        const std::u16string usedReferer = take(refererText);
        const std::u16string adaptor = baseURL(velkURLTypeImageryAdaptor);
        if (adaptor.empty())
            return S_OK;
        const std::u16string url =
            adaptor + u"/services/imagery/getmetadata?token=" + encoded(imageryToken) + u"&style=" + encoded(name);
        TemporaryFile answer("uri");
        if (!answer.made())
            return S_OK;
        const std::u16string file = answer.name();
        CWinInetHelper helper;
        if (helper.Download(nullptr, IMAGERY_AGENT, url.c_str(), usedReferer.c_str(), 0, file.c_str(), nullptr,
                            false) != 1)
            return E_FAIL;
        if (!FileExists(file.c_str()))
            return S_OK;
        BSTR uri = nullptr;
        if (!ReadStringFromJSON(file.c_str(), u"imageUri", &uri)) {
            SysFreeString(uri);
            int code = 0;
            BSTR text = nullptr, details = nullptr;
            ReadErrorFromJSON(file.c_str(), &code, &text, &details);
            SysFreeString(text);
            SysFreeString(details);
            return S_OK;
        }
        const std::u16string image = take(uri);
        if (image.empty())
            return S_OK;
        if (record != nullptr)
            *record = MSVEuriCache(imageryToken, usedReferer, expires, image);
        put(token, imageryToken);
        put(referer, usedReferer);
        put(expiry, expires);
        put(imageURI, image);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace TervixFileHelperLibEx
