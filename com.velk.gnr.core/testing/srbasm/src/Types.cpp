#include "srbasm/Types.h"

#include <array>
#include <utility>

namespace srbasm {

namespace {

struct Named {
    const char* shortName;
    VT vt;
    const char* piece;
};

// D Z I V S FA BA SA SN and their class-file vectors.
constexpr std::array<Named, 16> kNamed = {{
    {"D", VT::Float, "D"},
    {"Z", VT::Bool, "Z"},
    {"I", VT::Int, "I"},
    {"V", VT::Void, "V"},
    {"S", VT::Str, "Ljava/lang/String;"},
    {"FA", VT::FloatArr, "Lcom/velk/gc/FloatArray;"},
    {"BA", VT::BoolArr, "Lcom/velk/gc/BoolArray;"},
    {"SA", VT::StrArr, "Lcom/velk/gc/StringArray;"},
    {"SN", VT::SplitNode, "Lcom/velk/gc/SplitNode;"},
    {"[D", VT::FloatVec, "[D"},
    {"[Z", VT::BoolVec, "[Z"},
    {"[I", VT::IntVec, "[I"},
    {"[S", VT::StrVec, "[Ljava/lang/String;"},
    {"[FA", VT::FloatArrVec, "[Lcom/velk/gc/FloatArray;"},
    {"[BA", VT::BoolArrVec, "[Lcom/velk/gc/BoolArray;"},
    {"[SA", VT::StrArrVec, "[Lcom/velk/gc/StringArray;"},
}};

bool isIdentifier(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!(c == '_' || c == '$' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return !(text[0] >= '0' && text[0] <= '9');
}

Type parsePiece(std::string_view piece, std::string_view whole) {
    for (const Named& n : kNamed)
        if (piece == n.shortName)
            return Type{n.vt, {}};
    if (!isIdentifier(piece))
        throw AsmError("malformed short signature " + std::string(whole) + ": bad piece \"" + std::string(piece) +
                       "\"");
    return Type{VT::Selector, std::string(piece)};
}

} // namespace

Signature parseShort(std::string_view text) {
    const std::size_t close = text.find(')');
    if (text.empty() || text[0] != '(' || close == std::string_view::npos)
        throw AsmError("malformed short signature " + std::string(text));
    Signature sig;
    const std::string_view args = text.substr(1, close - 1);
    if (!args.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = args.find(',', start);
            const std::string_view piece =
                args.substr(start, comma == std::string_view::npos ? args.npos : comma - start);
            const Type t = parsePiece(piece, text);
            if (t.vt == VT::Void)
                throw AsmError("malformed short signature " + std::string(text) + ": V as an argument");
            sig.args.push_back(t);
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    sig.ret = parsePiece(text.substr(close + 1), text);
    return sig;
}

std::string descriptorPiece(const Type& type) {
    if (type.vt == VT::Selector)
        return "Lcom/velk/gc/" + type.selectorType + ";";
    if (type.vt == VT::Null)
        return "Ljava/lang/Object;";
    for (const Named& n : kNamed)
        if (n.vt == type.vt)
            return n.piece;
    return "?";
}

std::string shortName(const Type& type) {
    if (type.vt == VT::Selector)
        return type.selectorType;
    if (type.vt == VT::Null)
        return "null";
    for (const Named& n : kNamed)
        if (n.vt == type.vt)
            return n.shortName;
    return "?";
}

std::string jvmDescriptor(const Signature& signature) {
    std::string out = "(";
    for (const Type& t : signature.args)
        out += descriptorPiece(t);
    return out + ")" + descriptorPiece(signature.ret);
}

} // namespace srbasm
