#pragma once

#include "org_tarnwick_util/Export.h"

#include <string>

// The build tag both JNI utility libraries answer with dummy_function().
inline constexpr const char* TARNWICK_BUILD_TAG = "@666_BC_RELEASE@666_CC_OPT@666_F_HAVOC";

TARNWICK_UTIL_API std::string dummy_function();
