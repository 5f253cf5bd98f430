#pragma once

// The names of the container's format.

namespace vueexport {

inline constexpr const char* CONTAINER_FORMAT = "vxp-standin-object";
inline constexpr int CONTAINER_VERSION = 1;
inline constexpr const char* CONTAINER_NOTICE =
    "Stand-in object container of the object-writing kit; not a Vue object file, no Vue program opens it.";

} // namespace vueexport
