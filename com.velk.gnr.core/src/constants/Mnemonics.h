#pragma once

#include "constants/Opcodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

// Mnemonic and operand layout of every bytecode opcode, for listing compiled rule files as text.
namespace constants {

// Which bytes follow an opcode (multi-byte values are big-endian).
enum OperandKind : std::int32_t {
    OPERANDS_NONE = 1,
    OPERANDS_POOL_INDEX_2 = 2,          // 2-byte constant-pool index
    OPERANDS_LOCAL_INDEX = 3,           // 1-byte local-variable index
    OPERANDS_POOL_INDEX_1 = 4,          // 1-byte constant-pool index
    OPERANDS_POOL_INDEX_DIMENSIONS = 5, // 2-byte pool index, 1-byte dimension count
    OPERANDS_SHORT = 7,                 // 2-byte signed value
    OPERANDS_BRANCH_2 = 8,              // 2-byte signed branch offset
    OPERANDS_BRANCH_4 = 9,              // 4-byte signed branch offset
    OPERANDS_ARRAY_TYPE = 10,           // 1-byte array type code
    OPERANDS_INTERFACE_CALL = 11,       // 2-byte pool index, 1-byte argument count, 1 zero byte
    OPERANDS_LOCAL_INCREMENT = 12,      // 1-byte local index, 1-byte signed increment
    OPERANDS_BYTE = 14,                 // 1-byte signed value
    OPERANDS_TABLE_SWITCH = 15,         // padding, default, low, high, high - low + 1 offsets
    OPERANDS_LOOKUP_SWITCH = 16,        // padding, default, pair count, pairs
    OPERANDS_WIDE = 17,                 // next opcode, 2-byte local index (+ 2-byte increment for iinc)
    OPERANDS_LOCAL_0 = 18,              // none; addresses local variable 0
    OPERANDS_LOCAL_1 = 19,
    OPERANDS_LOCAL_2 = 20,
    OPERANDS_LOCAL_3 = 21,
};

struct Mnemonic {
    std::string_view name;
    OperandKind kind;
};

// Indexed by opcode byte; every byte value has an entry.
inline constexpr std::array<Mnemonic, 256> MNEMONICS = {{
#define GNR_OPCODE(byte, identifier, mnemonic, operands) {mnemonic, OPERANDS_##operands},
#include "constants/Opcodes.def"
}};

namespace detail {

// The bytes written in the data file are for readers; they must match the rows.
constexpr bool opcodesAreRowNumbers() {
    constexpr std::uint8_t bytes[] = {
#define GNR_OPCODE(byte, identifier, mnemonic, operands) byte,
#include "constants/Opcodes.def"
    };
    static_assert(std::size(bytes) == 256, "one opcode row per byte value");
    for (std::size_t i = 0; i < std::size(bytes); ++i) {
        if (bytes[i] != i)
            return false;
    }
    return true;
}
static_assert(opcodesAreRowNumbers(), "opcode rows must run 0, 1, 2, ... 255");

} // namespace detail

// Byte length of the instruction at `offset` in a method's `code` (offsets count from the start
// of the code, which is what switch padding aligns to). Empty when the instruction does not fit
// in the code or its operands are malformed (a switch table with high below low or a negative
// pair count); bytes past the end of the code are never read.
std::optional<std::size_t> instructionLength(std::span<const std::uint8_t> code, std::size_t offset);

} // namespace constants
