#pragma once

#include "util/base/TestSeam.h"

// Names of the unpack locations: the settings key, the viewer's default folder and the host
// programs whose running selects a product.
namespace TervixFileHelperLibEx {

inline constexpr const char* PACKAGE_SETTINGS_KEY = "Software\\VELK\\Tervix File Handler\\Settings";
// Below the process temporary folder.
inline constexpr const char16_t* VIEWER_DEFAULT_SUBFOLDER = u"Tervix Ostreva/Layer Packages/";
// Below the process temporary folder: downloaded packages.
inline constexpr const char16_t* DOWNLOAD_CACHE_SUBFOLDER = u"velkpackagedownloadcache/";
inline constexpr const char16_t* DESKTOP_HOST_PROGRAMS[] = {u"Hollund", u"Vessmar", u"Corbient"};
inline constexpr const char16_t* VIEWER_HOST_PROGRAM = u"Qestrel";

} // namespace TervixFileHelperLibEx

namespace testseams {
// Whether the host program runs, in place of the process list, when a test defines this.
GNR_TEST_SEAM bool hostProgramRunning(const char16_t* name);
} // namespace testseams
