#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/ResolveMap.h"
#include "gnr/Status.h"

namespace gnr {

// Collects key/URI entries and makes resolve maps of them. A builder is used by one thread at a
// time and released with destroy().
class GNR_API ResolveMapBuilder : public Object {
public:
    // A new, empty builder without downstream map.
    static ResolveMapBuilder* create(Status* status = nullptr);
    // A builder holding a copy of the map's own entries, with the map's downstream map as its
    // downstream map. Only maps made by this runtime are accepted; anything else (or null) gives
    // status 1 and null.
    static ResolveMapBuilder* createFromResolveMap(const ResolveMap* resolveMap, Status* status = nullptr);

    // A new map over a copy of the entries; the builder is unchanged. A downstream object that is
    // not a map of this runtime gives status 1 and null.
    virtual const ResolveMap* createResolveMap(Status* status = nullptr) = 0;
    // A new map that takes over the entries; the builder continues empty, without downstream map,
    // whether the map could be made or not.
    virtual const ResolveMap* createResolveMapAndReset(Status* status = nullptr) = 0;
    // Adds the entry or replaces the value of the key. Unless `noEmbeddedExpansion` is set, a URI
    // naming a container of embedded resources (by its file extension) is indexed as well: each
    // resource is added under the key followed by "/" and its key inside the container. The entry
    // itself stays also when that expansion fails and its status is returned. Null texts give 1.
    virtual Status addEntry(const wchar_t* key, const wchar_t* uri, bool noEmbeddedExpansion = false) = 0;
    // The map that answers keys the new maps do not hold; borrowed, so it must outlive every map
    // made with it. Null clears it.
    virtual Status setDownstream(const ResolveMap* downstream) = 0;

protected:
    ResolveMapBuilder() = default;
    ResolveMapBuilder(const ResolveMapBuilder&) = default;
    ResolveMapBuilder& operator=(const ResolveMapBuilder&) = default;
    ~ResolveMapBuilder() override = default;
};

} // namespace gnr
