#pragma once

#include <cstdint>

namespace core {

// The entries of one intra occluder that the second derivation pass switches: those listed under
// a querying shape's id are switched off while that shape is derived again.
class IntraOcclusionSwitch {
public:
    virtual ~IntraOcclusionSwitch() = default;
    virtual void setEntriesEnabled(std::int32_t queryId, bool enabled) = 0;
};

} // namespace core
