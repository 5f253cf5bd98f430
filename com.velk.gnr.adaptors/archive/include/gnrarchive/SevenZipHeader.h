#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The headers of a 7-Zip archive, checked before libarchive reads it. libarchive sizes its
// allocations from header fields (the next header's size, the counts of files, folders and
// streams, the unpacked size of an encoded header) before it finds that the bytes behind them are
// missing, so a package of a few hundred bytes could make it ask for gigabytes. The check walks
// the headers as libarchive parses them and refuses a header that declares more than its bytes
// can hold:
// - the start header: its CRC, and a next header that lies inside the file (and is at most
//   256 MiB, as is any header unpacked);
// - the next header: its CRC, and every count of elements at most the bytes left to hold them
//   (files at most one per 4 header bytes, the least a named file takes; coders, streams and
//   folders at most one per byte; a coder at most 64 streams);
// - an encoded header: a single copy, LZMA or LZMA2 coder (anything else, encrypted headers
//   included, is refused: "unsupported 7-Zip header coding (...)"), its packed bytes before the
//   next header, an unpacked size of at most min(256 MiB, max(1 MiB, 64 x the file's size)) and
//   a dictionary of at most max(that size, 64 MiB); it is decoded (its CRC checked when it has
//   one) and walked as a plain header.
namespace adaptors {

// The largest unpacked size of an encoded header in a file of `fileSize` bytes.
std::uint64_t encodedHeaderLimit(std::uint64_t fileSize);

// Reads `size` bytes at `offset` of an archive of `fileSize` bytes (the caller keeps inside it).
using ArchiveBytes = std::function<std::string(std::uint64_t offset, std::size_t size)>;

// Why the headers of an archive of `fileSize` bytes that starts with the 7-Zip signature are
// refused; empty when libarchive may read it.
std::string sevenZipHeaderDamage(std::uint64_t fileSize, const ArchiveBytes& read);
std::string sevenZipHeaderDamage(const std::string& archive);

} // namespace adaptors
