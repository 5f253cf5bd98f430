/*
 * Cuts UTF-16 text to fit fixed-size buffers and turns integers into UTF-16 digits.
 */
#include "setupruntime/Text.h"

#include <algorithm>

namespace setupruntime {

std::size_t copyText(std::u16string_view text, char16_t* buffer, std::size_t units) {
    if (units == 0)
        return 0;
    std::size_t count = std::min(text.size(), units - 1);
    // A cut must not split a surrogate pair: "a" plus one pair with units 3 gives count 2, then 1.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return count;
}

std::u16string decimal(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace setupruntime
