/*
 * Takes JVM descriptors apart: splits a method descriptor into argument pieces and a result, and
 * maps a piece back to a Type by trying descriptorPiece on the candidate types, so the two
 * directions cannot drift apart. Two small helpers tell which types are references and how many
 * local slots a value fills.
 */
#pragma once

#include "srbasm/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace srbasm {

// The argument pieces and the result of a method descriptor; false when it is malformed.
inline bool splitDescriptor(const std::string& d, std::vector<std::string>& args, std::string& result) {
    if (d.empty() || d[0] != '(')
        return false;
    std::size_t i = 1;
    while (i < d.size() && d[i] != ')') {
        const std::size_t start = i;
        // Leading brackets stay with their element type, so "([DLa;)V" splits into "[D" and "La;"
        // with the result "V".
        while (i < d.size() && d[i] == '[')
            ++i;
        if (i >= d.size())
            return false;
        if (d[i] == 'L') {
            const std::size_t semi = d.find(';', i);
            if (semi == std::string::npos)
                return false;
            i = semi + 1;
        } else {
            ++i;
        }
        args.push_back(d.substr(start, i - start));
    }
    if (i >= d.size())
        return false;
    result = d.substr(i + 1);
    return !result.empty();
}

// The type of a descriptor piece, or nothing for a piece rule files cannot hold (J, F, [J, ...).
inline std::optional<Type> typeOfPiece(const std::string& piece) {
    for (VT vt : {VT::Void, VT::Bool, VT::Float, VT::Int, VT::Str, VT::FloatArr, VT::BoolArr, VT::StrArr, VT::SplitNode,
                  VT::IntVec, VT::FloatVec, VT::BoolVec, VT::StrVec, VT::FloatArrVec, VT::BoolArrVec, VT::StrArrVec})
        if (descriptorPiece(Type{vt, {}}) == piece)
            return Type{vt, {}};
    const std::string prefix = "Lcom/velk/gc/";
    // The extra character demands a class name between prefix and semicolon; a further slash means
    // a subpackage and is refused.
    if (piece.size() > prefix.size() + 1 && piece.compare(0, prefix.size(), prefix) == 0 && piece.back() == ';' &&
        piece.find('/', prefix.size()) == std::string::npos)
        return Type{VT::Selector, piece.substr(prefix.size(), piece.size() - prefix.size() - 1)};
    return std::nullopt;
}

inline bool isReference(const Type& t) {
    return t.vt != VT::Void && t.vt != VT::Bool && t.vt != VT::Float && t.vt != VT::Int;
}

// Float is held as a JVM double, which takes two slots.
inline int slotsOf(const Type& t) {
    return t.vt == VT::Float ? 2 : 1;
}

} // namespace srbasm
