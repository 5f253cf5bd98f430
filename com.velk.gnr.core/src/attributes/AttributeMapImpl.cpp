/*
 * Implements a map handle that takes sole ownership of its attribute store and can render it as
 * XML into a caller's buffer.
 */
#include "attributes/AttributeMapImpl.h"

#include "attributes/AttributableXML.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"

#include <sstream>
#include <utility>

namespace core {

AttributeMapImpl::AttributeMapImpl(std::unique_ptr<AttributablePayload> payload) : mPayload(std::move(payload)) {}

AttributeMapImpl::~AttributeMapImpl() = default;

const AttributeMapImpl* AttributeMapImpl::fromMap(const gnr::AttributeMap* map) {
    return dynamic_cast<const AttributeMapImpl*>(map);
}

const char* AttributeMapImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        // The text is built completely before the copy, since its length is not known until then.
        std::ostringstream out;
        util::xmlWriteAttributable(out, *mPayload);
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        // Whatever is thrown above is caught here and handed on with the status pointer, null or
        // not.
        util::handleApiExceptionToStatus("AttributeMapImpl::toXML", status);
    }
    return buffer;
}

} // namespace core
