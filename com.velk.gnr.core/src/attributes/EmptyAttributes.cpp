#include "attributes/EmptyAttributes.h"

namespace core {

const std::shared_ptr<const AttributablePayload>& emptyAttributes() {
    static const std::shared_ptr<const AttributablePayload> empty = std::make_shared<const AttributablePayload>();
    return empty;
}

namespace {
// Created at load, before any exported call can need it.
[[maybe_unused]] const bool kCreated = (emptyAttributes(), true);
} // namespace

} // namespace core
