#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <cstdint>

// The current portal: its base URL (a setting, under "SOFTWARE\VELK\Tervix Online\SignIn\",
// "HomeServerURIFile"), the service URLs of its URI list, token requests and the token cache.
// The URL set is process-wide: objects hold nothing and are made wherever a URL is needed.
namespace TervixFileHelperLibEx {

enum velkURLType : std::int32_t {
    velkURLTypeSharing = 0, // the secure URL when the token cache asks for https, else the portal
    velkURLTypeSecure = 1,
    velkURLTypeUpdate = 2,
    velkURLTypePing = 3,
    velkURLTypeSpeed = 4,
    velkURLTypeBasemapQuery = 5,
    velkURLTypeGlobeBasemapQuery = 6,
    velkURLTypeForgottenPassword = 7,
    velkURLTypeNewAccount = 8,
    velkURLTypeSiteName = 9,
    velkURLTypeMultiTenant = 98, // the flag overload only
    velkURLTypeImageryAdaptor = 99,
    velkURLTypePortal = 100
};

enum velkSkinImage : std::int32_t { velkSkinImageSignIn = 0, velkSkinImageOnline = 1 };
enum velkPortalResource : std::int32_t { velkPortalResourceSignInBanner = 0, velkPortalResourceOnlineBanner = 1 };

class BitmapImage;

// A banner bitmap handed out: a 32-bit id of a copy the caller owns (0: none).
using HBITMAP = std::uint32_t;
// The copy's pixels (not owned; null for an unknown or deleted handle).
HELPERLIB_API const BitmapImage* GetBitmapImage(HBITMAP bitmap);
// Releases the copy; false for an unknown handle.
HELPERLIB_API bool DeleteObject(HBITMAP bitmap);

class HELPERLIB_API CURLTokenManager {
public:
    // Reads the URI list when no read was attempted for the current portal.
    CURLTokenManager();

    // A new copy of the URL of the kind; false, output untouched, for a kind without a URL.
    bool GetBaseURL(velkURLType kind, BSTR* url);
    // The multi-tenant flag (kind 98 only).
    bool GetBaseURL(velkURLType kind, VARIANT_BOOL* flag);
    // Reads the current portal's URI list; true also when a read was already attempted.
    bool ReadTervixURIFile();
    void ResetInitializeFlag();
    // The current portal base URL; always true.
    bool LoadPortalServerRegistryEntries(BSTR* url);
    // The same; true when it is not empty.
    bool GetPortalURL(BSTR* url);
    // An administrator named the portal (machine-wide).
    bool PortalServerSetByAdmin();
    // Makes the URL (a portal base ending in "/") the current portal, once the portal and the
    // companion accept it.
    bool SetPortalServerRegistryEntries(LPCWSTR url);
    // Asks the companion connection program to take the portal; its answer.
    bool SetPortal(LPCWSTR url);
    // Whether the portal answers its self-description (the companion asks when there is one).
    bool ValidatePortalURLIsGood(LPCWSTR url);

    // A portal token for the user ("EmPtY": the web tier signs in) over https to the portal's
    // secure URL. After the portal answered, a failure gives an empty token and a message.
    bool GetToken(LPCWSTR user, LPCWSTR password, LPCWSTR expiration, BSTR* token, BSTR* referer, std::int32_t* expires,
                  BSTR* message, bool* ssl);
    // The caller's public address, from the imagery adaptor service.
    bool GetExternalIP(BSTR* address);

    // The cached sign-in of the current portal: fields 1 to 4, the expiry, the organisation,
    // the https flag and field 6. False when there is no readable record.
    bool ReadTokenFromCache(BSTR* signInName, BSTR* secret, BSTR* referer, BSTR* token, std::int32_t* expiry,
                            BSTR* organization, bool* useSSL, BSTR* userName);
    // Stores it ("f1|f2|f3|f4|expiry|f6|", protected). An empty token caches nothing. Refused,
    // with the cache as it was, when a field holds "|" or the record is too long to read back.
    bool WriteTokenToCache(LPCWSTR signInName, LPCWSTR secret, LPCWSTR referer, LPCWSTR token, std::int32_t expiry,
                           LPCWSTR organization, bool useSSL, LPCWSTR userName);

    // The banner's bitmap (a new handle) and the URL of the image it shows (empty: built-in).
    bool GetSkinImage(velkSkinImage kind, HBITMAP* bitmap);
    bool GetResource(velkPortalResource kind, BSTR* url);

private:
    static BSTR UrlEncodeValue(LPCWSTR text);
    // Whether the URL set belongs to the portal now configured.
    static bool LastReadMatchedCurrent();
    // Reads the list again when the portal changed.
    void Refresh();
};

} // namespace TervixFileHelperLibEx
