#include "attributes/AttributeMapImpl.h"

#include "api/ApiException.h"
#include "api/BufferProtocol.h"
#include "attributes/AttributableXML.h"

#include <sstream>
#include <utility>

namespace core {

AttributeMapImpl::AttributeMapImpl(std::unique_ptr<AttributablePayload> payload) : mPayload(std::move(payload)) {}

AttributeMapImpl::~AttributeMapImpl() = default;

const AttributeMapImpl* AttributeMapImpl::fromMap(const gnr::AttributeMap* map) {
    return dynamic_cast<const AttributeMapImpl*>(map);
}

const wchar_t* const* AttributeMapImpl::getKeys(std::size_t* count, gnr::Status* status) const {
    return mPayload->getKeys(count, status);
}

bool AttributeMapImpl::hasKey(const wchar_t* key, gnr::Status* status) const {
    return mPayload->hasKey(key, status);
}

gnr::Attributable::PrimitiveType AttributeMapImpl::getType(const wchar_t* key, gnr::Status* status) const {
    return mPayload->getType(key, status);
}

bool AttributeMapImpl::getBool(const wchar_t* key, gnr::Status* status) const {
    return mPayload->getBool(key, status);
}

std::int32_t AttributeMapImpl::getInt(const wchar_t* key, gnr::Status* status) const {
    return mPayload->getInt(key, status);
}

double AttributeMapImpl::getFloat(const wchar_t* key, gnr::Status* status) const {
    return mPayload->getFloat(key, status);
}

const wchar_t* AttributeMapImpl::getString(const wchar_t* key, gnr::Status* status) const {
    return mPayload->getString(key, status);
}

const bool* AttributeMapImpl::getBoolArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const {
    return mPayload->getBoolArray(key, count, status);
}

const std::int32_t* AttributeMapImpl::getIntArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const {
    return mPayload->getIntArray(key, count, status);
}

const double* AttributeMapImpl::getFloatArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const {
    return mPayload->getFloatArray(key, count, status);
}

const wchar_t* const* AttributeMapImpl::getStringArray(const wchar_t* key, std::size_t* count,
                                                       gnr::Status* status) const {
    return mPayload->getStringArray(key, count, status);
}

const char* AttributeMapImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        util::xmlWriteAttributable(out, *mPayload);
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        util::handleApiExceptionToStatus("AttributeMapImpl::toXML", status);
    }
    return buffer;
}

} // namespace core
