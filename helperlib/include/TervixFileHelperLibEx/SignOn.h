#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include <cstdint>
#include <string>
#include <utility>

// The sign-on session of the current portal: its token, the stored sign-in values of the portal
// (under "SOFTWARE\VELK\Tervix Online\SignIn\<host>\") and the tokens of the portal and of the
// imagery service. A host makes one session and calls it from its user-interface thread.
namespace TervixFileHelperLibEx {

class CPortal;

enum velkTokenOption : std::int32_t { velkTokenOptionPortal = 0, velkTokenOptionImagery = 1 };

// The answer of one imagery metadata request, kept per map style for the life of the process.
struct HELPERLIB_API MSVEuriCache {
    MSVEuriCache(std::u16string token, std::u16string referer, std::int32_t expiry, std::u16string imageURI)
        : token(std::move(token)), referer(std::move(referer)), expiry(expiry), imageURI(std::move(imageURI)) {}

    std::u16string token;
    std::u16string referer;
    std::int32_t expiry = -1;
    std::u16string imageURI; // empty: nothing cached
};

class HELPERLIB_API CSignOn {
public:
    // Starts from the token cache of the current portal (signed on when it holds a token).
    CSignOn();
    CSignOn(const CSignOn& other);
    CSignOn& operator=(const CSignOn& other);
    // Wipes the secrets it holds; the portal object is the host's.
    ~CSignOn();

    // The host's portal object (not owned; null allowed).
    void SetPortal(CPortal* portal);

    HRESULT GetUseSSL(VARIANT_BOOL* useSSL);
    HRESULT GetUsersOrganization(BSTR* organization);
    // The current portal's URL of the kind; an unknown kind leaves the output untouched. S_OK.
    HRESULT GetURI(velkURLType kind, BSTR* url);
    // Seconds until the token expires (negative once expired); -1 without token or expiry.
    std::int32_t TokenTimeRemaining();
    // Ends the portal session and the stored session state (the web tier keeps its token).
    // E_INVALIDARG for an option other than the portal's.
    HRESULT SignOut(velkTokenOption option);
    // Drops the stored session state and the token.
    HRESULT ClearSessionState();

    // The stored sign-in values of the current portal (the strings are new, the caller frees them).
    void CheckLoadTVOSignInInfo(BSTR* user, BSTR* password, bool* hasUser, bool* hasPassword, bool* autoSign);
    // S_FALSE for an OAuth portal (only the auto sign-in output is set then).
    HRESULT GetSignonProperties(velkTokenOption option, BSTR* user, BSTR* password, VARIANT_BOOL* saveUser,
                                VARIANT_BOOL* savePassword, VARIANT_BOOL* autoSign);
    // E_INVALIDARG for an OAuth portal. A flag is on only for VARIANT_TRUE.
    HRESULT SetSignonProperties(velkTokenOption option, LPCWSTR user, LPCWSTR password, VARIANT_BOOL saveUser,
                                VARIANT_BOOL savePassword, VARIANT_BOOL autoSign);
    // The proxy credentials the web requests cached; S_FALSE when nothing usable is stored.
    HRESULT GetProxyCredentials(BSTR* user, BSTR* password);

    // Token acquisition.
    HRESULT GetToken(std::int32_t parent, velkTokenOption option, BSTR* token, BSTR* referer, std::int32_t* expiry,
                     BSTR* message);
    HRESULT GetTokenWithCredentials(std::int32_t parent, velkTokenOption option, LPCWSTR user, LPCWSTR password,
                                    BSTR* token, BSTR* referer, std::int32_t* expiry, BSTR* message);
    HRESULT GetCurrentToken(velkTokenOption option, BSTR* token, BSTR* referer, std::int32_t* expiry);
    HRESULT GetCurrentUser(BSTR* user);
    HRESULT GetTokenCredentials(velkTokenOption option, BSTR* user, BSTR* password);
    // The imagery service's image URI template of the map style.
    HRESULT GetImageURI(std::int32_t parent, LPCWSTR style, BSTR* token, BSTR* referer, std::int32_t* expiry,
                        BSTR* imageURI);

private:
    friend class SignOnAccess; // the library's tests

    // 1 when the token is valid for at least 60 more seconds; else soft sign-out and 0.
    int ValidateTVOToken();
    // Drops the token (cache and connection monitor follow); 0 for another option.
    int InternalSoftSignOut(velkTokenOption option);
    void CacheTVOToken();
    // A new referer: the referer base URL, the prefix, "/" and a new GUID.
    void CreateRefererURL(LPCWSTR prefix, BSTR* url);
    bool IsOAuthPortal();
    void WriteTVOSignOnInfo();

    HRESULT GetBingToken(BSTR* token, BSTR* referer, std::int32_t* expiry);
    HRESULT GetTVOToken(std::int32_t parent, BSTR* token, BSTR* referer, std::int32_t* expiry, BSTR* message);
    HRESULT GetTVOTokenWithCredentials(std::int32_t parent, LPCWSTR user, LPCWSTR password, LPCWSTR referer,
                                       BSTR* token, BSTR* referer2, std::int32_t* expiry, BSTR* message);
    // 1 renewed, 0 failed, 10 no session state.
    int RenewToken(BSTR* token);
    bool TestRenewToken();
    HRESULT OAuthSignOn(std::int32_t parent, const std::u16string& referer, BSTR* token, BSTR* referer2,
                        std::int32_t* expiry, BSTR* message);
    HRESULT CredentialsSignOn(std::int32_t parent, const std::u16string& referer, BSTR* message);

    std::int32_t m_lExpires = 0;
    std::u16string m_bsToken;
    std::u16string m_bsOrganization;
    bool m_bUseSSL = false;
    std::u16string m_bsReferer;
    std::u16string m_bsPassword; // OAuth: the refresh token; web tier: "EmPtY"
    std::u16string m_bsUsername; // OAuth: the access token; web tier: "EmPtY"
    std::u16string m_bsCurrentUser;
    bool m_bAutoSign = false;
    bool m_bSavePassword = false;
    bool m_bSaveUsername = false;
    std::u16string m_bsCallerKey;
    CPortal* m_pPortal = nullptr;

    static std::u16string m_csBingSessionToken;
    static MSVEuriCache m_cRoads;
    static MSVEuriCache m_cHybrid;
    static MSVEuriCache m_cAerial;
};

} // namespace TervixFileHelperLibEx
