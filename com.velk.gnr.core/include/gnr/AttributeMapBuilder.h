#pragma once

#include "gnr/AttributableSetter.h"
#include "gnr/AttributeMap.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

namespace gnr {

// Collects typed values and turns them into AttributeMaps. A builder is used by one thread at a
// time and released with destroy(). Maps it creates are independent of it and of each other.
// Only maps created by this runtime can be copied or merged into a builder; any other
// implementation (or null) gives status 30.
class GNR_API AttributeMapBuilder : public AttributableSetter, public Object {
public:
    // A new, empty builder.
    static AttributeMapBuilder* create(Status* status = nullptr);
    // A new builder holding a copy of the map. A null or foreign map gives status 30 and an
    // empty, usable builder.
    static AttributeMapBuilder* createFromAttributeMap(const AttributeMap* map, Status* status = nullptr);

    // The map takes over the builder's content; the builder continues empty.
    virtual const AttributeMap* createAttributeMapAndReset(Status* status = nullptr) = 0;
    // The map gets a copy of the builder's content; the builder keeps it.
    virtual const AttributeMap* createAttributeMap(Status* status = nullptr) = 0;
    // Discards the builder's content and copies the map's in. A null or foreign map gives
    // status 30 and leaves the builder empty.
    virtual void resetFromAttributeMap(const AttributeMap* map, Status* status = nullptr) = 0;
    // Copies every key of the map into the builder; keys only in the builder stay. A key the
    // builder holds with another type is taken over from the map with `replace`; without it the
    // merge stops there with status 24 (keys copied before stay). A null or foreign map gives
    // status 30 and changes nothing.
    virtual void updateFromAttributeMap(const AttributeMap* map, bool replace, Status* status = nullptr) = 0;

protected:
    AttributeMapBuilder() = default;
    AttributeMapBuilder(const AttributeMapBuilder&) = default;
    AttributeMapBuilder& operator=(const AttributeMapBuilder&) = default;
    ~AttributeMapBuilder() override = default;
};

} // namespace gnr
