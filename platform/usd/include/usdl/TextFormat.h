#pragma once

// The atoms of USDA text the writer puts out: names checked as identifiers, numbers as the
// shortest text that reads back to the same value of the field's type, quoted strings and asset
// paths.

#include <string>
#include <string_view>

namespace usdl::text {

// [A-Za-z_][A-Za-z0-9_]*
bool isIdentifier(std::string_view name);
// Identifiers joined by ":" ("primvars:uv0:indices").
bool isPropertyName(std::string_view name);

// Shortest round-trip text of the value as a double and as a float (std::to_chars), "inf",
// "-inf" and "nan" for the values that have no number text; "-0" for negative zero.
std::string formatDouble(double value);
std::string formatFloat(float value);
// The same texts appended to out.
void appendDouble(std::string& out, double value);
void appendFloat(std::string& out, float value);

// A quoted string: "..." with "\\", "\"" and control characters escaped, or """...""" with its
// newlines kept when it holds one. UTF-8 passes unchanged. std::invalid_argument when the text
// holds NUL.
std::string quoteString(std::string_view value);
// @path@, or @@@path@@@ when the path holds "@" (a "@@@" inside escaped as "\@@@").
// std::invalid_argument when the path holds NUL or a line break.
std::string quoteAssetPath(std::string_view path);

} // namespace usdl::text
