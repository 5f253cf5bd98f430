#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "PortalRecords.h"

#include "helperlib/signon/ManageSitesDlg.h"

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/Text.h"

#include <settingsstore/SettingsStore.h>

#include <algorithm>

namespace TervixFileHelperLibEx {

using namespace helperlib;

namespace {

constexpr const char* AUTHENTICATION_VALUE = "Authentication";
constexpr const char* USERNAME_VALUE = "Username";
constexpr const char* FULL_USERNAME_VALUE = "Full Username";
constexpr const char* HOSTED_SERVICES_VALUE = "Hosted Services Supported";
constexpr const char* SUPPORTS_OAUTH_VALUE = "Supports OAuth";

std::optional<std::uint32_t> connectionDword(const char* name) {
    return settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, name);
}

// The default online portal in its https form.
std::u16string defaultPortal() {
    return defaultSiteAddress();
}

} // namespace

bool CPortal::isDefault(std::u16string_view url) const {
    const std::u16string secure = defaultPortal();
    if (secure.empty())
        return false;
    if (equalsIgnoreCase(url, secure))
        return true;
    if (startsWithIgnoreCase(secure, u"https:"))
        return equalsIgnoreCase(url, u"http:" + secure.substr(6));
    return false;
}

bool CPortal::listed(std::u16string_view url) const {
    return std::any_of(m_listURLs.begin(), m_listURLs.end(),
                       [&](const std::u16string& entry) { return equalsIgnoreCase(entry, url); });
}

HRESULT CPortal::Load() {
    try {
        m_listURLs.clear();
        m_listURLs.push_back(defaultPortal());
        m_bLoaded = 1;
        for (std::u16string url : readPortalList()) {
            NormalizePortalURL(url);
            m_listURLs.push_back(std::move(url));
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::Save() {
    try {
        if (!m_bLoaded)
            return E_PENDING;
        std::vector<std::u16string> stored;
        // The default line (empty when no default portal is set) is never stored.
        for (const std::u16string& url : m_listURLs)
            if (!url.empty() && !isDefault(url))
                stored.push_back(url);
        writePortalList(stored);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::Add(LPCWSTR url) {
    try {
        if (!m_bLoaded)
            return E_PENDING;
        const std::u16string_view text = view(url);
        if (text.empty() || isDefault(text))
            return E_INVALIDARG;
        if (listed(text))
            return E_FAIL;
        BSTR normal = newBSTR(text);
        if (normal == nullptr)
            return E_FAIL;
        const bool good = ValidatePortalURL(&normal);
        if (good)
            m_listURLs.emplace_back(view(normal));
        SysFreeString(normal);
        return good ? S_OK : E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::Remove(LPCWSTR url) {
    try {
        if (!m_bLoaded)
            return E_PENDING;
        const std::u16string_view text = view(url);
        if (isDefault(text))
            return E_INVALIDARG;
        const auto found = std::find_if(m_listURLs.begin(), m_listURLs.end(),
                                        [&](const std::u16string& entry) { return equalsIgnoreCase(entry, text); });
        if (found == m_listURLs.end())
            return E_INVALIDARG;
        m_listURLs.erase(found);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_Count(std::int32_t* count) {
    if (count == nullptr)
        return E_POINTER;
    if (!m_bLoaded)
        return E_PENDING;
    *count = static_cast<std::int32_t>(m_listURLs.size());
    return S_OK;
}

HRESULT CPortal::GetPortalEntry(std::int32_t index, BSTR* url) {
    try {
        if (url == nullptr)
            return E_POINTER;
        if (!m_bLoaded)
            return E_PENDING;
        if (index < 0 || static_cast<std::size_t>(index) >= m_listURLs.size())
            return E_INVALIDARG;
        *url = newBSTR(m_listURLs[static_cast<std::size_t>(index)]);
        return *url != nullptr ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::SetPortal(LPCWSTR url) {
    try {
        if (!listed(view(url)))
            return E_INVALIDARG;
        CURLTokenManager manager;
        return manager.SetPortalServerRegistryEntries(url) ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_Portal(BSTR* url) {
    try {
        if (!m_bLoaded)
            return E_PENDING;
        if (url == nullptr)
            return E_POINTER;
        CURLTokenManager manager;
        manager.LoadPortalServerRegistryEntries(url);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_Name(BSTR* name) {
    try {
        if (name == nullptr)
            return E_POINTER;
        CURLTokenManager manager;
        manager.GetBaseURL(velkURLTypeSiteName, name);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_IsMultiTenant(VARIANT_BOOL* multiTenant) {
    try {
        if (multiTenant == nullptr)
            return E_POINTER;
        CURLTokenManager manager;
        manager.GetBaseURL(velkURLTypeMultiTenant, multiTenant);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_Authentication(velkAuthenticationType* type) {
    try {
        if (type == nullptr)
            return E_POINTER;
        *type = static_cast<velkAuthenticationType>(connectionDword(AUTHENTICATION_VALUE).value_or(0));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_AuthenticatedUser(BSTR* user) {
    try {
        if (user == nullptr)
            return E_POINTER;
        if (connectionDword(AUTHENTICATION_VALUE).value_or(0) != 0)
            *user = newBSTR(win32compat::toUTF16(
                settingsstore::readString(settingsstore::Hive::CurrentUser, CONNECTION_KEY, USERNAME_VALUE)
                    .value_or("")));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_AuthenticatedFullUsername(BSTR* fullName) {
    try {
        if (fullName == nullptr)
            return E_POINTER;
        if (connectionDword(AUTHENTICATION_VALUE).value_or(0) == 0)
            return S_OK;
        const auto text =
            settingsstore::readString(settingsstore::Hive::CurrentUser, CONNECTION_KEY, FULL_USERNAME_VALUE);
        if (text && !text->empty())
            *fullName = newBSTR(win32compat::toUTF16(*text));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::get_SupportsHostedServices(VARIANT_BOOL* supported) {
    if (supported == nullptr)
        return E_POINTER;
    try {
        *supported = connectionDword(HOSTED_SERVICES_VALUE).value_or(0) == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    } catch (...) {
        *supported = VARIANT_FALSE;
    }
    return S_OK;
}

HRESULT CPortal::get_SupportsOAuth(VARIANT_BOOL* supported) {
    if (supported == nullptr)
        return E_POINTER;
    try {
        *supported = connectionDword(SUPPORTS_OAUTH_VALUE).value_or(0) == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    } catch (...) {
        *supported = VARIANT_FALSE;
    }
    return S_OK;
}

HRESULT CPortal::GetImage(velkSkinImage kind, std::int32_t* bitmap) {
    try {
        if (bitmap == nullptr)
            return E_POINTER;
        HBITMAP handle = 0;
        CURLTokenManager manager;
        if (!manager.GetSkinImage(kind, &handle))
            handle = 0;
        *bitmap = static_cast<std::int32_t>(handle);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::GetResource(velkPortalResource kind, BSTR* url) {
    try {
        if (url == nullptr)
            return E_POINTER;
        CURLTokenManager manager;
        manager.GetResource(kind, url);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPortal::DoModal(HWND) {
    try {
        Save();
        CManageSitesDlg dialog;
        const int result = dialog.DoModal();
        Load();
        return result == IDOK ? S_OK : S_FALSE;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace TervixFileHelperLibEx
