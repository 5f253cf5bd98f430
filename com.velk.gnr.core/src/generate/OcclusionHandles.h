#pragma once

#include <cstdint>
#include <vector>

namespace core {

// What gnr::generateOccluders reads of its first encoder after the encode loop: one occlusion
// handle per initial shape, 0 where the shape produced no occluder.
class OcclusionHandleSource {
public:
    virtual const std::vector<std::uint64_t>& occlusionHandles() const = 0;

protected:
    OcclusionHandleSource() = default;
    OcclusionHandleSource(const OcclusionHandleSource&) = default;
    OcclusionHandleSource& operator=(const OcclusionHandleSource&) = default;
    virtual ~OcclusionHandleSource() = default;
};

} // namespace core
