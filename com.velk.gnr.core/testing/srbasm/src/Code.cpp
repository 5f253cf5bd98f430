#include "srbasm/Code.h"

#include "srbasm/Method.h"
#include "srbasm/RuleFile.h"

#include "Descriptor.h"

#include "constants/Opcodes.h"
#include "rulefile/BuiltinSignatureIndex.h"
#include "rulefile/SRLEnums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace srbasm {

namespace {

using constants::byteOf;
using Opcode = constants::Op;

constexpr const char* kBuiltins = "com/velk/gc/Builtins";

bool isIntLike(const Type& t) {
    return t.vt == VT::Int || t.vt == VT::Bool;
}

bool compatible(const Type& have, const Type& want) {
    if (have == want)
        return true;
    if (isIntLike(have) && isIntLike(want))
        return true;
    return have.vt == VT::Null && isReference(want);
}

std::string describe(const std::vector<Type>& stack) {
    std::string text = "[";
    for (std::size_t i = 0; i < stack.size(); ++i)
        text += (i ? " " : "") + shortName(stack[i]);
    return text + "]";
}

std::uint8_t invert(std::uint8_t opcode) {
    // ifeq..ifle and if_icmpeq..if_icmple come in pairs of opposite conditions.
    const std::uint8_t first = opcode <= byteOf(Opcode::ifle) ? byteOf(Opcode::ifeq) : byteOf(Opcode::if_icmpeq);
    return static_cast<std::uint8_t>(first + ((opcode - first) ^ 1));
}

// Class files hold strings as modified UTF-8 of their UTF-16 units.
std::string modifiedUtf8(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x01 && unit <= 0x7F) {
            out += static_cast<char>(unit);
        } else if (unit <= 0x7FF) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

const char* peekName(VT vt) {
    switch (vt) {
    case VT::Bool:
        return "_$peekBool";
    case VT::Float:
        return "_$peekFloat";
    case VT::Str:
        return "_$peekStr";
    case VT::BoolArr:
        return "_$peekBoolArray";
    case VT::FloatArr:
        return "_$peekFloatArray";
    case VT::StrArr:
        return "_$peekStrArray";
    default:
        return nullptr;
    }
}

Type elementOf(VT vector) {
    switch (vector) {
    case VT::IntVec:
        return {VT::Int, {}};
    case VT::FloatVec:
        return {VT::Float, {}};
    case VT::BoolVec:
        return {VT::Bool, {}};
    case VT::StrVec:
        return {VT::Str, {}};
    case VT::FloatArrVec:
        return {VT::FloatArr, {}};
    case VT::BoolArrVec:
        return {VT::BoolArr, {}};
    case VT::StrArrVec:
        return {VT::StrArr, {}};
    default:
        return {VT::Void, {}};
    }
}

} // namespace

Code::Code(Method& method) : mMethod(&method) {
    if (method.kind() == Method::Kind::Raw) {
        // Locals as the descriptor says, also of kinds rule files cannot hold.
        std::vector<std::string> pieces;
        std::string result;
        if (splitDescriptor(method.descriptor(), pieces, result))
            for (std::size_t i = 0; i < pieces.size(); ++i)
                addLocal("p" + std::to_string(i), typeOfPiece(pieces[i]).value_or(Type{VT::Void, {}}), pieces[i]);
        return;
    }
    for (const Param& param : method.params())
        addLocal(param.name, param.type, descriptorPiece(param.type));
}

void Code::fail(const std::string& message) {
    // Every operation emits its instruction before it checks the operands, so a mistake points
    // at the instruction just written.
    if (checking() && !mError)
        mError = Error{mInsns.empty() ? 0 : mInsns.size() - 1, message};
}

void Code::failAtNext(const std::string& message) {
    if (checking() && !mError)
        mError = Error{mInsns.size(), message};
}

Code::Insn& Code::emit(Insn insn) {
    mInsns.push_back(std::move(insn));
    return mInsns.back();
}

