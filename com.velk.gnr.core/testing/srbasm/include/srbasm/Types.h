#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace srbasm {

// Value types of compiled rules: the rule language's values, class-file vectors (used to build
// array literals) and the type of aconst_null.
enum class VT {
    Void,
    Bool,
    Float,
    Int,
    Str,
    FloatArr,
    BoolArr,
    StrArr,
    SplitNode,
    Selector,
    IntVec,
    FloatVec,
    BoolVec,
    StrVec,
    FloatArrVec,
    BoolArrVec,
    StrArrVec,
    Null
};

struct Type {
    Type(VT v = VT::Void, std::string selector = {}) : vt(v), selectorType(std::move(selector)) {}
    VT vt;
    std::string selectorType; // only for VT::Selector
    bool operator==(const Type&) const = default;
};

struct Signature {
    std::vector<Type> args;
    Type ret;
};

// A mistake of the test writer, found when a rule file is built. The text names the method and,
// for code, the byte offset.
struct AsmError : std::runtime_error {
    using runtime_error::runtime_error;
};

// Parses the built-in table's short notation: "(UpAxisSelector,D,D)V", "([S,I)SA". Pieces are
// D Z I V S FA BA SA SN, a selector type name, or "[" followed by D Z I S FA BA SA. Throws
// AsmError when the text is malformed.
Signature parseShort(std::string_view text);
// The class-file descriptor: "(Lcom/velk/gc/UpAxisSelector;DD)V".
std::string jvmDescriptor(const Signature& signature);
// The descriptor piece of one type ("D", "Lcom/velk/gc/FloatArray;", "[Ljava/lang/String;").
std::string descriptorPiece(const Type& type);
// The short notation of one type ("D", "FA", "CompSelector", "[S", "null").
std::string shortName(const Type& type);

struct Param {
    std::string name;
    Type type;
};

// One argument of a rule-language annotation: type 'b', 'f' or 's', an optional key, the value.
struct AnnArg {
    char type = 's';
    std::string key;
    bool b = false;
    double f = 0;
    std::string s;
};

struct SrlAnnotation {
    std::string name;
    std::vector<AnnArg> args;
};

// Comparisons of the conditional jumps; the left operand is pushed first.
enum class Cmp { Eq, Ne, Lt, Le, Gt, Ge };

} // namespace srbasm
