#pragma once

#include <win32compat/Win32Compat.h>

#include "util/base/TestSeam.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The portal's records inside the library: the normal form of a portal address, the companion's
// portal check, the cached sign-in of the current portal and the stored portal list.
// The library's build number, as the user agents of its portal requests name it.
#define HELPERLIB_BUILD_NUMBER u"10.9.2.29629"

namespace helperlib {

inline constexpr const char* CONNECTION_KEY = "Software\\VELK\\Tervix Connection\\";
inline constexpr const char* PORTALS_KEY = "SOFTWARE\\VELK\\Tervix Online\\Portals";
inline constexpr const char* PORTAL_CHECK_VALUE = "ValidatePortalCheck";
// Milliseconds to wait for the companion's portal check (each of its start, its answer and its
// end); a setting under the Connection key.
inline constexpr const char* PORTAL_CHECK_WAIT_VALUE = "Portal Check Wait";
inline constexpr std::uint32_t DEFAULT_PORTAL_CHECK_WAIT_MS = 30000;
// The most bytes of "TokenCache" its reader takes.
inline constexpr std::size_t TOKEN_CACHE_LIMIT = 4098;
// The most characters of a stored portal address that is read: by the portal object and the
// manage-sites dialog, and by the add-portal dialog.
inline constexpr std::size_t STORED_PORTAL_URL_LIMIT = 4095;
inline constexpr std::size_t PORTAL_URL_LIMIT = 8192;

// Milliseconds the companion is waited for ("Portal Check Wait").
std::chrono::milliseconds portalCheckWait();
// Starts the companion with the argument, hands the URL (UTF-8 and its NUL) to its portal-check
// window with the code and waits, bounded, for its exit. True when all of it happened.
bool askCompanion(const std::filesystem::path& program, const char* argument, std::int32_t code,
                  const std::u16string& url);

// A warning box of the text with the caption "warning" (text 110).
void showPortalWarning(UINT text);

// Trims the address (the C locale's wide white space) and turns a leading "http:" into "https:"
// when the hosted portal domain (a setting) occurs after its first character.
void SecureHostedPortalURL(std::u16string& url);
inline void NormalizePortalURL(std::u16string& url) {
    SecureHostedPortalURL(url);
}

// Whether the portal answers its self-description: asked by the companion when there is one,
// else by this process. The verdict passes through "ValidatePortalCheck".
bool ValidatePortalURLIsGood(LPCWSTR url);

// The current portal's SignIn sub-key, named by its host (with a final backslash); empty when there
// is no portal.
std::string signInKey();

// Stores the cached sign-in of the current portal ("f1|f2|f3|f4|expiry|f6|", protected), its
// organisation (when given) and the https flag. An empty token caches nothing. Refused, with the
// cache as it was, when a field holds "|" or the protected record is too long to be read back.
bool WriteTokenToCache(LPCWSTR signInName, LPCWSTR secret, LPCWSTR referer, LPCWSTR token, std::int32_t expiry,
                       LPCWSTR organization, bool useSSL, LPCWSTR userName);

// The host program is one of the maker's programs or the companion (its path ends with the name,
// with or without ".exe", case ignored).
bool IsKnownHostProcess();
inline bool IsConnectionMonitoredHost() {
    return IsKnownHostProcess();
}

// The address without its path segments "home"; scheme and host are kept.
std::u16string removeHomeSegments(std::u16string_view url);
// The stored portal list, "URL0" up to the first value that is missing, not a string or longer
// than the limit.
std::vector<std::u16string> readPortalList(std::size_t limit = STORED_PORTAL_URL_LIMIT);
// Deletes the stored list (as far as it reads with the limit) and stores the sites in order, up
// to the first failing write.
void writePortalList(const std::vector<std::u16string>& sites, std::size_t limit = STORED_PORTAL_URL_LIMIT);

} // namespace helperlib

namespace testseams {
// The host program's path in place of the process's own, when a test defines it.
GNR_TEST_SEAM std::string hostExecutablePath();
} // namespace testseams
