#pragma once

#include <win32compat/Win32Compat.h>

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The OAuth sign-on: a browser shows the portal's authorization page, the authorization code
// comes back on the redirect URI and is exchanged for the tokens (authorization code with PKCE,
// the redirect to a loopback address of this machine).
namespace TervixFileHelperLibEx {

// One authorization request: its state and its PKCE verifier and challenge (S256), all
// base64url without padding, and the redirect URI of the browser that shows it.
struct OAuthRequest {
    std::u16string state;          // 16 random bytes
    std::u16string code_verifier;  // 32 random bytes
    std::u16string code_challenge; // SHA-256 of the verifier
    std::u16string redirect_uri;

    // A new request for the redirect URI; false when no random bytes could be had.
    static bool Make(std::u16string_view redirectURI, OAuthRequest* request);
};

// What a browser reports while it shows the page.
class BrowserEvents {
public:
    virtual ~BrowserEvents() = default;
    // A navigation completed in the top frame or in a subframe.
    virtual void NavigationComplete(std::u16string_view url, bool topFrame) = 0;
    virtual void NavigationError() = 0;
    // The URL is the redirect this dialog waits for: its redirect URI with the request's state.
    virtual bool IsRedirect(std::u16string_view url) const = 0;
    // The browser is gone or gave up waiting: the dialog ends as if closed.
    virtual void Closed() = 0;
    // The dialog has ended: nothing more is reported.
    virtual bool Ended() const = 0;
};

// A browser the dialog shows the portal's page in.
class BrowserHost {
public:
    virtual ~BrowserHost() = default;
    // Where the portal is to send the code (fixed for the life of the host).
    virtual std::u16string RedirectURI() const = 0;
    // Starts showing the page; false when it cannot be shown.
    virtual bool Open(std::u16string_view url) = 0;
    // Reports the navigations until the dialog has ended or nothing more can come.
    virtual void Run(BrowserEvents& events) = 0;
    virtual void Close() = 0;
};

// Dialog 293: the portal's sign-in page and the check box "sign in automatically". Results of
// the modal run: 1 tokens obtained, 2 access denied or closed, 3 the exchange failed, -1 no
// browser or another OAuth dialog runs in the process.
class COAuthSignOnDlg {
public:
    static constexpr int IDD = 293;
    static constexpr int IDC_BROWSER = 1002;
    static constexpr int IDC_AUTO_SIGN_IN = 1003;
    static constexpr int IDC_ERROR_TEXT = 1004;
    static constexpr int RESULT_EXCHANGE_FAILED = 3;

    COAuthSignOnDlg();
    ~COAuthSignOnDlg();
    COAuthSignOnDlg(const COAuthSignOnDlg&) = delete;
    COAuthSignOnDlg& operator=(const COAuthSignOnDlg&) = delete;

    void SetAutoSignIn(bool autoSignIn);
    // Makes the browser and a new request for its redirect URI (the authorize URL is built from
    // it); false when no browser can be made.
    bool CreateRequest(OAuthRequest* request);
    // The page to open and what the token request sends. The redirect URI must be the request's.
    void SetRequest(LPCWSTR authorizeURL, LPCWSTR clientID, LPCWSTR redirectURI, const OAuthRequest& request);
    // Shows the page and waits for the code (the owner window is the host's).
    int DoModal(HWND owner);
    void GetAutoSignIn(bool* autoSignIn) const;
    // New strings the caller frees; true.
    bool GetResults(BSTR* accessToken, BSTR* refreshToken, BSTR* user, bool* ssl, std::int32_t* expires) const;

private:
    friend class OAuthSignOnAccess; // the library's tests
    class Logic;

    std::unique_ptr<BrowserHost> m_spBrowser;
    bool m_bAutoSignIn = false;
    std::u16string m_bsRedirectURI;
    std::u16string m_bsClientID;
    std::u16string m_bsAuthorizeURL;
    std::u16string m_bsAccessToken;
    std::u16string m_bsRefreshToken;
    std::u16string m_bsOAuthUser;
    std::int32_t m_lOAuthExpires = 0;
    bool m_bOAuthSSL = false;
    OAuthRequest m_request;
    bool m_bRequestSet = false;
};

} // namespace TervixFileHelperLibEx

namespace helperlib {

using BrowserHostFactory = std::function<std::unique_ptr<TervixFileHelperLibEx::BrowserHost>()>;
// The browser the OAuth dialog makes: the one installed last, else the system browser with a
// loopback redirect. An empty function restores the default.
void setBrowserHostFactory(BrowserHostFactory factory);
std::unique_ptr<TervixFileHelperLibEx::BrowserHost> makeBrowserHost();

// The system browser: a loopback listener on 127.0.0.1 (an ephemeral port) takes the redirect.
// Null when no listener can be bound. The opener is run with the URL as its one argument
// (settings "OAuth Browser" and "OAuth Wait" under "SOFTWARE\VELK\Tervix Online\SignIn\").
std::unique_ptr<TervixFileHelperLibEx::BrowserHost> makeSystemBrowserHost();

} // namespace helperlib
