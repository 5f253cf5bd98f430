/*
 * Turns the bytecode of a method into a readable listing in which branch targets are absolute
 * offsets and pool entries and local variables are spelled out. A table with one row per opcode,
 * derived from constants::MNEMONICS, supplies the mnemonic and the operand form. The walk over the
 * code uses that form twice: first to find out how many operand bytes must be present, then to
 * print them and step to the next instruction. The cursor that reads the operands checks nothing
 * itself, so every read relies on an earlier has() test. Code that stops inside an instruction
 * ends the listing with a marker instead of an error.
 */
#include "rulefile/BytecodeListing.h"

#include "constants/Mnemonics.h"
#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <iomanip>
#include <ostream>

namespace srb {

namespace {

OperandForm formOf(constants::OperandKind kind) {
    switch (kind) {
    case constants::OPERANDS_POOL_INDEX_2:
        return OperandForm::PoolU2;
    case constants::OPERANDS_LOCAL_INDEX:
        return OperandForm::Local;
    case constants::OPERANDS_POOL_INDEX_1:
        return OperandForm::PoolU1;
    case constants::OPERANDS_POOL_INDEX_DIMENSIONS:
        return OperandForm::MultiANewArray;
    case constants::OPERANDS_SHORT:
        return OperandForm::Short;
    case constants::OPERANDS_BRANCH_2:
        return OperandForm::Branch2;
    case constants::OPERANDS_BRANCH_4:
        return OperandForm::Branch4;
    case constants::OPERANDS_ARRAY_TYPE:
        return OperandForm::NewArray;
    case constants::OPERANDS_INTERFACE_CALL:
        return OperandForm::InvokeInterface;
    case constants::OPERANDS_LOCAL_INCREMENT:
        return OperandForm::Iinc;
    case constants::OPERANDS_BYTE:
        return OperandForm::Byte;
    case constants::OPERANDS_TABLE_SWITCH:
        return OperandForm::TableSwitch;
    case constants::OPERANDS_LOOKUP_SWITCH:
        return OperandForm::LookupSwitch;
    case constants::OPERANDS_WIDE:
        return OperandForm::Wide;
    // The four kinds share one form; buildInstructionTable keeps the difference between them as
    // the slot number.
    case constants::OPERANDS_LOCAL_0:
    case constants::OPERANDS_LOCAL_1:
    case constants::OPERANDS_LOCAL_2:
    case constants::OPERANDS_LOCAL_3:
        return OperandForm::ImplicitLocal;
    // Also catches any kind without a case above. Such an instruction would be listed without
    // operands and its operand bytes would then be read as opcodes, so a new kind with operands
    // needs its own case.
    default:
        return OperandForm::None;
    }
}

// The listing's view of the one opcode table.
std::array<Instruction, 256> buildInstructionTable() {
    // The index is the opcode, and 256 rows cover every value of a byte, so lookups by u1 need no
    // range check.
    std::array<Instruction, 256> table;
    for (std::size_t op = 0; op < table.size(); ++op) {
        const constants::Mnemonic& entry = constants::MNEMONICS[op];
        Instruction& in = table[op];
        in.mnemonic = std::string(entry.name);
        in.form = formOf(entry.kind);
        // Relies on the four local kinds being numbered consecutively: OPERANDS_LOCAL_2 minus
        // OPERANDS_LOCAL_0 is slot 2.
        if (in.form == OperandForm::ImplicitLocal)
            in.implicitSlot = entry.kind - constants::OPERANDS_LOCAL_0;
    }
    return table;
}

// Reads operands of the code being listed; the caller checks the bounds before reading.
class CodeCursor {
public:
    explicit CodeCursor(const std::vector<std::uint8_t>& code) : mCode(code) {}

