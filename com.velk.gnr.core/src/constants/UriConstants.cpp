/*
 * Looks a name up in the fixed table by linear scan, comparing whole strings as given.
 */
#include "constants/UriConstants.h"

#include <algorithm>
#include <string>

namespace constants {

bool isReservedDeviceName(std::wstring_view name) {
    return std::find(RESERVED_DEVICE_NAMES.begin(), RESERVED_DEVICE_NAMES.end(), name) != RESERVED_DEVICE_NAMES.end();
}

} // namespace constants
