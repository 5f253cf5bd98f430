#pragma once

#include <string>

namespace util {

// Percent-encodes every byte outside the unreserved characters (A-Z a-z 0-9 - . _ ~) and the
// reserved ones without square brackets (: / ? # @ ! $ & ' ( ) * + , ; =) as "%XX", upper case.
std::string percentEncode(const std::string& text);

// A member path of a composite URI (the name of an item inside an archive or container file) as
// URI path text: percentEncode, with "!", "#", "?" and ":" encoded as well, so that they stay
// part of the name instead of ending the nested URI, starting a fragment or query, or reading
// as a scheme. "/" keeps separating the path's elements. The wide form goes through UTF-8
// (lone surrogates dropped).
std::string percentEncodeMemberPath(const std::string& path);
std::wstring percentEncodeMemberPath(const std::wstring& path);

} // namespace util
