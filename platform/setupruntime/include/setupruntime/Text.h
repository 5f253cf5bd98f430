#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 texts of the setup runtime's interface and the UTF-8 of the file system.
namespace setupruntime {

// Invalid sequences become U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// Copies `text` into `buffer` of `units` UTF-16 units (at least 1), cut to fit with its zero;
// a surrogate pair is never split. Gives the units copied.
std::size_t copyText(std::u16string_view text, char16_t* buffer, std::size_t units);

// The decimal text of a number.
std::u16string decimal(long long value);

} // namespace setupruntime
