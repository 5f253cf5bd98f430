#pragma once

#include "srbasm/Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace srbasm {

class Method;
class RuleFile;

// A jump target inside one Code.
class Label {
public:
    Label() = default;

private:
    friend class Code;
    explicit Label(int id) : mId(id) {}
    int mId = -1;
};

// The bytecode of one method, written instruction by instruction. Every call tracks the operand
// types as the interpreter and a standard verifier see them; mistakes are kept and reported by
// RuleFile::build() with the method's name and the instruction's offset. Branch forms, constant
// forms and pool indexes are chosen at build time.
class Code {
public:
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;

    // --- locals: parameters come first; a declared local takes the next free slot ---
    Code& local(const std::string& name, const std::string& type);
    Code& load(const std::string& name);
    Code& store(const std::string& name);

    // --- constants ---
    // The int form that means `value` to the interpreter and to a standard verifier alike:
    // iconst, bipush (6..127), sipush (128..32767), else an Integer constant.
    Code& pushInt(std::int32_t value);
    Code& pushBool(bool value);
    Code& pushFloat(double value);
    Code& pushString(const std::string& utf8);
    Code& pushNull(const std::string& referenceType);
    // The entry index of a method of this file (a successor's rule, an operation sequence).
    Code& pushEntryIndex(const Method& method);

    // --- arithmetic and logic ---
    Code& add();
    Code& sub();
    Code& mul();
    Code& div();
    Code& rem();
    Code& neg();
    Code& iand();
    Code& ior();
    Code& ixor();
    Code& floatToInt();
    Code& dup();
    Code& pop();

    // --- control flow ---
    Label newLabel();
    Code& bind(Label label);
    Code& jump(Label target);
    Code& jumpIfFloat(Cmp cmp, Label target);
    Code& jumpUnlessFloat(Cmp cmp, Label target);
    // Compares two ints (or bools); emitted mirrored, since the interpreter takes the top value
    // as the left operand.
    Code& jumpIfInt(Cmp cmp, Label target);
    Code& jumpIfTrue(Label target);
    Code& jumpIfFalse(Label target);
    Code& jumpIfNonNull(Label target);
    Code& tableSwitch(std::int32_t low, const std::vector<Label>& cases, Label otherwise);
    // Returns the method's result type (nothing for V); the stack must hold nothing else.
    Code& ret();

    // --- calls ---
    // A built-in; the signature must be one the runtime knows.
    Code& builtin(const std::string& name, const std::string& descriptor);
    // A built-in reference not checked against the runtime's signatures.
    Code& builtinJvm(const std::string& name, const std::string& descriptor);
    Code& call(const Method& method);
    // A successor shape running `rule`: entry index, the arguments pushed by `arguments`,
    // their count + 2, and the successor call with the matching descriptor.
    Code& successor(const Method& rule, const std::function<void(Code&)>& arguments = {});
    // The built-in that adds a successor naming no rule.
    Code& nil();

    // --- selectors ---
    Code& selector(const std::string& typeName, const std::string& value);
    // Pops a string and converts it to a value of the selector type at run time.
    Code& selectorFromString(const std::string& typeName);

    // --- static fields of the file (references only) ---
    Code& getStatic(const std::string& field);
    Code& putStatic(const std::string& field);

    // --- class-file vectors and array values ---
    // Pops a count, pushes a vector of `elementType` (I, D, Z or a reference type).
    Code& newVector(const std::string& elementType);
    // Pops a value, an index and a vector; stores the element.
    Code& storeElement();
    Code& floatArray(const std::vector<double>& values, std::int32_t rows = 1);
    Code& boolArray(const std::vector<bool>& values, std::int32_t rows = 1);
    Code& stringArray(const std::vector<std::string>& values, std::int32_t rows = 1);

    // --- attributes by name ---
    Code& readAttribute(const std::string& name, const std::string& valueType);
    Code& readKeyedAttribute(const std::string& name, const std::function<void(Code&)>& key,
                             const std::string& valueType);
    Code& setAttribute(const std::string& name, const std::function<void(Code&)>& value);

    // --- split trees ---
    Code& splitRoot(std::int32_t kind);
    // A node with a constant value: selector of `typeName`, value, repeat flag, last int.
    Code& splitNode(const std::string& typeName, const std::string& selectorValue, double value, bool repeat,
                    std::int32_t last = 0);
    // A node whose value the operation sequence `valueSequence` computes.
    Code& splitNode(const std::string& typeName, const std::string& selectorValue, const Method& valueSequence,
                    bool repeat, std::int32_t last = 0);
    // With [.., parent] on the stack: dup the parent for the child that follows.
    Code& beginChild();
    // With [.., parent, parent, node]: attach `operations` to the node and add it to the parent.
    Code& endChild(const Method& operations);

    // --- escape hatches for deliberately broken files ---
    // Bytes emitted as they are; the operand types are not changed.
    Code& raw(const std::vector<std::uint8_t>& bytes);
    // From here on nothing is checked.
    Code& unchecked();

    // Current operand types, bottom first (for tests of the assembler).
    const std::vector<std::string>& stackTypes() const { return mStack; }

private:
    friend class Method;
    friend class RuleFile;
    friend struct CodeBuilder;

    enum class Op {
        Plain,     // opcode only
        LocalOp,   // load/store with a slot
        Int,       // pushInt
        EntryIndex,
        Ldc,       // String, Integer or Double constant
        PoolRef,   // getstatic/putstatic/invokestatic/anewarray with a u2 index
        Byte,      // opcode and one byte (newarray)
        Branch,
        Switch,
        Raw
    };
    struct Insn {
        Op op = Op::Plain;
        std::uint8_t opcode = 0;
        std::int64_t value = 0;
        char refKind = 0; // 'S' string, 'I' int, 'D' double, 'M' methodref, 'F' fieldref, 'C' class
        std::string owner, name, descriptor;
        const Method* method = nullptr;
        int label = -1;
        std::vector<int> labels;
        std::vector<std::uint8_t> bytes;
        // Set at build time.
        std::uint16_t poolIndex = 0;
        bool wide = false;
        std::uint32_t offset = 0;
    };
    struct LocalVar {
        std::string name, type;
        int slot = 0;
    };
    struct Error {
        std::size_t insn = 0;
        std::string message;
    };

    Code(Method& method);

    Insn& emit(Insn insn);
    Insn& emitPlain(std::uint8_t opcode);
    void fail(const std::string& message);
    void failAtNext(const std::string& message);
    void push(const std::string& type);
    std::string popAny(const std::string& what);
    void popExpect(const std::string& want, const std::string& what);
    void applyDescriptor(const std::string& descriptor, const std::string& what);
    void branchTo(int label);
    void markUnreachable() { mReachable = false; }
    void addLocal(const std::string& name, const std::string& type);
    const LocalVar* findLocal(const std::string& name);
    void invoke(const std::string& owner, const std::string& name, const std::string& descriptor,
                const Method* method = nullptr);
    void emitBranch(std::uint8_t opcode, Label target);
    Code& floatCompare(Cmp cmp, bool jumpIf, Label target);

    Method* mMethod;
    std::vector<Insn> mInsns;
    std::vector<LocalVar> mLocals;
    int mNextSlot = 0;
    std::vector<std::string> mStack;
    int mDepth = 0;    // in verifier slots, a float counting 2
    int mMaxDepth = 0;
    bool mReachable = true;
    bool mChecked = true;
    std::vector<std::optional<std::size_t>> mLabelPos; // bound position: index of the next insn
    std::map<int, std::vector<std::string>> mLabelStack;
    std::optional<Error> mError;
};

} // namespace srbasm
