#pragma once

#include "win32compat/Win32Compat.h"

#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 texts of the setup runtime's interface and the UTF-8 of the file system.
namespace setupruntime {

// Invalid sequences become U+FFFD.
using win32compat::toUTF16;
using win32compat::toUTF8;

// Copies `text` into `buffer` of `units` UTF-16 units (at least 1), cut to fit with its zero;
// a surrogate pair is never split. Gives the units copied.
std::size_t copyText(std::u16string_view text, char16_t* buffer, std::size_t units);

// The decimal text of a number.
std::u16string decimal(long long value);

} // namespace setupruntime