Code::Insn& Code::emitPlain(std::uint8_t opcode) {
    Insn insn;
    insn.opcode = opcode;
    return emit(std::move(insn));
}

void Code::push(const Type& type) {
    mStack.push_back(type);
    mDepth += slotsOf(type);
    mMaxDepth = std::max(mMaxDepth, mDepth);
}

Type Code::popAny(const std::string& what) {
    if (mStack.empty()) {
        fail(what + ": operand stack is empty");
        return {};
    }
    Type top = mStack.back();
    mStack.pop_back();
    mDepth -= slotsOf(top);
    return top;
}

void Code::popExpect(const Type& want, const std::string& what) {
    if (mStack.empty()) {
        fail(what + ": expected " + shortName(want) + " on an empty operand stack");
        return;
    }
    const Type have = popAny(what);
    if (!compatible(have, want))
        fail(what + ": expected " + shortName(want) + ", found " + shortName(have));
}

void Code::applySignature(const Signature& sig, const std::string& what, bool checkTypes) {
    for (auto it = sig.args.rbegin(); it != sig.args.rend(); ++it) {
        if (checkTypes)
            popExpect(*it, what);
        else if (!mStack.empty())
            popAny(what);
    }
    if (sig.ret.vt != VT::Void)
        push(sig.ret);
}

void Code::addLocal(std::string name, Type type, std::string descriptor) {
    for (const LocalVar& local : mLocals)
        if (local.name == name) {
            failAtNext("local '" + name + "' declared twice");
            return;
        }
    const int size = descriptor == "D" || descriptor == "J" ? 2 : 1;
    mLocals.push_back(LocalVar{std::move(name), std::move(type), std::move(descriptor), mNextSlot});
    mNextSlot += size;
    if (mNextSlot > 256)
        failAtNext("more than 256 local slots (" + std::to_string(mNextSlot) + ")");
}

Local Code::localAt(std::size_t index) const {
    Local local;
    if (index < mLocals.size()) {
        local.mCode = this;
        local.mName = mLocals[index].name;
        local.mType = mLocals[index].type;
        local.mSlot = mLocals[index].slot;
    }
    return local;
}

bool Code::ownLocal(const Local& local, const std::string& what) {
    if (local.mCode != this) {
        fail(what + ": local '" + local.mName + "' belongs to another method");
        return false;
    }
    if (local.mType.vt == VT::Void) {
        fail(what + ": local '" + local.mName + "' has a type rule files cannot hold");
        return false;
    }
    return true;
}

Local Code::local(std::string name, Type type) {
    if (type.vt == VT::Void || type.vt == VT::Null) {
        failAtNext("local '" + name + "' of type " + shortName(type));
        type = {VT::Int, {}};
    }
    const std::string piece = descriptorPiece(type);
    addLocal(std::move(name), std::move(type), piece);
    return localAt(mLocals.size() - 1);
}

Code& Code::load(const Local& local) {
    Insn insn;
    insn.op = Op::LocalOp;
    insn.opcode = isIntLike(local.mType)        ? byteOf(Opcode::iload)
                  : local.mType.vt == VT::Float ? byteOf(Opcode::dload)
                                                : byteOf(Opcode::aload);
    insn.value = local.mSlot;
    emit(std::move(insn));
    if (ownLocal(local, "load"))
        push(local.mType);
    return *this;
}

Code& Code::store(const Local& local) {
    Insn insn;
    insn.op = Op::LocalOp;
    insn.opcode = isIntLike(local.mType)        ? byteOf(Opcode::istore)
                  : local.mType.vt == VT::Float ? byteOf(Opcode::dstore)
                                                : byteOf(Opcode::astore);
    insn.value = local.mSlot;
    emit(std::move(insn));
    if (ownLocal(local, "store"))
        popExpect(local.mType, "store " + local.mName);
    return *this;
}

