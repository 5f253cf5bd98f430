#pragma once

#include <string>

namespace util {

// Percent-encodes every byte outside the unreserved characters (A-Z a-z 0-9 - . _ ~) and the
// reserved ones without square brackets (: / ? # @ ! $ & ' ( ) * + , ; =) as "%XX", upper case.
std::string percentEncode(const std::string& text);

} // namespace util
