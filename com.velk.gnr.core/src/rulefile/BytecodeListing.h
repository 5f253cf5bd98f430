#pragma once

#include <array>
#include <string>

namespace srb {

// How an instruction's operands follow its opcode in the bytecode listing.
enum class OperandForm {
    None,          // no operand
    ImplicitLocal, // xload_n / xstore_n: the slot is part of the opcode
    Local,         // u1 slot
    Byte,          // s1 value
    Short,         // s2 value
    PoolU1,        // u1 pool index
    PoolU2,        // u2 pool index
    InvokeInterface,
    MultiANewArray,
    NewArray,
    Iinc,
    Branch2,
    Branch4,
    TableSwitch,
    LookupSwitch,
    Wide
};

struct Instruction {
    std::string mnemonic;
    OperandForm form = OperandForm::None;
    int implicitSlot = 0; // for OperandForm::ImplicitLocal
};

// The 256 instructions by opcode, built once on first use.
const std::array<Instruction, 256>& instructionTable();

} // namespace srb
