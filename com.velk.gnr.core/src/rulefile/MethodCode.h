#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace srb {

class SRB;

// What the interpreter does for an instruction: one dense range, so that its loop dispatches
// through one table (made from this list). Forms of one operation share it (the slot forms of a
// load, the constant pushes of ints, both jumps); checks of the code that failed while decoding
// are faults.
#define SRB_HANDLERS(X)                                                                                                \
    X(Unhandled) /* an opcode the interpreter does not perform */                                                      \
    X(Truncated) /* the operands run past the end of the code */                                                       \
    X(SlotRange) /* operand: the slot, beyond the method's slots */                                                    \
    X(SlotKind)  /* operand: the slot, which holds no local of the opcode's kind */                                    \
    X(PushNull)                                                                                                        \
    X(PushInt)       /* operand: the value (iconst_*, bipush, sipush) */                                               \
    X(PushFloat)     /* operand: the value (dconst_*) */                                                               \
    X(PushFloatBits) /* operand: the value's bits (ldc2_w of a float resolved while decoding) */                       \
    X(Ldc)           /* ldc, ldc_w */                                                                                  \
    X(Ldc2)                                                                                                            \
    X(ILoad)                                                                                                           \
    X(DLoad)                                                                                                           \
    X(ALoad)                                                                                                           \
    X(IStore)                                                                                                          \
    X(DStore)                                                                                                          \
    X(AStore)                                                                                                          \
    X(IAStore)                                                                                                         \
    X(DAStore)                                                                                                         \
    X(AAStore)                                                                                                         \
    X(BAStore)                                                                                                         \
    X(Pop)                                                                                                             \
    X(Pop2)                                                                                                            \
    X(Dup)                                                                                                             \
    X(Dup2)                                                                                                            \
    X(DAdd)                                                                                                            \
    X(DSub)                                                                                                            \
    X(DMul)                                                                                                            \
    X(DDiv)                                                                                                            \
    X(DRem)                                                                                                            \
    X(DNeg)                                                                                                            \
    X(IAnd)                                                                                                            \
    X(IOr)                                                                                                             \
    X(IXor)                                                                                                            \
    X(D2I)                                                                                                             \
    X(DCmpL)                                                                                                           \
    X(DCmpG)                                                                                                           \
    X(IfEq)                                                                                                            \
    X(IfNe)                                                                                                            \
    X(IfLt)                                                                                                            \
    X(IfGe)                                                                                                            \
    X(IfGt)                                                                                                            \
    X(IfLe)                                                                                                            \
    X(IfICmpEq)                                                                                                        \
    X(IfICmpNe)                                                                                                        \
    X(IfICmpLt)                                                                                                        \
    X(IfICmpGe)                                                                                                        \
    X(IfICmpGt)                                                                                                        \
    X(IfICmpLe)                                                                                                        \
    X(Goto) /* goto, goto_w */                                                                                         \
    X(TableSwitch)                                                                                                     \
    X(Return) /* every return form */                                                                                  \
    X(GetStatic)                                                                                                       \
    X(PutStatic)                                                                                                       \
    X(InvokeStatic)                                                                                                    \
    X(NewArray)                                                                                                        \
    X(ANewArray)                                                                                                       \
    X(IfNonNull)                                                                                                       \
    /* Pairs fused in the running form (operand: the float constant's bits); when the top entry */                     \
    /* is no float above the frame's locals they push the constant only. */                                            \
    X(FloatConstAdd) /* a float constant, then dadd */                                                                 \
    X(FloatConstSub)                                                                                                   \
    X(FloatConstMul)                                                                                                   \
    X(FloatConstDiv)                                                                                                   \
    /* dcmpl or dcmpg, then ifeq..ifle (operand: the branch target; spare: per result -1, 0, 1 */                      \
    /* whether the branch is taken, bit 3 set for dcmpg); without two floats on top: dcmp only. */                     \
    X(FloatCompareBranch)                                                                                              \
    /* A float local, then one of the fused constant operations (local: the local's index, */                          \
    /* operand: the constant's bits); pc is at the operation. */                                                       \
    X(LocalConstAdd)                                                                                                   \
    X(LocalConstSub)                                                                                                   \
    X(LocalConstMul)                                                                                                   \
    X(LocalConstDiv)                                                                                                   \
    /* Two float locals, then a fused compare and branch (local, operand: the locals' indices); */                     \
    /* pc is at the compare, which holds the branch. */                                                                \
    X(LocalsCompareBranch)                                                                                             \
    /* A float local and a float constant, then a fused compare and branch (local: the local's */                      \
    /* index, operand: the constant's bits); pc is at the compare, which holds the branch. */                          \
    X(LocalConstCompareBranch)