    // A count of 0 is accepted at the very end of the code, which is what an operand-free last
    // instruction asks for. The 64-bit arithmetic keeps the sum from overflowing even with the
    // largest table size a switch can declare.
    bool has(std::int64_t offset, std::int64_t count) const {
        return offset >= 0 && count >= 0 && offset + count <= static_cast<std::int64_t>(mCode.size());
    }
    std::uint32_t u1(std::int64_t at) const { return mCode[static_cast<std::size_t>(at)]; }
    // Big-endian: the bytes 01 2C give 300.
    std::uint32_t u2(std::int64_t at) const { return (u1(at) << 8) | u1(at + 1); }
    // The narrowing cast restores the sign, so the byte FE reads as -2; s2 and s4 do the same at
    // their widths.
    std::int32_t s1(std::int64_t at) const { return static_cast<std::int8_t>(u1(at)); }
    std::int32_t s2(std::int64_t at) const { return static_cast<std::int16_t>(u2(at)); }
    std::int32_t s4(std::int64_t at) const { return static_cast<std::int32_t>((u2(at) << 16) | u2(at + 2)); }

private:
    // A reference, so the vector must outlive the cursor and keep its size while the cursor is in
    // use.
    const std::vector<std::uint8_t>& mCode;
};

// The newarray type codes start at 4, hence the shift: code 10 picks element 6, "int". Codes
// outside 4 to 11 give an empty name.
const char* newArrayTypeName(std::uint32_t code) {
    static constexpr const char* kNames[] = {"boolean", "char", "float", "double", "byte", "short", "int", "long"};
    return code >= 4 && code <= 11 ? kNames[code - 4] : "";
}

} // namespace

const std::array<Instruction, 256>& instructionTable() {
    // The initialisation of a local static runs once even with concurrent first callers, and the
    // reference stays valid afterwards.
    static const std::array<Instruction, 256> table = buildInstructionTable();
    return table;
}

void AttributeCode::writeListing(std::ostream& out) const {
    const auto& table = instructionTable();
    const CodeCursor code(this->code);
    const auto end = static_cast<std::int64_t>(this->code.size());

    auto description = [&](std::uint32_t index) {
        return constantPool->at(index, "operand of the instruction").getDescription();
    };
    // Empty without a local variable table or without an entry for the slot, so the bare slot
    // number remains. The lookup is given the slot but not the pc, so the label does not depend on
    // where the instruction stands.
    auto localText = [&](std::uint32_t slot) -> std::string {
        if (localVariableTable == nullptr)
            return {};
        const LocalVariableInfo* entry = localVariableTable->findSlot(static_cast<int>(slot));
        return entry == nullptr ? std::string() : " <" + entry->getShortText() + ">";
    };

    std::int64_t pc = 0;
    // The next pc is at least pc + 1 in every case, so the loop ends for any input.
    while (pc < end) {
        const Instruction& instruction = table[code.u1(pc)];
        if (pc <= 999999)
            out << "\n" << std::setw(7) << pc;
        out << " ";
        // The wide prefix is not printed itself; its case below prints the wrapped instruction's
        // mnemonic with "_w" appended.
        if (instruction.form != OperandForm::Wide)
            out << instruction.mnemonic << " ";

        // Bytes the operands need after the opcode; the switches compute theirs below.
        std::int64_t need = 0;
        switch (instruction.form) {
        case OperandForm::Local:
        case OperandForm::Byte:
        case OperandForm::PoolU1:
        case OperandForm::NewArray:
            need = 1;
            break;
        case OperandForm::Short:
        case OperandForm::PoolU2:
        case OperandForm::Iinc:
        case OperandForm::Branch2:
            need = 2;
            break;
        case OperandForm::MultiANewArray:
            need = 3;
            break;
        case OperandForm::InvokeInterface:
        case OperandForm::Branch4:
            need = 4;
            break;
        case OperandForm::Wide:
            // After the prefix come the wrapped opcode and a two-byte slot, 3 bytes in all; iinc
            // adds a two-byte increment, making 5. If even the wrapped opcode is missing, the
            // result is 3 and the check below reports the truncation.
            need = code.has(pc + 1, 1) && code.u1(pc + 1) == constants::byteOf(constants::Op::iinc) ? 5 : 3;
            break;
        default:
            break;
        }
        // An instruction whose operands run past the end of the code ends the listing.
        if (!code.has(pc + 1, need)) {
            out << "<truncated>";
            return;
        }

        const std::int64_t at = pc + 1;
        std::int64_t next = at + need;
        switch (instruction.form) {
        case OperandForm::None:
            break;
        case OperandForm::ImplicitLocal:
            out << localText(static_cast<std::uint32_t>(instruction.implicitSlot));
            break;
        case OperandForm::Local:
            out << code.u1(at) << localText(code.u1(at));
            break;
        case OperandForm::Byte:
            out << code.s1(at);
            break;
        case OperandForm::Short:
            out << code.s2(at);
            break;
        case OperandForm::PoolU1:
            out << "#" << code.u1(at) << " <" << description(code.u1(at)) << ">";
            break;
        case OperandForm::PoolU2:
            out << "#" << code.u2(at) << " <" << description(code.u2(at)) << ">";
            break;
        case OperandForm::InvokeInterface:
            // The fourth operand byte is not printed, but it is counted in need so that the next
            // instruction is found.
            out << "(args " << code.u1(at + 2) << ") #" << code.u2(at) << " <" << description(code.u2(at)) << ">";
            break;
        case OperandForm::MultiANewArray:
            out << "#" << code.u2(at) << " dim #" << code.u1(at + 2) << " <" << description(code.u2(at)) << ">";
            break;
        case OperandForm::NewArray:
            out << newArrayTypeName(code.u1(at));
            break;
        case OperandForm::Iinc:
            out << code.u1(at) << " " << code.s1(at + 1);
            break;
        case OperandForm::Branch2:
            // Branch offsets count from the opcode, not from the operand: at pc 10 the bytes FF FB
            // (-5) lead to 5.
            out << pc + code.s2(at);
            break;
        case OperandForm::Branch4:
            out << pc + code.s4(at);
            break;
        case OperandForm::TableSwitch: {
            // Switch operands are padded to a multiple of 4 from the start of the code. With the
            // opcode at 5, at is 6, two bytes are skipped and the operands start at 8.
            const std::int64_t operands = at + (4 - at % 4) % 4;
            if (!code.has(operands, 12)) {
                out << "<truncated>";
                return;
            }
            // Held in 64 bits because high - low + 1 can reach 2^32, which does not fit in 32
            // bits.
            const std::int64_t low = code.s4(operands + 4);
            const std::int64_t high = code.s4(operands + 8);
            const std::int64_t count = high >= low ? high - low + 1 : 0;
            // Tested before anything is printed, so a huge declared range ends the listing at once
            // instead of running the loop.
            if (!code.has(operands + 12, 4 * count)) {
                out << "<truncated>";
                return;
            }
            out << low << " to " << high << " default=" << pc + code.s4(operands);
            for (std::int64_t j = 0; j < count; ++j)
                out << "\n            " << low + j << ": " << pc + code.s4(operands + 12 + 4 * j);
            // Default, low and high take 12 bytes and each target 4: operands at 8 with the range
            // 1 to 3 put the next instruction at 32.
            next = operands + 12 + 4 * count;
            break;
        }
        case OperandForm::LookupSwitch: {
            const std::int64_t operands = at + (4 - at % 4) % 4;
            if (!code.has(operands, 8)) {
                out << "<truncated>";
                return;
            }
            const std::int64_t pairs = code.s4(operands + 4);
            // A negative pair count is printed as it stands but treated as an empty table.
            const std::int64_t count = pairs > 0 ? pairs : 0;
            if (!code.has(operands + 8, 8 * count)) {
                out << "<truncated>";
                return;
            }
            out << pairs << ":"
                << " default=" << pc + code.s4(operands);
            for (std::int64_t j = 0; j < count; ++j) {
                // Each pair is 8 bytes, the match value followed by its branch offset.
                const std::int64_t pair = operands + 8 + 8 * j;
                out << "\n            " << code.s4(pair) << ": " << pc + code.s4(pair + 4);
            }
            next = operands + 8 + 8 * count;
            break;
        }
        case OperandForm::Wide: {
            const std::uint32_t wrapped = code.u1(at);
            out << table[wrapped].mnemonic << "_w " << code.u2(at + 1);
            if (wrapped == constants::byteOf(constants::Op::iinc))
                out << " " << code.s2(at + 3);
            break;
        }
        }
        pc = next;
    }
}

} // namespace srb
