#pragma once

#include "srbasm/Types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace srbasm {

class Code;
class Method;
class RuleFile;
class StaticField;

// A jump target inside one Code.
class Label {
public:
    Label() = default;

private:
    friend class Code;
    Label(const Code* code, int id) : mCode(code), mId(id) {}
    const Code* mCode = nullptr;
    int mId = -1;
};

// A parameter or local variable of one method: its slot and type.
class Local {
public:
    Local() = default;
    const std::string& name() const { return mName; }
    const Type& type() const { return mType; }
    int slot() const { return mSlot; }

private:
    friend class Code;
    const Code* mCode = nullptr;
    std::string mName;
    Type mType;
    int mSlot = -1;
};

// The bytecode of one method, written instruction by instruction. Every call tracks the operand
// types as the interpreter and a standard verifier see them; mistakes are kept and reported by
// RuleFile::build() with the method's name and the instruction's offset. Branch forms, constant
// forms and pool indexes are chosen at build time.
class Code {
public:
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;

    // --- constants ---
    // The form whose meaning is the value to the interpreter and to a standard verifier alike:
    // iconst (-1..5), bipush (6..127), sipush (128..32767), else an Integer constant.
    Code& pushInt(std::int32_t value);
    Code& pushFloat(double value);
    Code& pushBool(bool value);
    Code& pushString(std::u16string_view text);
    Code& pushNull();
    // sipush of the method's entry index (read zero-extended, so any index up to 65535).
    Code& pushEntryIndex(const Method& method);

    // --- locals: parameters come first; a declared local takes the next free slot(s) ---
    Local local(std::string name, Type type);
    Code& load(const Local& local);
    Code& store(const Local& local);

    // --- arithmetic and logic ---
    Code& add(); // dadd
    Code& sub();
    Code& mul();
    Code& div();
    Code& rem();
    Code& neg();
    Code& bitAnd(); // iand
    Code& bitOr();
    Code& bitXor();
    Code& toInt(); // d2i

    // --- control flow ---
    Label label();
    Code& bind(Label label);
    Code& jump(Label target);
    Code& jumpIf(Label target);    // int or bool: ifne
    Code& jumpIfNot(Label target); // ifeq
    // Jumps if a OP b (a pushed first); NaN never jumps except for Ne.
    Code& jumpIfFloat(Cmp cmp, Label target);
    // Jumps if not (a OP b); NaN always jumps except for Ne.
    Code& jumpUnlessFloat(Cmp cmp, Label target);
    // Compares two ints; emitted mirrored, since the interpreter takes the top value as the left
    // operand.
    Code& jumpIfInt(Cmp cmp, Label target);
    Code& jumpIfNonNull(Label target);
    Code& tableSwitch(std::int32_t low, std::vector<Label> cases, Label dflt);

    // --- stack: pop/pop2 and dup/dup2 by the tracked type ---
    Code& pop();
    Code& dup();

    // --- calls ---
    // A built-in by its short signature, e.g. builtin("comp", "(CompSelector,SN)V"); the
    // operands are checked and the signature must be one the runtime knows.
    Code& builtin(std::string_view name, std::string_view shortSig);
    // A built-in reference by class-file descriptor, checked neither against the operand types
    // nor against the runtime (for link-error tests).
    Code& builtinJvm(std::string_view name, std::string_view jvmDesc);
    Code& call(const Method& method);
    // A successor shape running `rule`: its entry index, the arguments `pushArgs` pushes, their
    // count + 2, and the successor call with the matching descriptor.
    Code& successor(const Method& rule, std::function<void(Code&)> pushArgs = {});
    Code& nil();

    // --- selectors ---
    Code& selector(std::string_view type, std::string_view value);
    // Pops a string and converts it to a value of the selector type at run time.
    Code& selectorFromString(std::string_view type);

    // --- static fields of the file (references only) ---
    Code& getStatic(const StaticField& field);
    Code& putStatic(const StaticField& field);

    // --- class-file vectors and array literals ---
    // Pushes a new vector of `vectorType` (IntVec, FloatVec, BoolVec, StrVec, FloatArrVec,
    // BoolArrVec or StrArrVec) with n elements.
    Code& newVector(VT vectorType, std::int32_t n);
    // Pops a value, an index and a vector; stores the element.
    Code& storeElement();
    Code& floatArray(std::vector<double> values, int rows = 1);
    Code& boolArray(std::vector<bool> values, int rows = 1);
    Code& stringArray(std::vector<std::u16string> values, int rows = 1);

