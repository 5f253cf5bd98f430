#pragma once

#include "occlusion/InterOccluder.h"

#include "gnr/OcclusionSet.h"

namespace core {

// The public occlusion set: one inter-occluder with every entry gnr::generateOccluders added.
class OcclusionSetImpl final : public gnr::OcclusionSet {
public:
    OcclusionSetImpl() = default;

    // "<OcclusionSet>", the occluder's description, "\n</OcclusionSet>", under the buffer protocol.
    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status = nullptr) const override;
    // 30 "Illegal value." for null handles with a count above 0 (nothing changes); else 0.
    gnr::Status dispose(const Handle* handles, size_t count) override;

    std::string toXMLText() const;
    InterOccluder& getInterOccluder() { return mOccluder; }
    const InterOccluder& getInterOccluder() const { return mOccluder; }

protected:
    ~OcclusionSetImpl() override = default;

private:
    InterOccluder mOccluder;
};

} // namespace core
