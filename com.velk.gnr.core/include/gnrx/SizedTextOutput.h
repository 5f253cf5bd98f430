#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnrx {

// Output callbacks that also take text with its length known (a writer of bulk text asks for
// them with dynamic_cast): the same bytes and status as the text write of the same characters.
class GNR_API SizedTextOutput {
public:
    // Wide text, without measuring it again. text[length] must be L'\0' and the text must hold no
    // other L'\0'.
    virtual gnr::Status writeText(std::uint64_t handle, const wchar_t* text, std::size_t length) = 0;
    // ASCII text as bytes: length characters, each below 0x80 and none of them '\0' (text[length]
    // may be anything). Written as the text write of the same characters widened would write
    // them, without widening them first where the block's encoding allows.
    virtual gnr::Status writeAsciiText(std::uint64_t handle, const char* text, std::size_t length) = 0;

protected:
    virtual ~SizedTextOutput() = default;
};

} // namespace gnrx
