#pragma once

// Readers of record files. The form is chosen by the first bytes: the binary signature, or
// "; FBX " for text. Binary versions 7000 to 7999 are read (64-bit record headers from 7500 on),
// with or without NULL records; every size in the file is checked before it allocates or
// indexes. Failures throw std::runtime_error with a text beginning "FBX: ".

#include "fbxrec/Record.h"
#include "fbxrec/Stream.h"

#include <cstdint>
#include <span>
#include <string>

namespace fbxrec {

enum class FileForm { Binary, Ascii, Unknown };

// The form the first bytes announce.
FileForm detectForm(std::span<const std::uint8_t> firstBytes);

Document readDocument(std::span<const std::uint8_t> bytes);
Document readBinary(std::span<const std::uint8_t> bytes);
Document readAscii(std::span<const std::uint8_t> bytes);

// Everything the stream holds from its position on, pulled in chunks of at most 1 MiB (the
// buffer grows with what arrives, never with a size read from the data).
std::vector<std::uint8_t> readAll(Stream& stream);
// A file by its UTF-8 path; throws "FBX: cannot open <path>" when it cannot be read.
std::vector<std::uint8_t> readFile(const std::string& path);

} // namespace fbxrec
