/*
 * Connects the public occlusion set to its inter-occluder, which holds the entries and does the
 * work. Exceptions are caught at this boundary and turned into a status, so none reaches the
 * caller from these entry points.
 */
#include "occlusion/OcclusionSetImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"

#include <sstream>

namespace core {

std::string OcclusionSetImpl::toXMLText() const {
    std::ostringstream out;
    out << "<OcclusionSet>";
    mOccluder.writeDebugXML(out);
    out << "\n</OcclusionSet>";
    return out.str();
}

const char* OcclusionSetImpl::toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const {
    try {
        // The whole text is built before the buffer is touched, so a failure while writing it
        // leaves the buffer as it was.
        util::setStatus(status, util::copyToBuffer(toXMLText(), buffer, bufferSize));
    } catch (...) {
        util::handleApiExceptionToStatus("OcclusionSetImpl::toXML", status);
    }
    return buffer;
}

gnr::Status OcclusionSetImpl::dispose(const Handle* handles, size_t count) {
    try {
        // Null with a count of 0 passes and disposes an empty list.
        if (handles == nullptr && count > 0)
            return gnr::STATUS_ILLEGAL_VALUE;
        mOccluder.dispose(std::vector<std::uint64_t>(handles, handles + count));
        return gnr::STATUS_OK;
    } catch (...) {
        return util::handleApiExceptionToStatus("OcclusionSetImpl::dispose", nullptr);
    }
}

} // namespace core

namespace gnr {

OcclusionSet* OcclusionSet::create(Status* status) {
    try {
        // Set before the construction, so that a failing constructor overwrites it with the error.
        util::setStatus(status, STATUS_OK);
        return new core::OcclusionSetImpl();
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::OcclusionSet::create", status);
        return nullptr;
    }
}

} // namespace gnr
