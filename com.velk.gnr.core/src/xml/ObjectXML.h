#pragma once

#include "gnr/Object.h"

#include <ostream>

namespace util {

// Writes the object's XML text (its toXML) into the stream: asked with a buffer of 8192
// characters first, and once more with a buffer of the reported size when that was too small.
void writeObjectXML(std::ostream& out, const gnr::Object& object);

} // namespace util
