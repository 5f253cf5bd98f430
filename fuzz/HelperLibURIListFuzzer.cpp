// The helper library's reader of a portal's URI list, which comes from the network: arbitrary
// bytes must neither crash it nor make it read more than the document holds.
#include "helperlib/portal/URLSet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    helperlib::URIListValues values;
    (void)helperlib::parseURIList(std::string_view(reinterpret_cast<const char*>(data), size), values);
    return 0;
}
