#pragma once

#include "gnr/Attributable.h"
#include "gnr/Export.h"
#include "gnr/Object.h"

namespace gnr {

// An immutable typed key/value map, made with an AttributeMapBuilder and released with
// destroy(). Any number of threads may read one map at once.
class GNR_API AttributeMap : public Attributable, public Object {
protected:
    AttributeMap() = default;
    AttributeMap(const AttributeMap&) = default;
    AttributeMap& operator=(const AttributeMap&) = default;
    ~AttributeMap() override = default;
};

} // namespace gnr
