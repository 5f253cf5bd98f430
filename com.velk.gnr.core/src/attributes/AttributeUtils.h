#pragma once

#include "gnr/Attributable.h"
#include "gnr/AttributableSetter.h"

namespace util {

// Copies one key from any public store into any public setter with the type it has in the
// source. Returns the setter's status; 1 when the source does not hold the key with a type
// that public stores carry. An empty array goes over as a null pointer with count 0.
gnr::Status copyAttribute(const wchar_t* key, const gnr::Attributable& source, gnr::AttributableSetter& target);

} // namespace util
