#pragma once

#include "gnr/Status.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace util {

// Copies `text` into a caller's buffer of `*capacity` characters: at most capacity - 1
// characters and a zero (the rest zero-filled), nothing for capacity 0. `*capacity` receives
// the text length + 1. Returns 26 "String truncated." when the text did not fit, else 0.
template <typename Char>
gnr::Status copyToBuffer(const std::basic_string<Char>& text, Char* buffer, std::size_t* capacity) {
    if (capacity == nullptr)
        throw std::invalid_argument("buffer size pointer is null");
    const std::size_t available = *capacity;
    if (available != 0) {
        if (buffer == nullptr)
            throw std::invalid_argument("buffer is null");
        const std::size_t n = std::min(available, text.size());
        std::copy_n(text.data(), n, buffer);
        std::fill(buffer + n, buffer + available, Char(0));
        buffer[available - 1] = Char(0);
    }
    *capacity = text.size() + 1;
    return available < text.size() + 1 ? gnr::STATUS_STRING_TRUNCATED : gnr::STATUS_OK;
}

} // namespace util
