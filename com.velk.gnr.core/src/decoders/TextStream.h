#pragma once

#include <istream>
#include <memory>
#include <string>

namespace core {

// Reads the rest of a stream as text and normalises it, for the text and table decoders.
// Encoding by the first bytes: EF BB BF is UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16
// big-endian (a trailing odd byte is ignored), anything else UTF-8. UTF-8 is decoded strictly:
// overlong forms, encoded surrogates, values above U+10FFFF, truncated sequences and stray
// continuation bytes throw std::runtime_error "Ill-formed UTF-8 at byte offset N", N counted from
// the stream's first byte. The text is then normalised on UTF-16 units: a surrogate becomes "?"
// and swallows a surrogate right after it (a pair, and so every character above U+FFFF, gives one
// "?"); the controls U+0000-U+0008, U+000B, U+000C, U+000E-U+001F and U+007F become "?"; CR LF
// becomes LF and a lone CR becomes LF. The result holds no surrogates and nothing above U+FFFF.
// A stream that fails before its end throws std::runtime_error "Error while reading text stream.".
std::shared_ptr<const std::wstring> readTextStream(std::istream& stream);

} // namespace core
