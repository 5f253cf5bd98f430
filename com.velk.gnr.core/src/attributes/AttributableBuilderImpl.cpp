/*
 * Collects attributes in a payload and turns them into attribute maps. The setters forward to the
 * payload and return its status, while the functions that create, reset, merge or print report
 * through an optional status argument and turn exceptions into a status. Maps are read through
 * AttributeMapImpl::fromMap, and one it does not recognise is logged and answered with
 * STATUS_ILLEGAL_VALUE. The payload pointer must be non-null between calls, because the methods
 * dereference it unchecked.
 */
#include "attributes/AttributableBuilderImpl.h"

#include "attributes/AttributableXML.h"
#include "attributes/AttributeMapImpl.h"
#include "attributes/AttributeUtils.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"

#include "gnrx/LogFormatter.h"

#include <sstream>
#include <utility>

namespace {

using util::setStatus;

void logForeignMap() {
    gnrx::LogFormatter(gnr::LOG_FATAL, "Foreign AttributeMap implementations are not supported.");
}

} // namespace

// ---- creation -----------------------------------------------------------------------------

gnr::AttributeMapBuilder* gnr::AttributeMapBuilder::create(Status* status) {
    try {
        auto* builder = new core::AttributableBuilderImpl();
        setStatus(status, STATUS_OK);
        return builder;
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::AttributeMapBuilder::create", status);
        return nullptr;
    }
}

// Starts a builder with a copy of the map's content. For a map that fromMap does not recognise the
// caller still gets a builder, an empty one, together with STATUS_ILLEGAL_VALUE. Null comes back
// only after an exception, so a non-null result alone does not mean that the content was taken
// over.
gnr::AttributeMapBuilder* gnr::AttributeMapBuilder::createFromAttributeMap(const AttributeMap* map, Status* status) {
    try {
        const core::AttributeMapImpl* own = core::AttributeMapImpl::fromMap(map);
        if (own == nullptr) {
            auto* builder = new core::AttributableBuilderImpl();
            logForeignMap();
            setStatus(status, STATUS_ILLEGAL_VALUE);
            return builder;
        }
        auto* builder = new core::AttributableBuilderImpl(own->payload());
        setStatus(status, STATUS_OK);
        return builder;
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::AttributeMapBuilder::createFromAttributeMap", status);
        return nullptr;
    }
}

namespace core {

AttributableBuilderImpl::AttributableBuilderImpl() : mPayload(std::make_unique<AttributablePayload>()) {}

// Copies the payload, so the builder can change its own without touching the one inside the source
// map.
AttributableBuilderImpl::AttributableBuilderImpl(const AttributablePayload& content)
    : mPayload(std::make_unique<AttributablePayload>(content)) {}

AttributableBuilderImpl::~AttributableBuilderImpl() = default;

// ---- setters ------------------------------------------------------------------------------

gnr::Status AttributableBuilderImpl::setBool(const wchar_t* key, bool value) {
    // The cast makes the compiler look up setBool in the setter interface and not first in the
    // payload class, where functions of the same name would hide it. The other three scalar
    // setters do the same; the array setters call the payload directly.
    return static_cast<gnr::AttributableSetter&>(*mPayload).setBool(key, value);
}

gnr::Status AttributableBuilderImpl::setInt(const wchar_t* key, std::int32_t value) {
    return static_cast<gnr::AttributableSetter&>(*mPayload).setInt(key, value);
}

gnr::Status AttributableBuilderImpl::setFloat(const wchar_t* key, double value) {
    return static_cast<gnr::AttributableSetter&>(*mPayload).setFloat(key, value);
}

gnr::Status AttributableBuilderImpl::setString(const wchar_t* key, const wchar_t* value) {
    return static_cast<gnr::AttributableSetter&>(*mPayload).setString(key, value);
}

gnr::Status AttributableBuilderImpl::setBoolArray(const wchar_t* key, const bool* values, std::size_t count) {
    return mPayload->setBoolArray(key, values, count);
}

gnr::Status AttributableBuilderImpl::setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) {
    return mPayload->setIntArray(key, values, count);
}

gnr::Status AttributableBuilderImpl::setFloatArray(const wchar_t* key, const double* values, std::size_t count) {
    return mPayload->setFloatArray(key, values, count);
}

gnr::Status AttributableBuilderImpl::setStringArray(const wchar_t* key, const wchar_t* const* values,
                                                    std::size_t count) {
    return mPayload->setStringArray(key, values, count);
}

// ---- maps ---------------------------------------------------------------------------------

