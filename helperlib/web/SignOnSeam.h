#pragma once

#include <win32compat/Win32Compat.h>

// How the web, upload and package code reach the sign-on code: the portal's base URLs and the
// sign-in. By default the base URLs are the current portal's (the token manager's) and the
// sign-in is a sign-on session's (CSignOn) made for the call.
namespace helperlib {

class SignOnService {
public:
    virtual ~SignOnService() = default;
    // The base URL of the type (with a final "/"); false, nothing stored, for an unknown type.
    virtual bool GetBaseURL(int type, BSTR* url);
    // Loads the portal URI list, as a new token manager does.
    virtual void LoadURIList();
    virtual HRESULT GetToken(long parent, int option, BSTR* token, BSTR* referer, long* expiry, BSTR* message);
    virtual long GetCurrentUser(BSTR* user);
    virtual HRESULT GetTokenWithCredentials(long parent, int option, LPCWSTR user, LPCWSTR password, BSTR* token,
                                            BSTR* referer, long* expiry, BSTR* message);
    virtual HRESULT SignOut(int option);
};

// The service in use: the one installed last, else the default.
SignOnService& signOn();
// Installs a service (not owned; null restores the default).
void setSignOn(SignOnService* service);

// The base URL types.
inline constexpr int URL_TYPE_SHARING = 0;
inline constexpr int URL_TYPE_SITE_NAME = 9;
inline constexpr int URL_TYPE_PORTAL = 100;

} // namespace helperlib
