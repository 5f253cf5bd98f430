/*
 * Lets an API object delete itself and writes it out as an XML document. toXMLDocument puts the
 * XML declaration before the text that objectToXML collects from the object's own toXML, then
 * delivers the whole through the buffer protocol.
 */
#include "gnr/Object.h"

#include "gnrx/GNRUtils.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"

#include <stdexcept>
#include <vector>

namespace gnr {

Object::~Object() = default;

void Object::destroy() const {
    // The object must have been created with new, and no pointer to it may be used afterwards.
    delete this;
}

const char* Object::toXMLDocument(char* buffer, size_t* bufferSize, Status* status) const {
    try {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + gnrx::GNRUtils::objectToXML(this);
        const Status result = util::copyToBuffer(text, buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::Object::toXMLDocument", status);
    }
    return buffer;
}

} // namespace gnr

namespace gnrx {

std::string GNRUtils::objectToXML(const gnr::Object* object) {
    if (object == nullptr)
        throw std::invalid_argument("object pointer is not valid");
    std::vector<char> buffer(4096);
    size_t size = buffer.size();
    object->toXML(buffer.data(), &size);
    // toXML reports the size it needs through size: if that is 5000, the 4096-character buffer
    // grows to 5000 and a second call fills it.
    if (size > buffer.size()) {
        buffer.assign(size, '\0');
        object->toXML(buffer.data(), &size);
    }
    buffer.back() = '\0'; // a misbehaving toXML never makes us read past the end
    return std::string(buffer.data());
}

} // namespace gnrx
