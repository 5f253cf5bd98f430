#include "common/OutputCallbacksCast.h"

#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

namespace common {

gnr::SimpleOutputCallbacks* toSimpleOutputCallbacks(gnr::Callbacks* callbacks) {
    auto* output = dynamic_cast<gnr::SimpleOutputCallbacks*>(callbacks);
    if (output == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    return output;
}

std::wstring statusText(gnr::Status status) {
    return util::toUTF16FromUTF8(gnr::getStatusDescription(status));
}

} // namespace common
