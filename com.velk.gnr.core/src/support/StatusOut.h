#pragma once

#include "gnr/Status.h"

#include <string>

namespace util {

// Writes `value` through an optional status out-parameter of the public API.
inline void setStatus(gnr::Status* status, gnr::Status value) {
    if (status != nullptr)
        *status = value;
}

// A description text for the public getters: reports 30 "Illegal value." when it is empty.
inline const wchar_t* textWithStatus(const std::wstring& text, gnr::Status* status) {
    setStatus(status, text.empty() ? gnr::STATUS_ILLEGAL_VALUE : gnr::STATUS_OK);
    return text.c_str();
}

} // namespace util