    // --- attributes: names without the style, which is added ---
    Code& readAttr(std::string_view name, Type type);
    Code& readKeyedAttr(std::string_view name, Type type, const Local& key);
    Code& setAttr(std::string_view name, Type type, std::function<void(Code&)> pushValue);

    // --- split trees, kept on the operand stack ---
    // Pushes a root for a list of cases.
    Code& splitRoot();
    // With the parent on top: adds a case node whose operations are `seq`.
    Code& splitCase(std::string_view selType, std::string_view sel, double value, bool repeat, const Method& seq);
    // With the parent (root or group) on top: adds a leaf of the scale kind, with operations
    // `seq` when given.
    Code& splitPart(std::string_view scale, double size, bool repeat, const Method* seq);
    // The same with a size that `pushSize` pushes (a float), e.g. an attribute read.
    Code& splitPart(std::string_view scale, const std::function<void(Code&)>& pushSize, bool repeat, const Method* seq);
    // With the parent on top: pushes a group node; parts added until endSplitGroup() go into it.
    Code& beginSplitGroup(std::string_view scale, double size, bool repeat);
    Code& endSplitGroup();

    // return, dreturn, ireturn or areturn by the method's type; nothing else may be on the stack.
    Code& ret();

    // --- escape hatches for deliberately broken files ---
    // Exact bytes; type tracking stops until the next bound label.
    Code& raw(std::initializer_list<std::uint8_t> bytes);
    Code& raw(const std::vector<std::uint8_t>& bytes);
    // No type, stack or return checks for this method.
    Code& unchecked();

private:
    friend class Method;
    friend class RuleFile;
    friend struct CodeBuilder;

    enum class Op {
        Plain,      // opcode only
        LocalOp,    // load/store with a slot
        Int,        // pushInt
        EntryIndex, // sipush of an entry index
        Ldc,        // String, Integer or Double constant
        PoolRef,    // getstatic/putstatic/invokestatic/anewarray with a u2 index
        Byte,       // opcode and one byte (newarray)
        Branch,
        Switch,
        Raw
    };
    struct Insn {
        Op op = Op::Plain;
        std::uint8_t opcode = 0;
        std::int64_t value = 0;
        char refKind = 0; // 'S' string, 'D' double, 'M' methodref, 'F' fieldref, 'C' class
        std::string owner, name, descriptor;
        const Method* method = nullptr;
        const StaticField* field = nullptr;
        int label = -1;
        std::vector<int> labels;
        std::vector<std::uint8_t> bytes;
        // Set at build time.
        std::uint16_t poolIndex = 0;
        bool wide = false;
        std::uint32_t offset = 0;
    };
    struct LocalVar {
        std::string name;
        Type type;
        std::string descriptor;
        int slot = 0;
    };
    struct Error {
        std::size_t insn = 0;
        std::string message;
    };

    explicit Code(Method& method);

    Insn& emit(Insn insn);
    Insn& emitPlain(std::uint8_t opcode);
    bool checking() const { return mChecked && mTracking; }
    void fail(const std::string& message);
    void failAtNext(const std::string& message);
    void push(const Type& type);
    Type popAny(const std::string& what);
    void popExpect(const Type& want, const std::string& what);
    void applySignature(const Signature& sig, const std::string& what, bool checkTypes);
    void branchTo(const Label& label);
    void addLocal(std::string name, Type type, std::string descriptor);
    Local localAt(std::size_t index) const;
    bool ownLocal(const Local& local, const std::string& what);
    void invoke(const std::string& owner, const std::string& name, const std::string& descriptor,
                const Method* method = nullptr);
    void emitBranch(std::uint8_t opcode, const Label& target);
    Code& floatCompare(Cmp cmp, bool jumpIf, Label target);
    Code& pushStringBytes(const std::string& modifiedUtf8, bool hasNul);
    Code& splitNode(std::string_view selType, std::string_view sel, double value, bool repeat, int last);
    Code& attachOpSeq(const Method* seq);
    std::string styled(std::string_view name) const;

    Method* mMethod;
    std::vector<Insn> mInsns;
    std::vector<LocalVar> mLocals;
    int mNextSlot = 0;
    std::vector<Type> mStack;
    int mDepth = 0; // in verifier slots, a float counting 2
    int mMaxDepth = 0;
    bool mReachable = true;
    bool mChecked = true;
    bool mTracking = true;
    int mOpenGroups = 0;
    std::vector<std::optional<std::size_t>> mLabelPos; // bound position: index of the next insn
    std::map<int, std::vector<Type>> mLabelStack;
    std::optional<Error> mError;
};

} // namespace srbasm
