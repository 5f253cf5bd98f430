#pragma once

#include "Locale.h"

#include <string>
#include <string_view>

namespace helperlib {

// The value formatted by the mask, with the given separators.
std::u16string applyFormatMask(std::u16string_view value, std::u16string_view mask, const Separators& separators);

// The case partner of a letter beyond ASCII (Latin-1, Latin Extended-A, Greek, Cyrillic); the
// letter itself when it has none in that direction.
char16_t upperPartner(char16_t c);
char16_t lowerPartner(char16_t c);

} // namespace helperlib
