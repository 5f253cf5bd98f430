#include "attributes/EmptyAttributes.h"

const std::shared_ptr<const AttributablePayload>& emptyAttributes() {
    static const std::shared_ptr<const AttributablePayload> empty =
        std::make_shared<const AttributablePayload>();
    return empty;
}
