#include "rulefile/BytecodeListing.h"

#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <iomanip>
#include <ostream>

namespace srb {

namespace {

std::array<Instruction, 256> buildInstructionTable() {
    static constexpr const char* kMnemonics[202] = {
        "nop", "aconst_null", "iconst_m1", "iconst_0", "iconst_1", "iconst_2", "iconst_3", "iconst_4", "iconst_5",
        "lconst_0", "lconst_1", "fconst_0", "fconst_1", "fconst_2", "dconst_0", "dconst_1", "bipush", "sipush",
        "ldc", "ldc_w", "ldc2_w", "iload", "lload", "fload", "dload", "aload", "iload_0", "iload_1", "iload_2",
        "iload_3", "lload_0", "lload_1", "lload_2", "lload_3", "fload_0", "fload_1", "fload_2", "fload_3",
        "dload_0", "dload_1", "dload_2", "dload_3", "aload_0", "aload_1", "aload_2", "aload_3", "iaload",
        "laload", "faload", "daload", "aaload", "baload", "caload", "saload", "istore", "lstore", "fstore",
        "dstore", "astore", "istore_0", "istore_1", "istore_2", "istore_3", "lstore_0", "lstore_1", "lstore_2",
        "lstore_3", "fstore_0", "fstore_1", "fstore_2", "fstore_3", "dstore_0", "dstore_1", "dstore_2",
        "dstore_3", "astore_0", "astore_1", "astore_2", "astore_3", "iastore", "lastore", "fastore", "dastore",
        "aastore", "bastore", "castore", "sastore", "pop", "pop2", "dup", "dup_x1", "dup_x2", "dup2", "dup2_x1",
        "dup2_x2", "swap", "iadd", "ladd", "fadd", "dadd", "isub", "lsub", "fsub", "dsub", "imul", "lmul",
        "fmul", "dmul", "idiv", "ldiv", "fdiv", "ddiv", "irem", "lrem", "frem", "drem", "ineg", "lneg", "fneg",
        "dneg", "ishl", "lshl", "ishr", "lshr", "iushr", "lushr", "iand", "land", "ior", "lor", "ixor", "lxor",
        "iinc", "i2l", "i2f", "i2d", "l2i", "l2f", "l2d", "f2i", "f2l", "f2d", "d2i", "d2l", "d2f", "i2b", "i2c",
        "i2s", "lcmp", "fcmpl", "fcmpg", "dcmpl", "dcmpg", "ifeq", "ifne", "iflt", "ifge", "ifgt", "ifle",
        "if_icmpeq", "if_icmpne", "if_icmplt", "if_icmpge", "if_icmpgt", "if_icmple", "if_acmpeq", "if_acmpne",
        "goto", "jsr", "ret", "tableswitch", "lookupswitch", "ireturn", "lreturn", "freturn", "dreturn",
        "areturn", "return", "getstatic", "putstatic", "getfield", "putfield", "invokevirtual", "invokespecial",
        "invokestatic", "invokeinterface", "xxxunusedxxx", "new", "newarray", "anewarray class", "arraylength",
        "athrow", "checkcast", "instanceof", "monitorenter", "monitorexit", "wide", "multianewarray", "ifnull",
        "ifnonnull", "goto_w", "jsr_w"};

    std::array<Instruction, 256> table;
    for (int op = 0; op < 256; ++op) {
        Instruction& in = table[static_cast<std::size_t>(op)];
        if (op < 202)
            in.mnemonic = kMnemonics[op];
        else if (op == 202)
            in.mnemonic = "breakpoint";
        else if (op == 254)
            in.mnemonic = "impdep1";
        else if (op == 255)
            in.mnemonic = "impdep2";
        else
            in.mnemonic = "rserved" + std::to_string(op);

        if ((op >= 26 && op <= 45) || (op >= 59 && op <= 78)) {
            in.form = OperandForm::ImplicitLocal;
            in.implicitSlot = (op - (op <= 45 ? 26 : 59)) % 4;
        } else if ((op >= 21 && op <= 25) || (op >= 54 && op <= 58) || op == 169) {
            in.form = OperandForm::Local;
        } else if (op == 16) {
            in.form = OperandForm::Byte;
        } else if (op == 17) {
            in.form = OperandForm::Short;
        } else if (op == 18) {
            in.form = OperandForm::PoolU1;
        } else if (op == 19 || op == 20 || (op >= 178 && op <= 184) || op == 187 || op == 189 || op == 192 ||
                   op == 193) {
            in.form = OperandForm::PoolU2;
        } else if (op == 185) {
            in.form = OperandForm::InvokeInterface;
        } else if (op == 197) {
            in.form = OperandForm::MultiANewArray;
        } else if (op == 188) {
            in.form = OperandForm::NewArray;
        } else if (op == 132) {
            in.form = OperandForm::Iinc;
        } else if ((op >= 153 && op <= 168) || op == 198 || op == 199) {
            in.form = OperandForm::Branch2;
        } else if (op == 200 || op == 201) {
            in.form = OperandForm::Branch4;
        } else if (op == 170) {
            in.form = OperandForm::TableSwitch;
        } else if (op == 171) {
            in.form = OperandForm::LookupSwitch;
        } else if (op == 196) {
            in.form = OperandForm::Wide;
        }
    }
    return table;
}

// Reads operands of the code being listed; the caller checks the bounds before reading.
class CodeCursor {
public:
    explicit CodeCursor(const std::vector<std::uint8_t>& code) : mCode(code) {}

