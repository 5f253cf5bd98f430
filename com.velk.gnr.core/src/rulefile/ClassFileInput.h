#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace srb {

// Big-endian reads of the class-file format. Every read fails with status 33 when the
// stream ends early, so a truncated file never yields values from beyond its end.
std::uint8_t readU1(std::istream& in);
std::uint16_t readU2(std::istream& in);
std::uint32_t readU4(std::istream& in);
std::int32_t readS4(std::istream& in);
std::uint64_t readU8(std::istream& in);

// Reads `count` bytes in bounded chunks: a small file cannot make this allocate more than
// it actually holds, whatever length it declares.
std::vector<std::uint8_t> readBytes(std::istream& in, std::size_t count);

// Throws gnrx::StatusException with status 33 and `message`.
[[noreturn]] void failSRB(const std::string& message);

// Deepest nesting of Code attributes, annotations and element values a file may use.
constexpr int kMaxNestingDepth = 64;
// Deepest array nesting of a field type (the limit of the virtual machine).
constexpr int kMaxArrayDimensions = 255;

} // namespace srb
