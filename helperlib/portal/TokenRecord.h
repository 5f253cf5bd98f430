#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace helperlib {

// Splits a cached sign-in "f1|f2|f3|f4|expiry|f6|": once a separator is missing that field and
// the later ones are empty. False when the text holds no "|".
bool parseTokenRecord(std::u16string_view text, std::array<std::u16string, 6>& fields, std::int32_t& expiry);

} // namespace helperlib
