#pragma once

#include "attributes/AttributablePayload.h"
#include "attributes/ForwardingAttributable.h"

#include "gnr/AttributeMap.h"

#include <memory>

namespace core {

// The runtime's AttributeMap: a read-only handle around one owned store, whose read operations
// it forwards.
class AttributeMapImpl final : public ForwardingAttributable<AttributeMapImpl, gnr::AttributeMap> {
public:
    explicit AttributeMapImpl(std::unique_ptr<AttributablePayload> payload);
    ~AttributeMapImpl() override;

    const AttributablePayload& payload() const { return *mPayload; }
    // The store the read operations answer from.
    const gnr::Attributable& attributes() const { return *mPayload; }

    // The map's own, or null for null and maps of any other implementation.
    static const AttributeMapImpl* fromMap(const gnr::AttributeMap* map);

    // "<attributable>", one entry per key, "\n</attributable>"; status 26 when truncated.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

private:
    std::unique_ptr<const AttributablePayload> mPayload;
};

} // namespace core
