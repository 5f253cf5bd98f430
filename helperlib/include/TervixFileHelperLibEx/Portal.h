#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include <cstdint>
#include <string>
#include <vector>

// The portal: checking a typed portal address, learning how the portal authenticates and which
// organisation a signed-in user belongs to. The records live in the user's settings under
// "Software\VELK\Tervix Connection\" and "SOFTWARE\VELK\Tervix Online\SignIn\".
namespace TervixFileHelperLibEx {

// Normalises the typed address (trimmed, a scheme, a final "/", https on the hosted domain) and
// has the portal checked. True: the string was replaced by a new one of the normal form. False:
// it is untouched and a warning box was shown.
HELPERLIB_API bool ValidatePortalURL(BSTR* url);

// Asks the portals/self URL for its self-description; true when it answered. Records the
// verdict as "ValidatePortalCheck" (1 or 0).
HELPERLIB_API bool CheckPortalAuthenticationScheme(LPCWSTR url, HWND owner);
// The same request, recording "Valid", "Username", "Full Username", "Authentication",
// "Hosted Services Supported" and "Supports OAuth"; after a failure "Valid" is 0 and the others
// are gone.
HELPERLIB_API bool InitializePortalAuthenticationScheme(LPCWSTR url, HWND owner);
// Forgets what the previous function recorded; always true.
HELPERLIB_API bool DeleteAuthenticationInformation();
// Reads the signed-in user's record and then its account: the account's name goes to
// `organization` (only when found; the caller frees it), its imagery key is kept protected.
// True also when the user has no account.
HELPERLIB_API bool GetSignonInfo(bool secure, BSTR user, LPCWSTR referer, BSTR token, BSTR* organization);

// The user's portals: the default online portal first, then the stored ones
// ("SOFTWARE\VELK\Tervix Online\Portals", "URL0", "URL1", ...); the current portal and what the
// portal check recorded about it.
class HELPERLIB_API CPortal {
public:
    CPortal() = default;
    ~CPortal() = default;

    // Reads the stored list; S_OK.
    HRESULT Load();
    // Stores the list without the default portal, numbered from 0. E_PENDING before Load.
    HRESULT Save();
    // Appends a portal that the portal check accepts (in its normal form): E_INVALIDARG for an
    // empty or default address or a refused portal, E_FAIL for one already listed.
    HRESULT Add(LPCWSTR url);
    // Forgets the first equal entry: E_INVALIDARG for the default or an unlisted address.
    HRESULT Remove(LPCWSTR url);
    HRESULT get_Count(std::int32_t* count);
    HRESULT GetPortalEntry(std::int32_t index, BSTR* url);
    // Makes a listed portal the current one: E_INVALIDARG when unlisted, E_FAIL when refused.
    HRESULT SetPortal(LPCWSTR url);
    HRESULT get_Portal(BSTR* url);
    HRESULT get_Name(BSTR* name);
    HRESULT get_IsMultiTenant(VARIANT_BOOL* multiTenant);
    HRESULT get_Authentication(velkAuthenticationType* type);
    // Set only when the web tier authenticated the user.
    HRESULT get_AuthenticatedUser(BSTR* user);
    HRESULT get_AuthenticatedFullUsername(BSTR* fullName);
    HRESULT get_SupportsHostedServices(VARIANT_BOOL* supported);
    HRESULT get_SupportsOAuth(VARIANT_BOOL* supported);
    // A banner's bitmap handle (DeleteObject releases it); 0 for another kind.
    HRESULT GetImage(velkSkinImage kind, std::int32_t* bitmap);
    // The URL of the image a banner shows (empty: the built-in one); not set for another kind.
    HRESULT GetResource(velkPortalResource kind, BSTR* url);
    // Stores the list, runs the manage-sites dialog and reads the list again: S_OK when the user
    // connected to a portal, S_FALSE when the dialog was closed.
    HRESULT DoModal(HWND owner);

private:
    bool isDefault(std::u16string_view url) const;
    bool listed(std::u16string_view url) const;

    std::int32_t m_bLoaded = 0;
    std::vector<std::u16string> m_listURLs;
};

} // namespace TervixFileHelperLibEx
