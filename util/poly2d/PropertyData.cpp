/*
 * Defines the virtual destructor, which lets owners delete columns through base pointers.
 */
#include "util/poly2d/PropertyData.h"

namespace util::poly2d {

PropertyData::~PropertyData() = default;

} // namespace util::poly2d
