#pragma once

#include <cstdint>

namespace constants {

// The opcode of an instruction: its byte in the code of a compiled rule file (Opcodes.def).
enum class Op : std::uint8_t {
#define GNR_OPCODE(byte, identifier, mnemonic, operands) identifier = byte,
#include "constants/Opcodes.def"
};

// The byte of an opcode, as the code holds it.
constexpr std::uint8_t byteOf(Op op) noexcept {
    return static_cast<std::uint8_t>(op);
}

} // namespace constants
