#include <TervixFileHelperLibEx/SignOn.h>

#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/SessionState.h>

#include "helperlib/portal/PortalRecords.h"
#include "helperlib/signon/SignOnClock.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/Credentials.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <cstdio>

// HELPERLIB_REFERER_BASE_URL: a build setting (helperlib/CMakeLists.txt).

namespace TervixFileHelperLibEx {

using namespace helperlib;

namespace {

constexpr const char* AUTO_SIGN_VALUE = "AutoSign";

std::u16string take(BSTR text) {
    std::u16string out = text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return out;
}

bool webTierMode() {
    velkAuthenticationType type = velkAuthenticationTypeNone;
    CPortal portal;
    return SUCCEEDED(portal.get_Authentication(&type)) && type != velkAuthenticationTypeNone;
}

} // namespace

CSignOn::CSignOn() : m_bsCallerKey(CALLER_KEY) {
    try {
        BSTR texts[6] = {};
        std::int32_t expires = 0;
        bool useSSL = false;
        CURLTokenManager manager;
        const bool read = manager.ReadTokenFromCache(&texts[0], &texts[1], &texts[2], &texts[3], &expires, &texts[4],
                                                     &useSSL, &texts[5]);
        std::u16string values[6];
        for (int i = 0; i < 6; ++i)
            values[i] = take(texts[i]);
        if (!read) {
            for (std::u16string& v : values)
                ui::wipe(v);
            return;
        }
        m_bsUsername = std::move(values[0]);
        m_bsPassword = std::move(values[1]);
        m_bsReferer = std::move(values[2]);
        m_bsToken = std::move(values[3]);
        m_lExpires = expires;
        m_bsOrganization = std::move(values[4]);
        m_bUseSSL = useSSL;
        m_bsCurrentUser = std::move(values[5]);
    } catch (...) {
        // A session without cache starts signed out.
    }
}

CSignOn::CSignOn(const CSignOn& other) = default;

CSignOn& CSignOn::operator=(const CSignOn& other) {
    if (this != &other) {
        CSignOn copy(other);
        ui::wipe(m_bsToken);
        ui::wipe(m_bsPassword);
        ui::wipe(m_bsUsername);
        m_lExpires = copy.m_lExpires;
        m_bsToken = std::move(copy.m_bsToken);
        m_bsOrganization = std::move(copy.m_bsOrganization);
        m_bUseSSL = copy.m_bUseSSL;
        m_bsReferer = std::move(copy.m_bsReferer);
        m_bsPassword = std::move(copy.m_bsPassword);
        m_bsUsername = std::move(copy.m_bsUsername);
        m_bsCurrentUser = std::move(copy.m_bsCurrentUser);
        m_bAutoSign = copy.m_bAutoSign;
        m_bSavePassword = copy.m_bSavePassword;
        m_bSaveUsername = copy.m_bSaveUsername;
        m_bsCallerKey = std::move(copy.m_bsCallerKey);
        m_pPortal = copy.m_pPortal;
    }
    return *this;
}

CSignOn::~CSignOn() {
    ui::wipe(m_bsToken);
    ui::wipe(m_bsPassword);
    ui::wipe(m_bsUsername);
    m_pPortal = nullptr;
}

void CSignOn::SetPortal(CPortal* portal) {
    m_pPortal = portal;
}

HRESULT CSignOn::GetUseSSL(VARIANT_BOOL* useSSL) {
    if (useSSL == nullptr)
        return E_POINTER;
    *useSSL = m_bUseSSL ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CSignOn::GetUsersOrganization(BSTR* organization) {
    if (organization == nullptr)
        return E_POINTER;
    *organization = newBSTR(m_bsOrganization);
    return *organization != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSignOn::GetURI(velkURLType kind, BSTR* url) {
    if (url == nullptr)
        return E_POINTER;
    try {
        CURLTokenManager manager;
        manager.GetBaseURL(kind, url);
    } catch (...) {
    }
    return S_OK;
}

std::int32_t CSignOn::TokenTimeRemaining() {
    if (m_bsToken.empty() || m_lExpires == 0)
        return -1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_lExpires) - static_cast<std::uint32_t>(signOnNow()));
}

HRESULT CSignOn::SignOut(velkTokenOption option) {
    if (option != velkTokenOptionPortal)
        return E_INVALIDARG;
    try {
        if (!webTierMode()) {
            m_bsToken.clear();
            m_bsOrganization.clear();
            m_bsReferer.clear();
            m_bUseSSL = false;
            m_lExpires = 0;
            m_bAutoSign = false;
            const std::string key = signInKey();
            if (!key.empty() && settingsstore::createKey(key))
                settingsstore::writeDword(key, AUTO_SIGN_VALUE, 0);
            CacheTVOToken();
            SaveSessionState(u"", u"", u"");
        }
        RefreshConnectionMonitor();
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CSignOn::ClearSessionState() {
    try {
        SaveSessionState(u"", u"", u"");
        ui::wipe(m_bsToken);
        CacheTVOToken();
        if (settingsstore::createKey(SIGN_IN_KEY))
            settingsstore::deleteValue(SIGN_IN_KEY, SERVER_CACHE_VALUE);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

int CSignOn::ValidateTVOToken() {
    // The window is computed in 32 bits, as the expiry is kept.
    const std::int64_t latest = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_lExpires) - 60u);
    if (m_bsToken.empty() || m_lExpires == 0 || signOnNow() > latest) {
        InternalSoftSignOut(velkTokenOptionPortal);
        return 0;
    }
    return 1;
}

int CSignOn::InternalSoftSignOut(velkTokenOption option) {
    if (option != velkTokenOptionPortal)
        return 0;
    ui::wipe(m_bsToken);
    m_bsReferer.clear();
    m_bsOrganization.clear();
    m_lExpires = 0;
    m_bUseSSL = false;
    CacheTVOToken();
    try {
        RefreshConnectionMonitor();
    } catch (...) {
    }
    return 1;
}

void CSignOn::CacheTVOToken() {
    try {
        CURLTokenManager manager;
        manager.WriteTokenToCache(m_bsUsername.c_str(), m_bsPassword.c_str(), m_bsReferer.c_str(), m_bsToken.c_str(),
                                  m_lExpires, m_bsOrganization.c_str(), m_bUseSSL, m_bsCurrentUser.c_str());
    } catch (...) {
        // The session goes on with its fields.
    }
}

void CSignOn::CreateRefererURL(LPCWSTR prefix, BSTR* url) {
    if (url == nullptr)
        return;
    const std::u16string guid = newGuidText();
    if (guid.empty()) {
        *url = nullptr;
        return;
    }
    std::u16string text = fromASCII(HELPERLIB_REFERER_BASE_URL);
    text += view(prefix);
    text += u'/';
    text += guid;
    *url = newBSTR(text);
}

bool CSignOn::IsOAuthPortal() {
    VARIANT_BOOL supported = VARIANT_FALSE;
    try {
        if (m_pPortal != nullptr) {
            m_pPortal->get_SupportsOAuth(&supported);
        } else {
            CPortal portal;
            portal.get_SupportsOAuth(&supported);
        }
    } catch (...) {
        return false;
    }
    return supported == VARIANT_TRUE;
}

} // namespace TervixFileHelperLibEx
