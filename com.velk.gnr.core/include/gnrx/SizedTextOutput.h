#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnrx {

// Output callbacks that also take wide text with its length known (a writer of bulk text asks
// for it with dynamic_cast): the same bytes and status as the text write of the same
// characters, without measuring the text again. text[length] must be L'\0' and the text must
// hold no other L'\0'.
class GNR_API SizedTextOutput {
public:
    virtual gnr::Status writeText(std::uint64_t handle, const wchar_t* text, std::size_t length) = 0;

protected:
    virtual ~SizedTextOutput() = default;
};

} // namespace gnrx
