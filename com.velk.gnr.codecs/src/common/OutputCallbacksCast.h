#pragma once

#include "gnr/Callbacks.h"
#include "gnr/SimpleOutputCallbacks.h"

#include <memory>
#include <string>

namespace common {

// The callbacks as output callbacks; gnrx::StatusException 27 when they are of another kind.
gnr::SimpleOutputCallbacks* toSimpleOutputCallbacks(gnr::Callbacks* callbacks);

// The status text as a wide string.
std::wstring statusText(gnr::Status status);

// Orders shared content by its content; an empty pointer sorts first.
struct ContentLess {
    template <class T> bool operator()(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) const {
        if (!a || !b)
            return !a && b;
        return *a < *b;
    }
};

} // namespace common