Code& Code::pushInt(std::int32_t value) {
    Insn insn;
    insn.op = Op::Int;
    insn.value = value;
    emit(std::move(insn));
    push({VT::Int, {}});
    return *this;
}

Code& Code::pushBool(bool value) {
    emitPlain(value ? byteOf(Opcode::iconst_1) : byteOf(Opcode::iconst_0));
    push({VT::Bool, {}});
    return *this;
}

Code& Code::pushFloat(double value) {
    if (value == 0.0 && !std::signbit(value)) {
        emitPlain(byteOf(Opcode::dconst_0));
    } else if (value == 1.0) {
        emitPlain(byteOf(Opcode::dconst_1));
    } else {
        Insn insn;
        insn.op = Op::Ldc;
        insn.refKind = 'D';
        insn.bytes.resize(8);
        std::memcpy(insn.bytes.data(), &value, 8);
        emit(std::move(insn));
    }
    push({VT::Float, {}});
    return *this;
}

Code& Code::pushStringBytes(const std::string& bytes, bool hasNul) {
    Insn insn;
    insn.op = Op::Ldc;
    insn.refKind = 'S';
    insn.name = bytes;
    emit(std::move(insn));
    if (hasNul)
        fail("string constant contains U+0000");
    push({VT::Str, {}});
    return *this;
}

Code& Code::pushString(std::u16string_view text) {
    return pushStringBytes(modifiedUtf8(text), text.find(u'\0') != std::u16string_view::npos);
}

Code& Code::pushNull() {
    emitPlain(byteOf(Opcode::aconst_null));
    push({VT::Null, {}});
    return *this;
}

Code& Code::pushEntryIndex(const Method& method) {
    Insn insn;
    insn.op = Op::EntryIndex;
    insn.method = &method;
    emit(std::move(insn));
    if (method.mFile != mMethod->mFile)
        fail("entry index of a method of another file");
    push({VT::Int, {}});
    return *this;
}

namespace {
const Type kFloat{VT::Float, {}};
const Type kInt{VT::Int, {}};
const Type kStr{VT::Str, {}};
} // namespace

