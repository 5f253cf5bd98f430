#include "srbasm/Code.h"

#include "srbasm/Method.h"
#include "srbasm/RuleFile.h"

#include "Descriptor.h"

#include "rulefile/BuiltinSignatures.h"
#include "rulefile/SRLEnums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace srbasm {

namespace {

constexpr const char* kBuiltins = "com/velk/gc/Builtins";
constexpr const char* kNull = "null";

bool isReference(const std::string& t) { return !t.empty() && (t[0] == 'L' || t[0] == '[' || t == kNull); }
bool isIntLike(const std::string& t) { return t == "I" || t == "Z"; }
int slotsOf(const std::string& t) { return t == "D" || t == "J" ? 2 : 1; }

bool compatible(const std::string& have, const std::string& want) {
    if (have == want)
        return true;
    if (isIntLike(have) && isIntLike(want))
        return true;
    return have == kNull && isReference(want);
}

std::string describe(const std::vector<std::string>& stack) {
    std::string text = "[";
    for (std::size_t i = 0; i < stack.size(); ++i)
        text += (i ? " " : "") + stack[i];
    return text + "]";
}

std::uint8_t invert(std::uint8_t opcode) {
    // ifeq..ifle and if_icmpeq..if_icmple come in pairs of opposite conditions.
    if (opcode >= 153 && opcode <= 158)
        return static_cast<std::uint8_t>(153 + ((opcode - 153) ^ 1));
    return static_cast<std::uint8_t>(159 + ((opcode - 159) ^ 1));
}

} // namespace

std::string type::selector(const std::string& typeName) { return "Lcom/velk/gc/" + typeName + ";"; }
std::string type::vector(const std::string& element) { return "[" + element; }

AnnotationArg AnnotationArg::boolean(bool value, std::string key) {
    AnnotationArg arg;
    arg.kind = 'b';
    arg.b = value;
    arg.key = std::move(key);
    return arg;
}

AnnotationArg AnnotationArg::number(double value, std::string key) {
    AnnotationArg arg;
    arg.kind = 'f';
    arg.f = value;
    arg.key = std::move(key);
    return arg;
}

AnnotationArg AnnotationArg::text(std::string value, std::string key) {
    AnnotationArg arg;
    arg.kind = 's';
    arg.s = std::move(value);
    arg.key = std::move(key);
    return arg;
}

Code::Code(Method& method) : mMethod(&method) {
    for (const Param& param : method.params())
        addLocal(param.name, param.type);
}

void Code::fail(const std::string& message) {
    // Every operation emits its instruction before it checks the operands, so a mistake points
    // at the instruction just written.
    if (mChecked && !mError)
        mError = Error{mInsns.empty() ? 0 : mInsns.size() - 1, message};
}

