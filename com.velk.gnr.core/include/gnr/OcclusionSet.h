#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Occluders produced by gnr::generateOccluders and read by gnr::generate. A 64-bit handle names
// one occluder inside a set. Sets are not made yet: occlusion is still to come.
class GNR_API OcclusionSet : public Object {
public:
    using Handle = std::uint64_t;

    // Removes the occluders of these handles.
    virtual Status dispose(const Handle* handles, size_t count) = 0;

protected:
    OcclusionSet() = default;
    OcclusionSet(const OcclusionSet&) = default;
    OcclusionSet& operator=(const OcclusionSet&) = default;
    ~OcclusionSet() override;
};

} // namespace gnr
