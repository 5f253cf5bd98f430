#pragma once

#include "gnr/Attributable.h"

#include <ostream>

namespace util {

// "<attributable>", one attribute entry per key in the order of the store's getKeys, then
// "\n</attributable>". Keys of types that public stores do not carry are skipped.
std::ostream& xmlWriteAttributable(std::ostream& out, const gnr::Attributable& attributes);

} // namespace util