    bool has(std::int64_t offset, std::int64_t count) const {
        return offset >= 0 && count >= 0 && offset + count <= static_cast<std::int64_t>(mCode.size());
    }
    std::uint32_t u1(std::int64_t at) const { return mCode[static_cast<std::size_t>(at)]; }
    std::uint32_t u2(std::int64_t at) const { return (u1(at) << 8) | u1(at + 1); }
    std::int32_t s1(std::int64_t at) const { return static_cast<std::int8_t>(u1(at)); }
    std::int32_t s2(std::int64_t at) const { return static_cast<std::int16_t>(u2(at)); }
    std::int32_t s4(std::int64_t at) const { return static_cast<std::int32_t>((u2(at) << 16) | u2(at + 2)); }

private:
    const std::vector<std::uint8_t>& mCode;
};

const char* newArrayTypeName(std::uint32_t code) {
    static constexpr const char* kNames[] = {"boolean", "char", "float", "double", "byte", "short", "int", "long"};
    return code >= 4 && code <= 11 ? kNames[code - 4] : "";
}

} // namespace

const std::array<Instruction, 256>& instructionTable() {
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
    auto localText = [&](std::uint32_t slot) -> std::string {
        if (localVariableTable == nullptr)
            return {};
        const LocalVariableInfo* entry = localVariableTable->findSlot(static_cast<int>(slot));
        return entry == nullptr ? std::string() : " <" + entry->getShortText() + ">";
    };

    std::int64_t pc = 0;
    while (pc < end) {
        const Instruction& instruction = table[code.u1(pc)];
        if (pc <= 999999)
            out << "\n" << std::setw(7) << pc;
        out << " ";
        if (instruction.form != OperandForm::Wide)
            out << instruction.mnemonic << " ";

        // Bytes the operands need after the opcode; the switches compute theirs below.
        std::int64_t need = 0;
        switch (instruction.form) {
        case OperandForm::Local: case OperandForm::Byte: case OperandForm::PoolU1: case OperandForm::NewArray:
            need = 1;
            break;
        case OperandForm::Short: case OperandForm::PoolU2: case OperandForm::Iinc: case OperandForm::Branch2:
            need = 2;
            break;
        case OperandForm::MultiANewArray:
            need = 3;
            break;
        case OperandForm::InvokeInterface: case OperandForm::Branch4:
            need = 4;
            break;
        case OperandForm::Wide:
            need = code.has(pc + 1, 1) && code.u1(pc + 1) == 132 ? 5 : 3;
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
            out << pc + code.s2(at);
            break;
        case OperandForm::Branch4:
            out << pc + code.s4(at);
            break;
        case OperandForm::TableSwitch: {
            const std::int64_t operands = at + (4 - at % 4) % 4;
            if (!code.has(operands, 12)) {
                out << "<truncated>";
                return;
            }
            const std::int64_t low = code.s4(operands + 4);
            const std::int64_t high = code.s4(operands + 8);
            const std::int64_t count = high >= low ? high - low + 1 : 0;
            if (!code.has(operands + 12, 4 * count)) {
                out << "<truncated>";
                return;
            }
            out << low << " to " << high << " default=" << pc + code.s4(operands);
            for (std::int64_t j = 0; j < count; ++j)
                out << "\n            " << low + j << ": " << pc + code.s4(operands + 12 + 4 * j);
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
            const std::int64_t count = pairs > 0 ? pairs : 0;
            if (!code.has(operands + 8, 8 * count)) {
                out << "<truncated>";
                return;
            }
            out << pairs << ":" << " default=" << pc + code.s4(operands);
            for (std::int64_t j = 0; j < count; ++j) {
                const std::int64_t pair = operands + 8 + 8 * j;
                out << "\n            " << code.s4(pair) << ": " << pc + code.s4(pair + 4);
            }
            next = operands + 8 + 8 * count;
            break;
        }
        case OperandForm::Wide: {
            const std::uint32_t wrapped = code.u1(at);
            out << table[wrapped].mnemonic << "_w " << code.u2(at + 1);
            if (wrapped == 132)
                out << " " << code.s2(at + 3);
            break;
        }
        }
        pc = next;
    }
}

} // namespace srb
