#pragma once

#include "attributes/AttributablePayload.h"

#include <memory>

namespace core {

// The process-wide empty attribute set: one immutable store without keys, shared by every
// object that carries no attributes of its own. Created at load, alive until unload.
const std::shared_ptr<const AttributablePayload>& emptyAttributes();

} // namespace core
