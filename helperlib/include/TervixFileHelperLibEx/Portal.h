#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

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

} // namespace TervixFileHelperLibEx
