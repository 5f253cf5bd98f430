/*
 * Turns a method's bytecode into a table with one DecodedInsn per byte offset. MethodCode::decode
 * lays out the locals first, then fills each offset on its own from the opcode tables here,
 * recording bad code as fault handlers instead of stopping. When a pool is given, number constants
 * become pushes and two passes fuse common float sequences; fusePairs has to run before
 * fuseLocals, which looks for the handlers the first one writes. MethodRecord::decoded chooses
 * between a pool-resolved and a pool-free table, each decoded on first use and published through a
 * MethodCodeCache.
 */
#include "rulefile/MethodCode.h"

#include "constants/Opcodes.h"
#include "rulefile/SRB.h"

#include <bit>
#include <limits>

namespace srb {

namespace {

using constants::byteOf;
using constants::Op;

// These values are also indices into localsOfKind and into the handler tables of slotHandler, so
// they have to stay 0 to 2 in this order.
constexpr std::int32_t INT_KIND = 0, FLOAT_KIND = 1, REFERENCE_KIND = 2;

// The kind of local an xload / xstore opcode names, and its implicit slot (-1: an operand byte).
struct SlotUse {
    // -1 means the opcode is neither a load nor a store; decode and instructionLength both test
    // for it.
    std::int32_t kind = -1;
    std::int32_t implicitSlot = -1;
};

SlotUse slotUse(Op op) {
    // The four short forms of a load or store are consecutive opcodes, so the distance from the
    // slot 0 form is the slot: dload_2 minus dload_0 gives 2.
    const auto implicit = [op](Op slot0, std::int32_t kind) {
        return SlotUse{kind, static_cast<std::int32_t>(byteOf(op) - byteOf(slot0))};
    };
    switch (op) {
    case Op::iload:
    case Op::istore:
        return {INT_KIND, -1};
    case Op::dload:
    case Op::dstore:
        return {FLOAT_KIND, -1};
    case Op::aload:
    case Op::astore:
        return {REFERENCE_KIND, -1};
    case Op::iload_0:
    case Op::iload_1:
    case Op::iload_2:
    case Op::iload_3:
        return implicit(Op::iload_0, INT_KIND);
    case Op::dload_0:
    case Op::dload_1:
    case Op::dload_2:
    case Op::dload_3:
        return implicit(Op::dload_0, FLOAT_KIND);
    case Op::aload_0:
    case Op::aload_1:
    case Op::aload_2:
    case Op::aload_3:
        return implicit(Op::aload_0, REFERENCE_KIND);
    case Op::istore_0:
    case Op::istore_1:
    case Op::istore_2:
    case Op::istore_3:
        return implicit(Op::istore_0, INT_KIND);
    case Op::dstore_0:
    case Op::dstore_1:
    case Op::dstore_2:
    case Op::dstore_3:
        return implicit(Op::dstore_0, FLOAT_KIND);
    case Op::astore_0:
    case Op::astore_1:
    case Op::astore_2:
    case Op::astore_3:
        return implicit(Op::astore_0, REFERENCE_KIND);
    default:
        return {};
    }
}

// Operand bytes after the opcode, for opcodes with a fixed length; tableswitch reads its own.
std::uint16_t operandBytes(Op op) {
    switch (op) {
    case Op::bipush:
    case Op::ldc:
    case Op::iload:
    case Op::dload:
    case Op::aload:
    case Op::istore:
    case Op::dstore:
    case Op::astore:
    case Op::newarray:
        return 1;
    case Op::sipush:
    case Op::ldc_w:
    case Op::ldc2_w:
    case Op::ifeq:
    case Op::ifne:
    case Op::iflt:
    case Op::ifge:
    case Op::ifgt:
    case Op::ifle:
    case Op::if_icmpeq:
    case Op::if_icmpne:
    case Op::if_icmplt:
    case Op::if_icmpge:
    case Op::if_icmpgt:
    case Op::if_icmple:
    case Op::goto_:
    case Op::getstatic:
    case Op::putstatic:
    case Op::invokestatic:
    case Op::anewarray:
    case Op::ifnonnull:
        return 2;
    case Op::goto_w:
        return 4;
    // tableswitch lands here too, so decode gives its entry a length of 1, the opcode byte alone.
    default:
        return 0;
    }
}

// The operation of an opcode; the slot forms of loads and stores map through slotUse.
Handler handlerOf(Op op) {
    switch (op) {
    case Op::aconst_null:
        return Handler::PushNull;
    case Op::iconst_m1:
    case Op::iconst_0:
    case Op::iconst_1:
    case Op::iconst_2:
    case Op::iconst_3:
    case Op::iconst_4:
    case Op::iconst_5:
    case Op::bipush:
    case Op::sipush:
        return Handler::PushInt;
    case Op::dconst_0:
    case Op::dconst_1:
        return Handler::PushFloat;
    case Op::ldc:
    case Op::ldc_w:
        return Handler::Ldc;
    case Op::ldc2_w:
        return Handler::Ldc2;
    case Op::iastore:
        return Handler::IAStore;
    case Op::dastore:
        return Handler::DAStore;
    case Op::aastore:
        return Handler::AAStore;
    case Op::bastore:
        return Handler::BAStore;
    case Op::pop:
        return Handler::Pop;
    case Op::pop2:
        return Handler::Pop2;
    case Op::dup:
        return Handler::Dup;
    case Op::dup2:
        return Handler::Dup2;
    case Op::dadd:
        return Handler::DAdd;
    case Op::dsub:
        return Handler::DSub;
    case Op::dmul:
        return Handler::DMul;
    case Op::ddiv:
        return Handler::DDiv;
    case Op::drem:
        return Handler::DRem;
    case Op::dneg:
        return Handler::DNeg;
    case Op::iand:
        return Handler::IAnd;
    case Op::ior:
        return Handler::IOr;
    case Op::ixor:
        return Handler::IXor;
    case Op::d2i:
        return Handler::D2I;
    case Op::dcmpl:
        return Handler::DCmpL;
    case Op::dcmpg:
        return Handler::DCmpG;
    case Op::ifeq:
        return Handler::IfEq;
    case Op::ifne:
        return Handler::IfNe;
    case Op::iflt:
        return Handler::IfLt;
    case Op::ifge:
        return Handler::IfGe;
    case Op::ifgt:
        return Handler::IfGt;
    case Op::ifle:
        return Handler::IfLe;
    case Op::if_icmpeq:
        return Handler::IfICmpEq;
    case Op::if_icmpne:
        return Handler::IfICmpNe;
    case Op::if_icmplt:
        return Handler::IfICmpLt;
    case Op::if_icmpge:
        return Handler::IfICmpGe;
    case Op::if_icmpgt:
        return Handler::IfICmpGt;
    case Op::if_icmple:
        return Handler::IfICmpLe;
    // Both jumps can share a handler because decode has already turned their 2-byte and 4-byte
    // offsets into the same kind of absolute target.
    case Op::goto_:
    case Op::goto_w:
        return Handler::Goto;
    case Op::tableswitch:
        return Handler::TableSwitch;
    case Op::ireturn:
    case Op::dreturn:
    case Op::areturn:
    case Op::return_:
        return Handler::Return;
    case Op::getstatic:
        return Handler::GetStatic;
    case Op::putstatic:
        return Handler::PutStatic;
    case Op::invokestatic:
        return Handler::InvokeStatic;
    case Op::newarray:
        return Handler::NewArray;
    case Op::anewarray:
        return Handler::ANewArray;
    case Op::ifnonnull:
        return Handler::IfNonNull;
    // Loads and stores also end up here. Unhandled therefore means an unsupported opcode only when
    // slotUse finds no kind either.
    default:
        return Handler::Unhandled;
    }
}

// Call this only for an opcode to which slotUse gave a kind: whatever lies outside the two load
// ranges is taken to be a store, and kind indexes the tables unchecked.
Handler slotHandler(Op op, std::int32_t kind) {
    const bool load = (op >= Op::iload && op <= Op::aload) || (op >= Op::iload_0 && op <= Op::aload_3);
    constexpr Handler loads[3] = {Handler::ILoad, Handler::DLoad, Handler::ALoad};
    constexpr Handler stores[3] = {Handler::IStore, Handler::DStore, Handler::AStore};
    return (load ? loads : stores)[kind];
}

// The running form's fused pairs: each first instruction followed directly by its partner.
void fusePairs(std::vector<DecodedInsn>& insns, const std::vector<std::uint8_t>& code) {
    const std::size_t size = insns.size();
    // Walks every byte offset, not only real instruction starts, because a branch may land on any
    // of them. Only the first entry of a pair is rewritten, and its length stays its own, so the
    // partner is still found at pc + length.
    for (std::size_t pc = 0; pc < size; ++pc) {
        DecodedInsn& first = insns[pc];
        const std::size_t next = pc + first.length;
        // A truncated entry has only the default length of 1, so the entry after it is not its
        // successor. The second test keeps the lookup inside the table when the code ends with
        // this instruction.
        if (first.handler == Handler::Truncated || next >= size)
            continue;
        const DecodedInsn& second = insns[next];
        const Op op = static_cast<Op>(code[pc]);
        if (first.handler == Handler::PushFloat || first.handler == Handler::PushFloatBits) {
            Handler fused = Handler::Unhandled;
            switch (second.handler) {
            case Handler::DAdd:
                fused = Handler::FloatConstAdd;
                break;
            case Handler::DSub:
                fused = Handler::FloatConstSub;
                break;
            case Handler::DMul:
                fused = Handler::FloatConstMul;
                break;
            case Handler::DDiv:
                fused = Handler::FloatConstDiv;
                break;
            default:
                break;
            }
            if (fused == Handler::Unhandled)
                continue;
            // PushFloat holds the plain number 0 or 1, while the fused handlers expect the bits of
            // a double, so 1 becomes 0x3FF0000000000000. PushFloatBits already holds bits and must
            // not be converted again.
            if (first.handler == Handler::PushFloat)
                first.operand = std::bit_cast<std::int64_t>(static_cast<double>(first.operand));
            // The operand now holds the constant's bits for either kind of push, which lets
            // fuseLocals copy it unchanged.
            first.handler = fused;
        } else if ((op == Op::dcmpl || op == Op::dcmpg) && second.operand >= 0) {
            // Taken per compare result -1, 0, 1.
            std::uint8_t taken = 0;
            // Bit 0 stands for result -1, bit 1 for 0 and bit 2 for 1. ifge is taken on 0 and 1,
            // hence 0b110. A branch whose target is -1 never gets here, so it keeps its own entry
            // and handler.
            switch (second.handler) {
            case Handler::IfEq:
                taken = 0b010;
                break;
            case Handler::IfNe:
                taken = 0b101;
                break;
            case Handler::IfLt:
                taken = 0b001;
                break;
            case Handler::IfGe:
                taken = 0b110;
                break;
            case Handler::IfGt:
                taken = 0b100;
                break;
            case Handler::IfLe:
                taken = 0b011;
                break;
            default:
                continue;
            }
            first.handler = Handler::FloatCompareBranch;
            // Bit 3 keeps the two compares apart, since in JVM bytecode they differ for NaN: dcmpg
            // gives 1 and dcmpl gives -1. dcmpg followed by ifge is stored as 0b1110.
            first.spare = static_cast<std::uint8_t>(taken | (op == Op::dcmpg ? 0b1000 : 0));
            first.operand = second.operand;
        }
    }
}

// After the pairs: a float local before a fused constant operation, and a float local before
// another or a float constant before a fused compare and branch, become one instruction at the
// local's offset. The instructions after the first keep their entries, for branches that land on
// them.
void fuseLocals(std::vector<DecodedInsn>& insns) {
    const std::size_t size = insns.size();
    for (std::size_t pc = 0; pc < size; ++pc) {
        DecodedInsn& first = insns[pc];
        const std::size_t next = pc + first.length;
        // DLoad is set only for a slot that resolved to a float local, so slot faults are never
        // fused. The index must also fit the 32-bit local field it is about to move to.
        if (first.handler != Handler::DLoad || next >= size || first.operand > std::numeric_limits<std::int32_t>::max())
            continue;
        const DecodedInsn& second = insns[next];
        Handler fused = Handler::Unhandled;
        switch (second.handler) {
        case Handler::FloatConstAdd:
            fused = Handler::LocalConstAdd;
            break;
        case Handler::FloatConstSub:
            fused = Handler::LocalConstSub;
            break;
        case Handler::FloatConstMul:
            fused = Handler::LocalConstMul;
            break;
        case Handler::FloatConstDiv:
            fused = Handler::LocalConstDiv;
            break;
        case Handler::DLoad:
        case Handler::PushFloat:
        case Handler::PushFloatBits: {
            // The compare must directly follow the second operand, and fusePairs must already have
            // joined it to its branch; a compare without a fused branch leaves the load as it is.
            const std::size_t third = next + second.length;
            if (third < size && insns[third].handler == Handler::FloatCompareBranch)
                fused =
                    second.handler == Handler::DLoad ? Handler::LocalsCompareBranch : Handler::LocalConstCompareBranch;
            break;
        }
        default:
            break;
        }
        if (fused == Handler::Unhandled)
            continue;
        // The index has to be saved before the next statement reuses operand for the constant's
        // bits or the second local's index.
        first.local = static_cast<std::int32_t>(first.operand);
        first.operand = second.handler == Handler::PushFloat
                            ? std::bit_cast<std::int64_t>(static_cast<double>(second.operand))
                            : second.operand;
        // Covers the load and the second entry's own length, so pc + length is the offset of the
        // arithmetic or compare instruction. For dload_1, ldc2_w, dadd that is 1 + 3 = 4, the
        // offset of dadd.
        first.length = static_cast<std::uint16_t>(first.length + second.length);
        first.handler = fused;
    }
}

} // namespace

std::size_t instructionLength(const std::vector<std::uint8_t>& code, std::size_t pc) {
    const Op op = static_cast<Op>(code[pc]);
    if (op == Op::tableswitch) {
        // Operands start at the next multiple of 4 after the opcode, counted from the start of the
        // code: pc 3 gives 4, and pc 4 gives 8. The default offset, low and high follow, 4 bytes
        // each, and s4 may read them only after the check below.
        const std::size_t at = (pc + 4) & ~std::size_t{3};
        if (at + 12 > code.size())
            return 0;
        const auto s4 = [&](std::size_t i) {
            return static_cast<std::int32_t>((std::uint32_t{code[i]} << 24) | (std::uint32_t{code[i + 1]} << 16) |
                                             (std::uint32_t{code[i + 2]} << 8) | code[i + 3]);
        };
        // Computed in 64 bits because high - low can overflow 32. A high one below low gives an
        // empty table, which is accepted; anything lower is rejected. With pc 5, low 0 and high 2,
        // at is 8, count is 3 and the length is 8 + 12 + 12 - 5 = 27.
        const std::int64_t count = std::int64_t{s4(at + 8)} - s4(at + 4) + 1;
        if (count < 0)
            return 0;
        return at + 12 + 4 * static_cast<std::size_t>(count) - pc;
    }
    // handlerOf reports loads and stores as Unhandled, so slotUse has to be asked as well before
    // the opcode is refused.
    if (handlerOf(op) == Handler::Unhandled && slotUse(op).kind < 0)
        return 0;
    return std::size_t{1} + operandBytes(op);
}

std::unique_ptr<MethodCode> MethodCode::decode(const std::vector<std::uint8_t>& code, std::int32_t localSlotCount,
                                               const std::vector<std::int32_t>& localKinds, const SRB* pool) {
    auto out = std::make_unique<MethodCode>();
    MethodCode& m = *out;
    m.pool = pool;

    // The layout a call frame gives its locals: from the last slot down, a float in two slots
    // (the lower one names it), each kind's locals in declaration order.
    const std::size_t slots = localSlotCount > 0 ? static_cast<std::size_t>(localSlotCount) : 0;
    // Slots that no local claims keep NO_LOCAL, which matches no opcode's kind, so using one
    // decodes to a SlotKind fault.
    m.slotKinds.assign(slots, NO_LOCAL);
    m.slotRanks.assign(slots, 0);
    for (const std::int32_t kind : localKinds) {
        if (kind < INT_KIND || kind > REFERENCE_KIND)
            m.slotsFit = false; // the frame refuses the method before it looks at slots
        else
            ++m.localsOfKind[static_cast<std::size_t>(kind)];
    }
    if (m.slotsFit) {
        // Starts at the count of each kind and is decremented before use, so the backward walk
        // still numbers locals in declaration order. With 4 slots and kinds 0, 1, 0, the last int
        // gets slot 3 with rank 1, the float slot 1 with rank 0 and the first int slot 0 with rank
        // 0; slot 2 stays NO_LOCAL.
        std::array<std::int64_t, 3> rank = m.localsOfKind;
        std::int64_t slot = static_cast<std::int64_t>(slots) - 1;
        for (std::size_t k = localKinds.size(); k-- > 0;) {
            const std::int32_t kind = localKinds[k];
            const std::int64_t at = kind == FLOAT_KIND ? slot - 1 : slot;
            // The locals ran out of slots, for example a float with only one slot left. Stopping
            // here also keeps the index below from going negative.
            if (at < 0) {
                m.slotsFit = false;
                break;
            }
            m.slotKinds[static_cast<std::size_t>(at)] = kind;
            m.slotRanks[static_cast<std::size_t>(at)] = --rank[static_cast<std::size_t>(kind)];
            slot = at - 1;
        }
    }

    const std::size_t size = code.size();
    m.insns.resize(size);
    for (std::size_t pc = 0; pc < size; ++pc) {
        DecodedInsn& insn = m.insns[pc];
        const Op op = static_cast<Op>(code[pc]);
        insn.handler = handlerOf(op);
        const std::uint16_t bytes = operandBytes(op);
        // This has to come before any operand is read; it is what keeps code[pc + 1] to code[pc +
        // 4] inside the code.
        if (pc + 1 + bytes > size) {
            insn.handler = Handler::Truncated;
            continue;
        }
        insn.length = static_cast<std::uint16_t>(1 + bytes);
        const std::uint32_t u1 = bytes >= 1 ? code[pc + 1] : 0;
        const std::uint32_t u2 = bytes >= 2 ? (u1 << 8) | code[pc + 2] : 0;
        // Offsets count from the branch's own opcode. At pc 10 an offset of 5 gives 15; a result
        // before the start or at or past the end becomes -1.
        const auto target = [&](std::int64_t offset) {
            const std::int64_t to = static_cast<std::int64_t>(pc) + offset;
            return to < 0 || static_cast<std::uint64_t>(to) >= size ? std::int64_t{-1} : to;
        };

        const SlotUse use = slotUse(op);
        if (use.kind >= 0) {
            const std::uint32_t slot = use.implicitSlot >= 0 ? static_cast<std::uint32_t>(use.implicitSlot) : u1;
            // The faults below keep the raw slot here; a resolved access replaces it with the
            // local's rank within its kind.
            insn.operand = slot;
            if (slot >= slots) {
                insn.handler = Handler::SlotRange;
            } else if (m.slotKinds[slot] != use.kind) {
                insn.handler = Handler::SlotKind;
            } else {
                insn.handler = slotHandler(op, use.kind);
                insn.operand = m.slotRanks[slot];
            }
            continue;
        }
        switch (op) {
        case Op::ifeq:
        case Op::ifne:
        case Op::iflt:
        case Op::ifge:
        case Op::ifgt:
        case Op::ifle:
        case Op::if_icmpeq:
        case Op::if_icmpne:
        case Op::if_icmplt:
        case Op::if_icmpge:
        case Op::if_icmpgt:
        case Op::if_icmple:
        case Op::goto_: // unsigned offsets
            insn.operand = target(u2);
            break;
        case Op::ifnonnull: // a signed offset
            // The cast is what allows a backward branch: 0xFFFB is -5 here, while the unsigned
            // forms above read it as 65531.
            insn.operand = target(static_cast<std::int16_t>(u2));
            break;
        case Op::goto_w:
            insn.operand = target(static_cast<std::int32_t>((std::uint32_t{code[pc + 1]} << 24) |
                                                            (std::uint32_t{code[pc + 2]} << 16) |
                                                            (std::uint32_t{code[pc + 3]} << 8) | code[pc + 4]));
            break;
        // Relies on the opcodes being consecutive, with iconst_m1 directly below iconst_0, which
        // gives -1 to 5.
        case Op::iconst_m1:
        case Op::iconst_0:
        case Op::iconst_1:
        case Op::iconst_2:
        case Op::iconst_3:
        case Op::iconst_4:
        case Op::iconst_5:
            insn.operand = byteOf(op) - byteOf(Op::iconst_0);
            break;
        case Op::dconst_0:
        case Op::dconst_1:
            insn.operand = byteOf(op) - byteOf(Op::dconst_0);
            break;
        // A byte of 0xFF thus gives 255, not -1. Pool indices and newarray's type are read here
        // too, and opcodes without operands get 0.
        default: // bipush and sipush zero-extend
            insn.operand = bytes == 1 ? u1 : u2;
            break;
        }
        // Number constants of the pool as pushes; other entries (and bad indices) keep the pool
        // read of the loop, with its checks and texts.
        if (pool == nullptr)
            continue;
        if (op == Op::ldc || op == Op::ldc_w) {
            const SRB::CPEntry* e = pool->entry(insn.operand);
            // The entry's kind is checked before its value is asked for; if either test fails, the
            // Ldc handler and the pool index stay in place.
            const std::int32_t* v = e != nullptr && e->kind == SRB::KIND_INTEGER ? e->intValue() : nullptr;
            if (v != nullptr) {
                insn.handler = Handler::PushInt;
                insn.operand = *v;
            }
        } else if (op == Op::ldc2_w) {
            const SRB::CPEntry* e = pool->entry(insn.operand);
            const double* v = e != nullptr && e->kind == SRB::KIND_DOUBLE ? e->doubleValue() : nullptr;
            if (v != nullptr) {
                insn.handler = Handler::PushFloatBits;
                insn.operand = std::bit_cast<std::int64_t>(*v);
            }
        }
    }
    // Runs after the loop because both passes look ahead at entries that must already be decoded.
    // Without a pool nothing is fused, and each entry stands for one instruction.
    if (pool != nullptr) {
        fusePairs(m.insns, code);
        fuseLocals(m.insns);
    }
    return out;
}

const MethodCode& MethodCodeCache::install(std::unique_ptr<MethodCode> made) const {
    const MethodCode* expected = nullptr;
    // Several threads may decode the same method at once, but only the first exchange from null
    // succeeds. Release ordering publishes the finished table, and acquire on failure makes the
    // winner's contents visible to the loser.
    if (mCode.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *expected;
}

const MethodCode& SRB::MethodRecord::decoded(const SRB* pool) const {
    if (pool != nullptr) {
        const MethodCode* made = resolvedCode.get();
        if (made == nullptr) [[unlikely]]
            made = &resolvedCode.install(MethodCode::decode(code, localSlotCount, localKinds, pool));
        // The resolved table belongs to the first pool installed. Its pushes hold that pool's
        // constants, so a caller with another pool, including one that lost the install race, must
        // not use it and falls through to the pool-free table.
        if (made->pool == pool) [[likely]]
            return *made;
    }
    // This table has no pool values built in, so it can serve a null pool and any pool other than
    // the one above.
    if (const MethodCode* made = decodedCode.get()) [[likely]]
        return *made;
    return decodedCode.install(MethodCode::decode(code, localSlotCount, localKinds));
}

} // namespace srb