#define SRBASM_BINARY(fn, opcode, type)                                                                                \
    Code& Code::fn() {                                                                                                 \
        emitPlain(byteOf(Opcode::opcode));                                                                             \
        popExpect(type, #opcode);                                                                                      \
        popExpect(type, #opcode);                                                                                      \
        push(type);                                                                                                    \
        return *this;                                                                                                  \
    }
SRBASM_BINARY(add, dadd, kFloat)
SRBASM_BINARY(sub, dsub, kFloat)
SRBASM_BINARY(mul, dmul, kFloat)
SRBASM_BINARY(div, ddiv, kFloat)
SRBASM_BINARY(rem, drem, kFloat)
SRBASM_BINARY(bitAnd, iand, kInt)
SRBASM_BINARY(bitOr, ior, kInt)
SRBASM_BINARY(bitXor, ixor, kInt)
#undef SRBASM_BINARY

Code& Code::neg() {
    emitPlain(byteOf(Opcode::dneg));
    popExpect(kFloat, "dneg");
    push(kFloat);
    return *this;
}

Code& Code::toInt() {
    emitPlain(byteOf(Opcode::d2i));
    popExpect(kFloat, "d2i");
    push(kInt);
    return *this;
}

Code& Code::dup() {
    // The interpreter's dup copies an int or a reference, dup2 a float.
    const bool wide = !mStack.empty() && mStack.back().vt == VT::Float;
    emitPlain(wide ? byteOf(Opcode::dup2) : byteOf(Opcode::dup));
    if (mStack.empty())
        fail("dup: operand stack is empty");
    else
        push(Type(mStack.back()));
    return *this;
}

Code& Code::pop() {
    const bool wide = !mStack.empty() && mStack.back().vt == VT::Float;
    emitPlain(wide ? byteOf(Opcode::pop2) : byteOf(Opcode::pop));
    popAny("pop");
    return *this;
}

Label Code::label() {
    mLabelPos.emplace_back();
    return Label(this, static_cast<int>(mLabelPos.size() - 1));
}

void Code::branchTo(const Label& label) {
    if (label.mCode != this || label.mId < 0) {
        fail("jump to a label of another method");
        return;
    }
    if (!mTracking)
        return;
    auto found = mLabelStack.find(label.mId);
    if (found == mLabelStack.end())
        mLabelStack.emplace(label.mId, mStack);
    else if (found->second != mStack)
        fail("operand stack " + describe(mStack) + " differs from " + describe(found->second) + " at the jump target");
}

Code& Code::bind(Label label) {
    if (label.mCode != this || label.mId < 0) {
        fail("bind of a label of another method");
        return *this;
    }
    auto& pos = mLabelPos[static_cast<std::size_t>(label.mId)];
    if (pos) {
        failAtNext("label bound twice");
        return *this;
    }
    pos = mInsns.size();
    auto found = mLabelStack.find(label.mId);
    if (mReachable && mTracking) {
        branchTo(label);
    } else {
        // After a jump, a return or raw bytes the code continues with what the jumps here bring.
        mStack = found != mLabelStack.end() ? found->second : std::vector<Type>{};
        mLabelStack[label.mId] = mStack;
        mDepth = 0;
        for (const Type& t : mStack)
            mDepth += slotsOf(t);
        mReachable = true;
        mTracking = true;
    }
    return *this;
}

void Code::emitBranch(std::uint8_t opcode, const Label& target) {
    Insn insn;
    insn.op = Op::Branch;
    insn.opcode = opcode;
    insn.label = target.mCode == this ? target.mId : -1;
    emit(std::move(insn));
}

Code& Code::jump(Label target) {
    emitBranch(byteOf(Opcode::goto_), target);
    branchTo(target);
    mReachable = false;
    return *this;
}

Code& Code::jumpIf(Label target) {
    emitBranch(byteOf(Opcode::ifne), target);
    popExpect(kInt, "ifne");
    branchTo(target);
    return *this;
}

Code& Code::jumpIfNot(Label target) {
    emitBranch(byteOf(Opcode::ifeq), target);
    popExpect(kInt, "ifeq");
    branchTo(target);
    return *this;
}

Code& Code::floatCompare(Cmp cmp, bool jumpIf, Label target) {
    // dcmpg for < and <= so that NaN compares as "not less"; dcmpl otherwise ("not greater").
    const bool g = cmp == Cmp::Lt || cmp == Cmp::Le;
    emitPlain(g ? byteOf(Opcode::dcmpg) : byteOf(Opcode::dcmpl));
    popExpect(kFloat, g ? "dcmpg" : "dcmpl");
    popExpect(kFloat, g ? "dcmpg" : "dcmpl");
    std::uint8_t opcode = 0;
    switch (cmp) {
    case Cmp::Eq:
        opcode = byteOf(Opcode::ifeq);
        break;
    case Cmp::Ne:
        opcode = byteOf(Opcode::ifne);
        break;
    case Cmp::Lt:
        opcode = byteOf(Opcode::iflt);
        break;
    case Cmp::Ge:
        opcode = byteOf(Opcode::ifge);
        break;
    case Cmp::Gt:
        opcode = byteOf(Opcode::ifgt);
        break;
    case Cmp::Le:
        opcode = byteOf(Opcode::ifle);
        break;
    }
    emitBranch(jumpIf ? opcode : invert(opcode), target);
    branchTo(target);
    return *this;
}

Code& Code::jumpIfFloat(Cmp cmp, Label target) {
    return floatCompare(cmp, true, target);
}

Code& Code::jumpUnlessFloat(Cmp cmp, Label target) {
    return floatCompare(cmp, false, target);
}

Code& Code::jumpIfInt(Cmp cmp, Label target) {
    std::uint8_t opcode = 0;
    switch (cmp) {
    case Cmp::Eq:
        opcode = byteOf(Opcode::if_icmpeq);
        break;
    case Cmp::Ne:
        opcode = byteOf(Opcode::if_icmpne);
        break;
    case Cmp::Lt:
        opcode = byteOf(Opcode::if_icmpgt);
        break; // top > below
    case Cmp::Ge:
        opcode = byteOf(Opcode::if_icmple);
        break;
    case Cmp::Gt:
        opcode = byteOf(Opcode::if_icmplt);
        break;
    case Cmp::Le:
        opcode = byteOf(Opcode::if_icmpge);
        break;
    }
    emitBranch(opcode, target);
    popExpect(kInt, "if_icmp");
    popExpect(kInt, "if_icmp");
    branchTo(target);
    return *this;
}

Code& Code::jumpIfNonNull(Label target) {
    emitBranch(byteOf(Opcode::ifnonnull), target);
    const bool empty = mStack.empty();
    const Type top = popAny("ifnonnull");
    if (!empty && !isReference(top))
        fail("ifnonnull: expected a reference, found " + shortName(top));
    branchTo(target);
    return *this;
}

Code& Code::tableSwitch(std::int32_t low, std::vector<Label> cases, Label dflt) {
    Insn insn;
    insn.op = Op::Switch;
    insn.opcode = byteOf(Opcode::tableswitch);
    insn.value = low;
    insn.label = dflt.mCode == this ? dflt.mId : -1;
    for (const Label& label : cases)
        insn.labels.push_back(label.mCode == this ? label.mId : -1);
    emit(std::move(insn));
    if (cases.empty())
        fail("tableswitch without cases");
    popExpect(kInt, "tableswitch");
    branchTo(dflt);
    for (const Label& label : cases)
        branchTo(label);
    mReachable = false;
    return *this;
}

Code& Code::ret() {
    const Type& result = mMethod->returnType();
    std::uint8_t opcode = byteOf(Opcode::areturn);
    if (result.vt == VT::Void)
        opcode = byteOf(Opcode::return_);
    else if (result.vt == VT::Float)
        opcode = byteOf(Opcode::dreturn);
    else if (isIntLike(result))
        opcode = byteOf(Opcode::ireturn);
    emitPlain(opcode);
    if (result.vt != VT::Void)
        popExpect(result, "return");
    if (!mStack.empty())
        fail("return leaves " + describe(mStack) + " on the operand stack");
    if (mOpenGroups > 0)
        fail("return inside an open split group");
    mReachable = false;
    return *this;
}

void Code::invoke(const std::string& owner, const std::string& name, const std::string& descriptor,
                  const Method* method) {
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = byteOf(Opcode::invokestatic);
    insn.refKind = 'M';
    insn.owner = owner;
    insn.name = name;
    insn.descriptor = descriptor;
    insn.method = method;
    emit(std::move(insn));
}

Code& Code::builtin(std::string_view name, std::string_view shortSig) {
    Signature sig;
    std::string descriptor;
    std::string error;
    try {
        sig = parseShort(shortSig);
        descriptor = jvmDescriptor(sig);
    } catch (const AsmError& e) {
        error = e.what();
        descriptor = "()V";
    }
    invoke(kBuiltins, std::string(name), descriptor);
    if (!error.empty()) {
        fail(error);
        return *this;
    }
    applySignature(sig, std::string(name), true);
    if (srb::BuiltinSignatures::instance().findId(name, descriptor) < 0)
        fail("no built-in " + std::string(name) + descriptor);
    return *this;
}

Code& Code::builtinJvm(std::string_view name, std::string_view jvmDesc) {
    invoke(kBuiltins, std::string(name), std::string(jvmDesc));
    // Operand types are not checked; the stack still follows the descriptor where it can.
    std::vector<std::string> args;
    std::string result;
    if (splitDescriptor(std::string(jvmDesc), args, result)) {
        Signature sig;
        sig.args.resize(args.size());
        sig.ret = typeOfPiece(result).value_or(Type{VT::Null, {}});
        applySignature(sig, std::string(name), false);
    }
    return *this;
}

Code& Code::call(const Method& method) {
    invoke(std::string(), method.name(), method.descriptor(), &method);
    if (method.mFile != mMethod->mFile) {
        fail("call of a method of another file");
        return *this;
    }
    Signature sig;
    for (const Param& p : method.params())
        sig.args.push_back(p.type);
    sig.ret = method.returnType();
    applySignature(sig, "invokestatic " + method.name(), true);
    return *this;
}

Code& Code::successor(const Method& rule, std::function<void(Code&)> pushArgs) {
    pushEntryIndex(rule);
    const std::size_t first = mInsns.size() - 1;
    if (rule.returnType().vt != VT::Void || rule.kind() == Method::Kind::Function ||
        rule.kind() == Method::Kind::OpSequence || rule.kind() == Method::Kind::Init)
        fail("successor of " + rule.name() + ", which is not a rule");
    const std::size_t mark = mStack.size();
    if (pushArgs)
        pushArgs(*this);
    const std::size_t count = mStack.size() > mark ? mStack.size() - mark : 0;
    const std::vector<Param>& params = rule.params();
    bool match = params.size() == count;
    for (std::size_t i = 0; match && i < count; ++i)
        match = compatible(mStack[mark + i], params[i].type);
    std::string pieces;
    for (std::size_t i = 0; i < count; ++i)
        pieces += descriptorPiece(match ? params[i].type : mStack[mark + i]);
    if (!match && checking() && !mError)
        mError =
            Error{first, "successor arguments " + describe({mStack.begin() + static_cast<long>(mark), mStack.end()}) +
                             " do not match " + rule.name() + rule.descriptor()};
    pushInt(static_cast<std::int32_t>(count + 2));
    invoke(kBuiltins, "_$createShape", "(I" + pieces + "I)V");
    for (std::size_t i = 0; i < count + 2; ++i)
        popAny("_$createShape");
    return *this;
}

Code& Code::nil() {
    return builtin("NIL", "()V");
}

Code& Code::selector(std::string_view type, std::string_view value) {
    const Type t{VT::Selector, std::string(type)};
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = byteOf(Opcode::getstatic);
    insn.refKind = 'F';
    insn.owner = "com/velk/gc/" + std::string(type);
    insn.name = std::string(value);
    insn.descriptor = descriptorPiece(t);
    emit(std::move(insn));
    const srb::SRLEnums& enums = srb::SRLEnums::instance();
    if (!enums.values(type))
        fail("unknown selector type " + std::string(type));
    else if (enums.getValue(type, value) < 0)
        fail("unknown selector value " + std::string(type) + "." + std::string(value));
    push(t);
    return *this;
}

Code& Code::selectorFromString(std::string_view type) {
    const Type t{VT::Selector, std::string(type)};
    invoke("com/velk/gc/" + std::string(type), "valueOf", "(Ljava/lang/String;)" + descriptorPiece(t));
    if (!srb::SRLEnums::instance().values(type))
        fail("unknown selector type " + std::string(type));
    applySignature(Signature{{kStr}, t}, "valueOf", true);
    return *this;
}

Code& Code::getStatic(const StaticField& field) {
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = byteOf(Opcode::getstatic);
    insn.refKind = 'F';
    insn.name = field.name();
    insn.descriptor = descriptorPiece(field.type());
    insn.field = &field;
    emit(std::move(insn));
    if (field.mFile != mMethod->mFile)
        fail("getstatic of a field of another file");
    if (!isReference(field.type()) || field.type().vt == VT::Null)
        fail("getstatic " + field.name() + ": static fields hold references, not " + shortName(field.type()));
    push(field.type());
    return *this;
}

Code& Code::putStatic(const StaticField& field) {
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = byteOf(Opcode::putstatic);
    insn.refKind = 'F';
    insn.name = field.name();
    insn.descriptor = descriptorPiece(field.type());
    insn.field = &field;
    emit(std::move(insn));
    if (field.mFile != mMethod->mFile)
        fail("putstatic of a field of another file");
    if (!mStack.empty() && !isReference(mStack.back())) {
        fail("putstatic " + field.name() + ": only references can be stored, found " + shortName(mStack.back()));
        popAny("putstatic");
    } else {
        popExpect(field.type(), "putstatic " + field.name());
    }
    return *this;
}

Code& Code::newVector(VT vectorType, std::int32_t n) {
    pushInt(n);
    const Type element = elementOf(vectorType);
    if (vectorType == VT::IntVec || vectorType == VT::FloatVec || vectorType == VT::BoolVec) {
        Insn insn;
        insn.op = Op::Byte;
        insn.opcode = byteOf(Opcode::newarray);
        insn.value = vectorType == VT::IntVec ? 10 : vectorType == VT::FloatVec ? 7 : 4;
        emit(std::move(insn));
    } else if (element.vt != VT::Void) {
        const std::string piece = descriptorPiece(element);
        Insn insn;
        insn.op = Op::PoolRef;
        insn.opcode = byteOf(Opcode::anewarray);
        insn.refKind = 'C';
        insn.owner = piece.substr(1, piece.size() - 2);
        emit(std::move(insn));
    } else {
        emitPlain(byteOf(Opcode::nop));
        fail("newVector of " + shortName({vectorType, {}}) + ", which is not a vector type");
    }
    popExpect(kInt, "new vector");
    push({element.vt == VT::Void ? VT::FloatVec : vectorType, {}});
    return *this;
}

Code& Code::storeElement() {
    const std::size_t n = mStack.size();
    const Type element = n >= 3 ? elementOf(mStack[n - 3].vt) : Type{};
    std::uint8_t opcode = byteOf(Opcode::aastore);
    if (element.vt == VT::Int)
        opcode = byteOf(Opcode::iastore);
    else if (element.vt == VT::Float)
        opcode = byteOf(Opcode::dastore);
    else if (element.vt == VT::Bool)
        opcode = byteOf(Opcode::bastore);
    emitPlain(opcode);
    if (element.vt == VT::Void) {
        fail("storeElement without a vector below index and value: " + describe(mStack));
        for (int i = 0; i < 3; ++i)
            popAny("store element");
        return *this;
    }
    popExpect(element, "store element");
    popExpect(kInt, "store element");
    popAny("store element");
    return *this;
}

Code& Code::floatArray(std::vector<double> values, int rows) {
    newVector(VT::FloatVec, static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        dup().pushInt(static_cast<std::int32_t>(i)).pushFloat(values[i]).storeElement();
    return pushInt(rows).builtin("_$createArray", "([D,I)FA");
}

Code& Code::boolArray(std::vector<bool> values, int rows) {
    newVector(VT::BoolVec, static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        dup().pushInt(static_cast<std::int32_t>(i)).pushBool(values[i]).storeElement();
    return pushInt(rows).builtin("_$createArray", "([Z,I)BA");
}

Code& Code::stringArray(std::vector<std::u16string> values, int rows) {
    newVector(VT::StrVec, static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        dup().pushInt(static_cast<std::int32_t>(i)).pushString(values[i]).storeElement();
    return pushInt(rows).builtin("_$createArray", "([S,I)SA");
}

std::string Code::styled(std::string_view name) const {
    return mMethod->mFile->style() + "$" + std::string(name);
}

Code& Code::readAttr(std::string_view name, Type type) {
    const std::string full = styled(name);
    pushStringBytes(full, full.find('\0') != std::string::npos).builtin("_$getHandle", "(S)D");
    const char* peek = peekName(type.vt);
    if (!peek) {
        emitPlain(byteOf(Opcode::nop));
        fail("attribute " + full + " of type " + shortName(type));
        return *this;
    }
    return builtin(peek, "(D)" + shortName(type));
}

Code& Code::readKeyedAttr(std::string_view name, Type type, const Local& key) {
    const std::string full = styled(name);
    // The runtime recognises the keyed form by the local load right after the first lookup.
    pushStringBytes(full, full.find('\0') != std::string::npos).builtin("_$getHandle", "(S)D");
    load(key).builtin("_$getHandle", "(D," + shortName(key.type()) + ")D");
    const char* peek = peekName(type.vt);
    if (!peek) {
        emitPlain(byteOf(Opcode::nop));
        fail("attribute " + full + " of type " + shortName(type));
        return *this;
    }
    return builtin(peek, "(D)" + shortName(type));
}

Code& Code::setAttr(std::string_view name, Type type, std::function<void(Code&)> pushValue) {
    const std::string full = styled(name);
    pushStringBytes(full, full.find('\0') != std::string::npos);
    if (pushValue)
        pushValue(*this);
    return builtin("set", "(S," + shortName(type) + ")V");
}

Code& Code::splitRoot() {
    return pushInt(0).builtin("_$createSplitRoot", "(I)SN");
}

Code& Code::splitNode(std::string_view selType, std::string_view sel, double value, bool repeat, int last) {
    // The parent stays below for the nodes that follow.
    dup();
    if (!mStack.empty() && mStack.back().vt != VT::SplitNode)
        fail("split node added to " + shortName(mStack.back()) + ", not to a split node");
    selector(selType, sel).pushFloat(value).pushBool(repeat).pushInt(last);
    return builtin("_$createSplitNode", "(" + std::string(selType) + ",D,Z,I)SN");
}

Code& Code::attachOpSeq(const Method* seq) {
    if (seq) {
        if (seq->kind() != Method::Kind::OpSequence && seq->kind() != Method::Kind::Raw)
            failAtNext(seq->name() + " is not an operation sequence");
        dup().pushEntryIndex(*seq).builtin("_$addOpSeq", "(SN,I)V");
    }
    return builtin("_$addSplitNode", "(SN,SN)V");
}

Code& Code::splitCase(std::string_view selType, std::string_view sel, double value, bool repeat, const Method& seq) {
    return splitNode(selType, sel, value, repeat, 0).attachOpSeq(&seq);
}

Code& Code::splitPart(std::string_view scale, double size, bool repeat, const Method* seq) {
    return splitNode("Scale", scale, size, repeat, 0).attachOpSeq(seq);
}

Code& Code::splitPart(std::string_view scale, const std::function<void(Code&)>& pushSize, bool repeat,
                      const Method* seq) {
    dup();
    if (!mStack.empty() && mStack.back().vt != VT::SplitNode)
        fail("split node added to " + shortName(mStack.back()) + ", not to a split node");
    selector("Scale", scale);
    pushSize(*this);
    pushBool(repeat).pushInt(0).builtin("_$createSplitNode", "(Scale,D,Z,I)SN");
    return attachOpSeq(seq);
}

Code& Code::beginSplitGroup(std::string_view scale, double size, bool repeat) {
    ++mOpenGroups;
    return splitNode("Scale", scale, size, repeat, 1);
}

Code& Code::endSplitGroup() {
    if (mOpenGroups == 0) {
        emitPlain(byteOf(Opcode::nop));
        fail("endSplitGroup without beginSplitGroup");
        return *this;
    }
    --mOpenGroups;
    return builtin("_$addSplitNode", "(SN,SN)V");
}

Code& Code::raw(std::initializer_list<std::uint8_t> bytes) {
    return raw(std::vector<std::uint8_t>(bytes));
}

Code& Code::raw(const std::vector<std::uint8_t>& bytes) {
    Insn insn;
    insn.op = Op::Raw;
    insn.bytes = bytes;
    emit(std::move(insn));
    mTracking = false;
    return *this;
}

Code& Code::unchecked() {
    mChecked = false;
    return *this;
}

} // namespace srbasm
