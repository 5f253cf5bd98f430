#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Occluders produced by gnr::generateOccluders and read by gnr::generate. A 64-bit handle names
// one initial shape's entry; handles are unique across all sets of the process and never 0.
// Release a set with Object::destroy.
class GNR_API OcclusionSet : public Object {
public:
    using Handle = std::uint64_t;

    // A new, empty set; null on failure, told only through the status pointer (which may be null).
    static OcclusionSet* create(Status* status = nullptr);

    // Removes the entries of these handles. Handle 0 is skipped; a handle that names no entry is
    // logged as an error and skipped. 30 "Illegal value." for null handles with a count above 0.
    virtual Status dispose(const Handle* handles, size_t count) = 0;

protected:
    OcclusionSet() = default;
    OcclusionSet(const OcclusionSet&) = default;
    OcclusionSet& operator=(const OcclusionSet&) = default;
    ~OcclusionSet() override;
};

} // namespace gnr