void Code::failAtNext(const std::string& message) {
    if (mChecked && !mError)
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

void Code::push(const std::string& type) {
    mStack.push_back(type);
    mDepth += slotsOf(type);
    mMaxDepth = std::max(mMaxDepth, mDepth);
}

std::string Code::popAny(const std::string& what) {
    if (mStack.empty()) {
        fail(what + ": operand stack is empty");
        return {};
    }
    std::string top = mStack.back();
    mStack.pop_back();
    mDepth -= slotsOf(top);
    return top;
}

void Code::popExpect(const std::string& want, const std::string& what) {
    if (mStack.empty()) {
        fail(what + ": expected " + want + " on an empty operand stack");
        return;
    }
    const std::string have = popAny(what);
    if (!compatible(have, want))
        fail(what + ": expected " + want + ", found " + have);
}

void Code::applyDescriptor(const std::string& descriptor, const std::string& what) {
    std::vector<std::string> args;
    std::string result;
    if (!splitDescriptor(descriptor, args, result)) {
        fail(what + ": malformed descriptor " + descriptor);
        return;
    }
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        popExpect(*it, what);
    if (result != "V")
        push(result);
}

void Code::addLocal(const std::string& name, const std::string& type) {
    if (findLocal(name)) {
        failAtNext("local '" + name + "' declared twice");
        return;
    }
    mLocals.push_back(LocalVar{name, type, mNextSlot});
    mNextSlot += slotsOf(type);
    if (mNextSlot > 256)
        failAtNext("more than 256 local slots");
}

const Code::LocalVar* Code::findLocal(const std::string& name) {
    for (const LocalVar& local : mLocals)
        if (local.name == name)
            return &local;
    return nullptr;
}

Code& Code::local(const std::string& name, const std::string& type) {
    addLocal(name, type);
    return *this;
}

Code& Code::load(const std::string& name) {
    const LocalVar* local = findLocal(name);
    if (!local) {
        fail("load of unknown local '" + name + "'");
        return *this;
    }
    Insn insn;
    insn.op = Op::LocalOp;
    insn.opcode = isIntLike(local->type) ? 21 : local->type == "D" ? 24 : 25;
    insn.value = local->slot;
    emit(std::move(insn));
    push(local->type);
    return *this;
}

Code& Code::store(const std::string& name) {
    const LocalVar* local = findLocal(name);
    if (!local) {
        fail("store to unknown local '" + name + "'");
        return *this;
    }
    Insn insn;
    insn.op = Op::LocalOp;
    insn.opcode = isIntLike(local->type) ? 54 : local->type == "D" ? 57 : 58;
    insn.value = local->slot;
    const std::string type = local->type;
    emit(std::move(insn));
    popExpect(type, "store " + name);
    return *this;
}

Code& Code::pushInt(std::int32_t value) {
    Insn insn;
    insn.op = Op::Int;
    insn.value = value;
    emit(std::move(insn));
    push("I");
    return *this;
}

Code& Code::pushBool(bool value) {
    emitPlain(value ? 4 : 3);
    push("Z");
    return *this;
}

Code& Code::pushFloat(double value) {
    if (value == 0.0 && !std::signbit(value)) {
        emitPlain(14);
    } else if (value == 1.0) {
        emitPlain(15);
    } else {
        Insn insn;
        insn.op = Op::Ldc;
        insn.refKind = 'D';
        insn.descriptor = std::to_string(value);
        insn.bytes.resize(8);
        std::memcpy(insn.bytes.data(), &value, 8);
        emit(std::move(insn));
    }
    push("D");
    return *this;
}

Code& Code::pushString(const std::string& utf8) {
    Insn insn;
    insn.op = Op::Ldc;
    insn.refKind = 'S';
    insn.name = utf8;
    emit(std::move(insn));
    if (utf8.find('\0') != std::string::npos)
        fail("string constant contains U+0000");
    push(type::String);
    return *this;
}

Code& Code::pushNull(const std::string& referenceType) {
    emitPlain(1);
    if (!isReference(referenceType))
        fail("null of non-reference type " + referenceType);
    push(referenceType);
    return *this;
}

Code& Code::pushEntryIndex(const Method& method) {
    Insn insn;
    insn.op = Op::EntryIndex;
    insn.method = &method;
    emit(std::move(insn));
    if (method.mFile != mMethod->mFile)
        fail("entry index of a method of another file");
    push("I");
    return *this;
}

Code& Code::add() {
    emitPlain(99);
    popExpect("D", "dadd");
    popExpect("D", "dadd");
    push("D");
    return *this;
}

Code& Code::sub() {
    emitPlain(103);
    popExpect("D", "dsub");
    popExpect("D", "dsub");
    push("D");
    return *this;
}

Code& Code::mul() {
    emitPlain(107);
    popExpect("D", "dmul");
    popExpect("D", "dmul");
    push("D");
    return *this;
}

Code& Code::div() {
    emitPlain(111);
    popExpect("D", "ddiv");
    popExpect("D", "ddiv");
    push("D");
    return *this;
}

Code& Code::rem() {
    emitPlain(115);
    popExpect("D", "drem");
    popExpect("D", "drem");
    push("D");
    return *this;
}

Code& Code::neg() {
    emitPlain(119);
    popExpect("D", "dneg");
    push("D");
    return *this;
}

Code& Code::iand() {
    emitPlain(126);
    popExpect("I", "iand");
    popExpect("I", "iand");
    push("I");
    return *this;
}

Code& Code::ior() {
    emitPlain(128);
    popExpect("I", "ior");
    popExpect("I", "ior");
    push("I");
    return *this;
}

Code& Code::ixor() {
    emitPlain(130);
    popExpect("I", "ixor");
    popExpect("I", "ixor");
    push("I");
    return *this;
}

Code& Code::floatToInt() {
    emitPlain(142);
    popExpect("D", "d2i");
    push("I");
    return *this;
}

Code& Code::dup() {
    // The interpreter's dup copies an int or a reference, dup2 a float.
    const std::string top = mStack.empty() ? std::string() : mStack.back();
    emitPlain(top == "D" ? 92 : 89);
    if (top.empty())
        fail("dup: operand stack is empty");
    else
        push(top);
    return *this;
}

Code& Code::pop() {
    const std::string top = mStack.empty() ? std::string() : mStack.back();
    emitPlain(top == "D" ? 88 : 87);
    popAny("pop");
    return *this;
}

Label Code::newLabel() {
    mLabelPos.emplace_back();
    return Label(static_cast<int>(mLabelPos.size() - 1));
}

void Code::branchTo(int label) {
    if (label < 0 || label >= static_cast<int>(mLabelPos.size())) {
        fail("jump to a label of another method");
        return;
    }
    auto found = mLabelStack.find(label);
    if (found == mLabelStack.end())
        mLabelStack.emplace(label, mStack);
    else if (found->second != mStack && mChecked)
        fail("operand stack " + describe(mStack) + " differs from " + describe(found->second) + " at the jump target");
}

Code& Code::bind(Label label) {
    if (label.mId < 0 || label.mId >= static_cast<int>(mLabelPos.size())) {
        fail("bind of a label of another method");
        return *this;
    }
    if (mLabelPos[static_cast<std::size_t>(label.mId)]) {
        fail("label bound twice");
        return *this;
    }
    mLabelPos[static_cast<std::size_t>(label.mId)] = mInsns.size();
    auto found = mLabelStack.find(label.mId);
    if (mReachable) {
        branchTo(label.mId);
    } else {
        // After a jump or return the code continues with what the jumps here bring.
        mStack = found != mLabelStack.end() ? found->second : std::vector<std::string>{};
        mLabelStack[label.mId] = mStack;
        mDepth = 0;
        for (const std::string& t : mStack)
            mDepth += slotsOf(t);
        mReachable = true;
    }
    return *this;
}

Code& Code::jump(Label target) {
    Insn insn;
    insn.op = Op::Branch;
    insn.opcode = 167;
    insn.label = target.mId;
    emit(std::move(insn));
    branchTo(target.mId);
    markUnreachable();
    return *this;
}

void Code::emitBranch(std::uint8_t opcode, Label target) {
    Insn insn;
    insn.op = Op::Branch;
    insn.opcode = opcode;
    insn.label = target.mId;
    emit(std::move(insn));
}

Code& Code::floatCompare(Cmp cmp, bool jumpIf, Label target) {
    // dcmpg for < and <= so that NaN compares as "not less"; dcmpl otherwise ("not greater").
    const bool g = cmp == Cmp::Lt || cmp == Cmp::Le;
    emitPlain(g ? 152 : 151);
    popExpect("D", g ? "dcmpg" : "dcmpl");
    popExpect("D", g ? "dcmpg" : "dcmpl");
    push("I");
    std::uint8_t opcode = 0;
    switch (cmp) {
    case Cmp::Eq: opcode = 153; break; // ifeq
    case Cmp::Ne: opcode = 154; break; // ifne
    case Cmp::Lt: opcode = 155; break; // iflt
    case Cmp::Ge: opcode = 156; break; // ifge
    case Cmp::Gt: opcode = 157; break; // ifgt
    case Cmp::Le: opcode = 158; break; // ifle
    }
    emitBranch(jumpIf ? opcode : invert(opcode), target);
    popExpect("I", "conditional jump");
    branchTo(target.mId);
    return *this;
}

Code& Code::jumpIfFloat(Cmp cmp, Label target) { return floatCompare(cmp, true, target); }

Code& Code::jumpUnlessFloat(Cmp cmp, Label target) { return floatCompare(cmp, false, target); }

Code& Code::jumpIfInt(Cmp cmp, Label target) {
    std::uint8_t opcode = 0;
    switch (cmp) {
    case Cmp::Eq: opcode = 159; break;
    case Cmp::Ne: opcode = 160; break;
    case Cmp::Lt: opcode = 163; break; // if_icmpgt: top > below
    case Cmp::Ge: opcode = 164; break; // if_icmple
    case Cmp::Gt: opcode = 161; break; // if_icmplt
    case Cmp::Le: opcode = 162; break; // if_icmpge
    }
    emitBranch(opcode, target);
    popExpect("I", "if_icmp");
    popExpect("I", "if_icmp");
    branchTo(target.mId);
    return *this;
}

Code& Code::jumpIfTrue(Label target) {
    emitBranch(154, target);
    popExpect("I", "ifne");
    branchTo(target.mId);
    return *this;
}

Code& Code::jumpIfFalse(Label target) {
    emitBranch(153, target);
    popExpect("I", "ifeq");
    branchTo(target.mId);
    return *this;
}

Code& Code::jumpIfNonNull(Label target) {
    emitBranch(199, target);
    const std::string top = popAny("ifnonnull");
    if (!top.empty() && !isReference(top))
        fail("ifnonnull: expected a reference, found " + top);
    branchTo(target.mId);
    return *this;
}

Code& Code::tableSwitch(std::int32_t low, const std::vector<Label>& cases, Label otherwise) {
    Insn insn;
    insn.op = Op::Switch;
    insn.opcode = 170;
    insn.value = low;
    insn.label = otherwise.mId;
    for (const Label& label : cases)
        insn.labels.push_back(label.mId);
    emit(std::move(insn));
    popExpect("I", "tableswitch");
    branchTo(otherwise.mId);
    for (const Label& label : cases)
        branchTo(label.mId);
    markUnreachable();
    return *this;
}

Code& Code::ret() {
    const std::string& result = mMethod->returnType();
    std::uint8_t opcode = 177;
    if (result == "D")
        opcode = 175;
    else if (isIntLike(result))
        opcode = 172;
    else if (result != "V")
        opcode = 176;
    emitPlain(opcode);
    if (result != "V")
        popExpect(result, "return");
    if (!mStack.empty())
        fail("return leaves " + describe(mStack) + " on the operand stack");
    markUnreachable();
    return *this;
}

void Code::invoke(const std::string& owner, const std::string& name, const std::string& descriptor,
                  const Method* method) {
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = 184;
    insn.refKind = 'M';
    insn.owner = owner;
    insn.name = name;
    insn.descriptor = descriptor;
    insn.method = method;
    emit(std::move(insn));
    applyDescriptor(descriptor, "invokestatic " + name);
}

Code& Code::builtin(const std::string& name, const std::string& descriptor) {
    invoke(kBuiltins, name, descriptor);
    if (srb::BuiltinSignatures::instance().findId(name, descriptor) < 0)
        fail("unknown built-in signature " + name + descriptor);
    return *this;
}

Code& Code::builtinJvm(const std::string& name, const std::string& descriptor) {
    invoke(kBuiltins, name, descriptor);
    return *this;
}

Code& Code::call(const Method& method) {
    invoke(std::string(), method.name(), method.descriptor(), &method);
    if (method.mFile != mMethod->mFile)
        fail("call of a method of another file");
    return *this;
}

Code& Code::successor(const Method& rule, const std::function<void(Code&)>& arguments) {
    pushEntryIndex(rule);
    const std::size_t first = mInsns.size() - 1;
    if (rule.returnType() != "V")
        fail("successor of " + rule.name() + ", which is not a rule");
    const std::size_t mark = mStack.size();
    if (arguments)
        arguments(*this);
    std::string pieces;
    std::size_t count = 0;
    for (std::size_t i = std::min(mark, mStack.size()); i < mStack.size(); ++i, ++count)
        pieces += mStack[i] == kNull ? type::String : mStack[i];
    if (mChecked) {
        const std::vector<Param>& params = rule.params();
        bool match = params.size() == count;
        for (std::size_t i = 0; match && i < count; ++i)
            match = compatible(mStack[mark + i], params[i].type);
        if (!match && !mError)
            mError = Error{first, "successor arguments " + pieces + " do not match " + rule.name() + rule.descriptor()};
    }
    pushInt(static_cast<std::int32_t>(count + 2));
    invoke(kBuiltins, "_$createShape", "(I" + pieces + "I)V");
    return *this;
}

Code& Code::nil() { return builtin("NIL", "()V"); }

Code& Code::selector(const std::string& typeName, const std::string& value) {
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = 178;
    insn.refKind = 'F';
    insn.owner = "com/velk/gc/" + typeName;
    insn.name = value;
    insn.descriptor = type::selector(typeName);
    emit(std::move(insn));
    const srb::SRLEnums& enums = srb::SRLEnums::instance();
    if (!enums.values(typeName))
        fail("unknown selector type " + typeName);
    else if (enums.getValue(typeName, value) < 0)
        fail("unknown selector value " + typeName + "." + value);
    push(type::selector(typeName));
    return *this;
}

Code& Code::selectorFromString(const std::string& typeName) {
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = 184;
    insn.refKind = 'M';
    insn.owner = "com/velk/gc/" + typeName;
    insn.name = "valueOf";
    insn.descriptor = "(Ljava/lang/String;)" + type::selector(typeName);
    emit(std::move(insn));
    if (!srb::SRLEnums::instance().values(typeName))
        fail("unknown selector type " + typeName);
    applyDescriptor("(Ljava/lang/String;)" + type::selector(typeName), "valueOf");
    return *this;
}

Code& Code::getStatic(const std::string& field) {
    const RuleFile& file = *mMethod->mFile;
    auto found = std::find_if(file.mFields.begin(), file.mFields.end(),
                              [&](const Param& f) { return f.name == field; });
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = 178;
    insn.refKind = 'F';
    insn.name = field;
    insn.descriptor = found == file.mFields.end() ? type::String : found->type;
    const std::string fieldType = insn.descriptor;
    emit(std::move(insn));
    if (found == file.mFields.end())
        fail("getstatic of undeclared field " + field);
    if (!isReference(fieldType))
        fail("getstatic " + field + ": static fields hold references, not " + fieldType);
    push(fieldType);
    return *this;
}

Code& Code::putStatic(const std::string& field) {
    const RuleFile& file = *mMethod->mFile;
    auto found = std::find_if(file.mFields.begin(), file.mFields.end(),
                              [&](const Param& f) { return f.name == field; });
    Insn insn;
    insn.op = Op::PoolRef;
    insn.opcode = 179;
    insn.refKind = 'F';
    insn.name = field;
    insn.descriptor = found == file.mFields.end() ? type::String : found->type;
    const std::string fieldType = insn.descriptor;
    emit(std::move(insn));
    if (found == file.mFields.end())
        fail("putstatic of undeclared field " + field);
    const std::string top = mStack.empty() ? std::string() : mStack.back();
    if (!top.empty() && !isReference(top))
        fail("putstatic " + field + ": only references can be stored, found " + top);
    else
        popExpect(fieldType, "putstatic " + field);
    return *this;
}

Code& Code::newVector(const std::string& elementType) {
    if (elementType == "I" || elementType == "D" || elementType == "Z") {
        Insn insn;
        insn.op = Op::Byte;
        insn.opcode = 188;
        insn.value = elementType == "I" ? 10 : elementType == "D" ? 7 : 4;
        emit(std::move(insn));
    } else if (elementType.size() > 2 && elementType.front() == 'L' && elementType.back() == ';') {
        Insn insn;
        insn.op = Op::PoolRef;
        insn.opcode = 189;
        insn.refKind = 'C';
        insn.owner = elementType.substr(1, elementType.size() - 2);
        emit(std::move(insn));
    } else {
        emitPlain(0);
        fail("vector of unsupported element type " + elementType);
    }
    popExpect("I", "new vector");
    push(type::vector(elementType));
    return *this;
}

Code& Code::storeElement() {
    const std::string value = mStack.size() >= 3 ? mStack[mStack.size() - 1] : std::string();
    const std::string vector = mStack.size() >= 3 ? mStack[mStack.size() - 3] : std::string();
    const std::string element = vector.size() > 1 && vector[0] == '[' ? vector.substr(1) : std::string();
    std::uint8_t opcode = 83;
    if (element == "I")
        opcode = 79;
    else if (element == "D")
        opcode = 82;
    else if (element == "Z")
        opcode = 84;
    emitPlain(opcode);
    if (element.empty()) {
        fail("element store without a vector below index and value");
        popAny("store element");
        popAny("store element");
        popAny("store element");
        return *this;
    }
    popExpect(element, "store element");
    popExpect("I", "store element");
    popAny("store element");
    return *this;
}

Code& Code::floatArray(const std::vector<double>& values, std::int32_t rows) {
    pushInt(static_cast<std::int32_t>(values.size())).newVector("D");
    for (std::size_t i = 0; i < values.size(); ++i)
        dup().pushInt(static_cast<std::int32_t>(i)).pushFloat(values[i]).storeElement();
    return pushInt(rows).builtin("_$createArray", "([DI)" + type::FloatArray);
}

Code& Code::boolArray(const std::vector<bool>& values, std::int32_t rows) {
    pushInt(static_cast<std::int32_t>(values.size())).newVector("Z");
    for (std::size_t i = 0; i < values.size(); ++i)
        dup().pushInt(static_cast<std::int32_t>(i)).pushBool(values[i]).storeElement();
    return pushInt(rows).builtin("_$createArray", "([ZI)" + type::BoolArray);
}

Code& Code::stringArray(const std::vector<std::string>& values, std::int32_t rows) {
    pushInt(static_cast<std::int32_t>(values.size())).newVector(type::String);
    for (std::size_t i = 0; i < values.size(); ++i)
        dup().pushInt(static_cast<std::int32_t>(i)).pushString(values[i]).storeElement();
    return pushInt(rows).builtin("_$createArray", "([Ljava/lang/String;I)" + type::StringArray);
}

namespace {

std::string peekName(const std::string& valueType) {
    if (valueType == "Z")
        return "_$peekBool";
    if (valueType == "D")
        return "_$peekFloat";
    if (valueType == type::String)
        return "_$peekStr";
    if (valueType == type::BoolArray)
        return "_$peekBoolArray";
    if (valueType == type::FloatArray)
        return "_$peekFloatArray";
    if (valueType == type::StringArray)
        return "_$peekStrArray";
    return {};
}

} // namespace

Code& Code::readAttribute(const std::string& name, const std::string& valueType) {
    const std::string peek = peekName(valueType);
    if (peek.empty())
        fail("attribute of unsupported type " + valueType);
    pushString(name).builtin("_$getHandle", "(Ljava/lang/String;)D");
    return builtin(peek.empty() ? "_$peekFloat" : peek, "(D)" + (peek.empty() ? std::string("D") : valueType));
}

Code& Code::readKeyedAttribute(const std::string& name, const std::function<void(Code&)>& key,
                               const std::string& valueType) {
    const std::string peek = peekName(valueType);
    if (peek.empty())
        fail("attribute of unsupported type " + valueType);
    pushString(name).builtin("_$getHandle", "(Ljava/lang/String;)D");
    const std::size_t mark = mStack.size();
    if (key)
        key(*this);
    const std::string keyType = mStack.size() == mark + 1 ? mStack.back() : std::string();
    if (keyType.empty())
        fail("keyed attribute read needs exactly one key value");
    builtin("_$getHandle", "(D" + (keyType == "I" ? std::string("Z") : keyType) + ")D");
    return builtin(peek.empty() ? "_$peekFloat" : peek, "(D)" + (peek.empty() ? std::string("D") : valueType));
}

Code& Code::setAttribute(const std::string& name, const std::function<void(Code&)>& value) {
    pushString(name);
    const std::size_t mark = mStack.size();
    if (value)
        value(*this);
    std::string valueType = mStack.size() == mark + 1 ? mStack.back() : std::string();
    if (valueType.empty()) {
        fail("attribute set needs exactly one value");
        valueType = "D";
    }
    if (valueType == "I")
        valueType = "Z";
    return builtin("set", "(Ljava/lang/String;" + valueType + ")V");
}

Code& Code::splitRoot(std::int32_t kind) {
    return pushInt(kind).builtin("_$createSplitRoot", "(I)" + type::SplitNode);
}

Code& Code::splitNode(const std::string& typeName, const std::string& selectorValue, double value, bool repeat,
                      std::int32_t last) {
    selector(typeName, selectorValue).pushFloat(value).pushBool(repeat).pushInt(last);
    return builtin("_$createSplitNode", "(" + type::selector(typeName) + "DZI)" + type::SplitNode);
}

Code& Code::splitNode(const std::string& typeName, const std::string& selectorValue, const Method& valueSequence,
                      bool repeat, std::int32_t last) {
    selector(typeName, selectorValue).pushEntryIndex(valueSequence).pushBool(repeat).pushInt(last);
    return builtin("_$createSplitNode", "(" + type::selector(typeName) + "IZI)" + type::SplitNode);
}

Code& Code::beginChild() { return dup(); }

Code& Code::endChild(const Method& operations) {
    dup().pushEntryIndex(operations).builtin("_$addOpSeq", "(" + type::SplitNode + "I)V");
    return builtin("_$addSplitNode", "(" + type::SplitNode + type::SplitNode + ")V");
}

Code& Code::raw(const std::vector<std::uint8_t>& bytes) {
    Insn insn;
    insn.op = Op::Raw;
    insn.bytes = bytes;
    emit(std::move(insn));
    return *this;
}

Code& Code::unchecked() {
    mChecked = false;
    return *this;
}

} // namespace srbasm