enum class Handler : std::uint8_t {
#define SRB_HANDLER_ENUMERATOR(name) name,
    SRB_HANDLERS(SRB_HANDLER_ENUMERATOR)
#undef SRB_HANDLER_ENUMERATOR
};

// One instruction of a method's code as the interpreter performs it: decoded once from the
// bytes, with its immediate operand read, its local slot resolved against the method's local
// layout and its branch target made absolute. Checks that depend only on the code are made here;
// a failed one becomes a fault the interpreter reports when (and only when) it reaches the
// instruction, with the text it would give reading the bytes.
struct DecodedInsn {
    Handler handler = Handler::Unhandled;
    std::uint8_t spare = 0;
    std::uint16_t length = 1; // bytes of the instruction (tableswitch: its opcode byte only)
    // The float local of the fused instructions that start with one.
    std::int32_t local = 0;
    // The immediate (constant pushes, newarray's type, an integer or float pool constant resolved
    // while decoding), pool index (ldc*, getstatic, putstatic, invokestatic, anewarray), a
    // local's index among the locals of its kind, or an absolute branch target (-1 outside the
    // code).
    std::int64_t operand = 0;
};
static_assert(sizeof(DecodedInsn) == 16);

// A method's code decoded for the interpreter: its local layout and, per byte offset, the
// instruction that starts there (a branch may land anywhere, so every offset is decoded).
struct MethodCode {
    static constexpr std::int32_t NO_LOCAL = -1;

    std::vector<DecodedInsn> insns; // one per byte of the code
    // Locals per kind (int, float, reference); a frame's locals of one kind are the last
    // localsOfKind[kind] entries of that kind's value list.
    std::array<std::int64_t, 3> localsOfKind{0, 0, 0};
    // Per slot: the local's kind (NO_LOCAL for none, such as a float's upper slot) and its index
    // among the locals of that kind.
    std::vector<std::int32_t> slotKinds;
    std::vector<std::int64_t> slotRanks;
    bool slotsFit = true; // false when the locals need more slots than the method declares
    // The pool whose integer and float constants were resolved into pushes (null: none were).
    const SRB* pool = nullptr;

    // Decodes the code against the layout of its locals (kinds 0 int, 1 float, 2 reference;
    // a float takes two slots). With a pool (the running form), ldc of an integer entry and
    // ldc2_w of a float entry become plain pushes (every other pool use is read when run), and a
    // float constant before float arithmetic and a float compare before a branch become one
    // instruction each at the first one's offset (the second keeps its own entry, for branches
    // that land on it). Never reads outside the code.
    static std::unique_ptr<MethodCode> decode(const std::vector<std::uint8_t>& code, std::int32_t localSlotCount,
                                              const std::vector<std::int32_t>& localKinds, const SRB* pool = nullptr);
};

// Bytes of the instruction at pc (below the code's size): the opcode and its operands, for
// tableswitch with its padding and table. 0 for an opcode the interpreter does not perform and for
// a tableswitch whose table lies beyond the code; other operands are not checked against the end.
std::size_t instructionLength(const std::vector<std::uint8_t>& code, std::size_t pc);

// Holds a method record's decoded code, made on first use and then shared by every thread that
// runs the method. A copy of the record decodes its own.
class MethodCodeCache {
public:
    MethodCodeCache() = default;
    MethodCodeCache(const MethodCodeCache&) noexcept {}
    MethodCodeCache& operator=(const MethodCodeCache&) noexcept {
        delete mCode.exchange(nullptr, std::memory_order_acq_rel);
        return *this;
    }
    ~MethodCodeCache() { delete mCode.load(std::memory_order_acquire); }

    const MethodCode* get() const noexcept { return mCode.load(std::memory_order_acquire); }
    // Keeps `made` unless another thread installed its decoding first; returns the one kept.
    const MethodCode& install(std::unique_ptr<MethodCode> made) const;

private:
    mutable std::atomic<const MethodCode*> mCode{nullptr};
};

} // namespace srb