const gnr::AttributeMap* AttributableBuilderImpl::createAttributeMapAndReset(gnr::Status* status) {
    try {
        // Both allocations happen before anything moves, so a failure leaves the builder as it was.
        auto fresh = std::make_unique<AttributablePayload>();
        // Hands the builder's payload to the map without copying it, which leaves mPayload null
        // until the next statement.
        auto map = std::make_unique<AttributeMapImpl>(std::move(mPayload));
        mPayload = std::move(fresh);
        setStatus(status, gnr::STATUS_OK);
        // Until this point the unique_ptr would free the map if something threw; from here on the
        // caller holds it.
        return map.release();
    } catch (...) {
        // If the payload had already been moved out when the exception came, an empty one takes
        // its place, so that later setters have something to write to.
        if (!mPayload)
            mPayload = std::make_unique<AttributablePayload>();
        util::handleApiExceptionToStatus("AttributableBuilderImpl::createAttributeMapAndReset", status);
        return nullptr;
    }
}

// Unlike createAttributeMapAndReset(), copies the payload, so the builder keeps its content and
// can go on to make further maps.
const gnr::AttributeMap* AttributableBuilderImpl::createAttributeMap(gnr::Status* status) {
    try {
        auto map = std::make_unique<AttributeMapImpl>(std::make_unique<AttributablePayload>(*mPayload));
        setStatus(status, gnr::STATUS_OK);
        return map.release();
    } catch (...) {
        util::handleApiExceptionToStatus("AttributableBuilderImpl::createAttributeMap", status);
        return nullptr;
    }
}

void AttributableBuilderImpl::resetFromAttributeMap(const gnr::AttributeMap* map, gnr::Status* status) {
    try {
        const AttributeMapImpl* own = AttributeMapImpl::fromMap(map);
        // The new payload is complete before the assignment drops the old one, so a failed copy
        // leaves the builder unchanged. An unrecognised map, in contrast, empties the builder
        // before the error is reported.
        mPayload = own != nullptr ? std::make_unique<AttributablePayload>(own->payload())
                                  : std::make_unique<AttributablePayload>();
        if (own == nullptr) {
            logForeignMap();
            setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
            return;
        }
        setStatus(status, gnr::STATUS_OK);
    } catch (...) {
        util::handleApiExceptionToStatus("AttributableBuilderImpl::resetFromAttributeMap", status);
    }
}

void AttributableBuilderImpl::updateFromAttributeMap(const gnr::AttributeMap* map, bool replace, gnr::Status* status) {
    try {
        const AttributeMapImpl* own = AttributeMapImpl::fromMap(map);
        // Here an unrecognised map leaves the builder's content as it was, unlike in
        // resetFromAttributeMap().
        if (own == nullptr) {
            logForeignMap();
            setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
            return;
        }
        setStatus(status, merge(*mPayload, own->payload(), replace));
    } catch (...) {
        util::handleApiExceptionToStatus("AttributableBuilderImpl::updateFromAttributeMap", status);
    }
}

// Copies the attributes of source into target key by key and stops at the first one that fails.
// Keys copied before the failure stay in target, so an error status can mean a partly merged
// builder.
gnr::Status AttributableBuilderImpl::merge(AttributablePayload& target, const AttributablePayload& source,
                                           bool replace) {
    const gnrx::Attributable& from = source;
    const gnrx::Attributable& to = target;
    for (const std::wstring& key : from.getKeys()) {
        const auto sourceType = from.getType(key);
        const auto targetType = to.getType(key);
        // Only a key held with another type is removed first. Say the target holds "a" as an int
        // and the source holds it as a float: with replace the int goes and the float is copied
        // in; without it the int is still there when copyAttribute runs, and that call's status
        // decides whether the merge goes on.
        if (targetType != gnr::Attributable::PT_UNDEFINED && targetType != sourceType && replace)
            target.removeKey(key, targetType);
        const gnr::Status result = util::copyAttribute(key.c_str(), source, target);
        if (result != gnr::STATUS_OK) {
            gnrx::LogFormatter(gnr::LOG_ERROR, L"Key '%1%' is held with type %2% by the builder: merge of the "
                                               L"attribute map aborted.") %
                key % static_cast<int>(targetType);
            return result;
        }
    }
    return gnr::STATUS_OK;
}

const char* AttributableBuilderImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        // The XML writer is given an attribute map, so the payload is copied into a temporary one;
        // the builder itself is not changed.
        const AttributeMapImpl copy(std::make_unique<AttributablePayload>(*mPayload));
        std::ostringstream out;
        out << "<AttributeMapBuilder>";
        util::xmlWriteAttributable(out, copy);
        out << "</AttributeMapBuilder>";
        util::copyToBuffer(out.str(), buffer, bufferSize);
        setStatus(status, gnr::STATUS_OK);
    } catch (...) {
        util::handleApiExceptionToStatus("AttributableBuilderImpl::toXML", status);
    }
    // The caller's own pointer is returned after a failure too, so only the status tells whether
    // the text was written.
    return buffer;
}

} // namespace core
