#pragma once

#include <settingsstore/SettingsStore.h>

// The library's keys and values in the settings store.
namespace helperlib {

inline constexpr const char* VELK_KEY = "Software\\VELK";
inline constexpr const char* ONLINE_KEY = "SOFTWARE\\VELK\\Tervix Online";
inline constexpr const char* DONT_DELETE_TEMP_KEY = "Software\\Velk\\DontDeleteTemp";
inline constexpr const char* DEBUG_LOG_VALUE = "DebugLog";
inline constexpr const char* DEFAULT_SITE_ADDRESS_VALUE = "DefaultSiteAddress";
// The hosted portal service's domain suffix (".name.example"); portals on it are used over https.
inline constexpr const char* HOSTED_PORTAL_DOMAIN_VALUE = "HostedPortalDomain";

} // namespace helperlib
