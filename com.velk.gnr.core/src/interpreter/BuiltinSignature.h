#pragma once

// Compile-time view of the built-in table: the value kinds of each built-in's arguments and
// result, read from its descriptor, and the C++ type of its handler. The dispatch, the handler
// registration and the tests are generated from these, never typed by hand.

#include "rulefile/BuiltinTable.h"
#include "rulefile/Selector.h"
#include "values/GCArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace GC {
class SplitNode;
}

namespace srb {

class Processor;
struct RefVector;

// What a built-in takes or returns, one per descriptor type.
enum class ValueCode : std::uint8_t {
    Void,              // V
    Float,             // D
    Bool,              // Z
    Int,               // I
    Selector,          // any other class of com/velk/gc: a selector of the type the class names
    String,            // S
    FloatArray,        // FA
    BoolArray,         // BA
    StringArray,       // SA
    SplitNode,         // SN
    FloatVector,       // [D
    BoolVector,        // [Z
    IntVector,         // [I
    StringVector,      // [S
    FloatArrayVector,  // [FA
    BoolArrayVector,   // [BA
    StringArrayVector, // [SA
};

namespace builtin_detail {

inline constexpr std::string_view kClassPrefix = "Lcom/velk/gc/";

// The end of the descriptor type that starts at i.
constexpr std::size_t typeEnd(std::string_view d, std::size_t i) {
    while (i < d.size() && d[i] == '[')
        ++i;
    if (i < d.size() && d[i] == 'L')
        return d.find(';', i) + 1;
    return i + 1;
}

constexpr ValueCode codeOfType(std::string_view t) {
    if (t == "V")
        return ValueCode::Void;
    if (t == "D")
        return ValueCode::Float;
    if (t == "Z")
        return ValueCode::Bool;
    if (t == "I")
        return ValueCode::Int;
    if (t == "Ljava/lang/String;")
        return ValueCode::String;
    if (t == "Lcom/velk/gc/FloatArray;")
        return ValueCode::FloatArray;
    if (t == "Lcom/velk/gc/BoolArray;")
        return ValueCode::BoolArray;
    if (t == "Lcom/velk/gc/StringArray;")
        return ValueCode::StringArray;
    if (t == "Lcom/velk/gc/SplitNode;")
        return ValueCode::SplitNode;
    if (t == "[D")
        return ValueCode::FloatVector;
    if (t == "[Z")
        return ValueCode::BoolVector;
    if (t == "[I")
        return ValueCode::IntVector;
    if (t == "[Ljava/lang/String;")
        return ValueCode::StringVector;
    if (t == "[Lcom/velk/gc/FloatArray;")
        return ValueCode::FloatArrayVector;
    if (t == "[Lcom/velk/gc/BoolArray;")
        return ValueCode::BoolArrayVector;
    if (t == "[Lcom/velk/gc/StringArray;")
        return ValueCode::StringArrayVector;
    if (t.substr(0, kClassPrefix.size()) == kClassPrefix && t.back() == ';')
        return ValueCode::Selector;
    throw "descriptor type the dispatch does not know";
}

constexpr std::size_t argCount(std::string_view d) {
    std::size_t n = 0;
    for (std::size_t i = 1; d[i] != ')'; i = typeEnd(d, i))
        ++n;
    return n;
}

constexpr ValueCode argCode(std::string_view d, std::size_t index) {
    std::size_t i = 1;
    for (; index > 0; --index)
        i = typeEnd(d, i);
    return codeOfType(d.substr(i, typeEnd(d, i) - i));
}

// The class name of argument `index`, e.g. "AxisWorld" for Lcom/velk/gc/AxisWorld;.
constexpr std::string_view argClass(std::string_view d, std::size_t index) {
    std::size_t i = 1;
    for (; index > 0; --index)
        i = typeEnd(d, i);
    const std::size_t begin = i + kClassPrefix.size();
    return d.substr(begin, typeEnd(d, i) - 1 - begin);
}

constexpr ValueCode resultCode(std::string_view d) {
    return codeOfType(d.substr(d.find(')') + 1));
}

// The short notation of one descriptor type: D, Z, I, V, S, FA, BA, SA, SN, a selector's class
// name, "[" before an element type.
constexpr bool shortTypeMatches(std::string_view longType, std::string_view shortType) {
    if (!longType.empty() && longType[0] == '[')
        return !shortType.empty() && shortType[0] == '[' && shortTypeMatches(longType.substr(1), shortType.substr(1));
    if (longType.size() == 1)
        return longType == shortType;
    if (longType == "Ljava/lang/String;")
        return shortType == "S";
    if (longType == "Lcom/velk/gc/FloatArray;")
        return shortType == "FA";
    if (longType == "Lcom/velk/gc/BoolArray;")
        return shortType == "BA";
    if (longType == "Lcom/velk/gc/StringArray;")
        return shortType == "SA";
    if (longType == "Lcom/velk/gc/SplitNode;")
        return shortType == "SN";
    const std::size_t slash = longType.rfind('/');
    return longType.substr(slash + 1, longType.size() - slash - 2) == shortType;
}

// Whether the descriptor is the short signature, e.g. "(Lcom/velk/gc/FloatArray;D)D" and
// "(FA,D)D".
constexpr bool signatureMatches(std::string_view d, std::string_view s) {
    if (s.empty() || s[0] != '(')
        return false;
    std::size_t i = 1, j = 1;
    while (d[i] != ')') {
        if (s[j] == ',')
            ++j;
        const std::size_t end = typeEnd(d, i);
        std::size_t shortEnd = j;
        while (shortEnd < s.size() && s[shortEnd] != ',' && s[shortEnd] != ')')
            ++shortEnd;
        if (shortEnd >= s.size() || !shortTypeMatches(d.substr(i, end - i), s.substr(j, shortEnd - j)))
            return false;
        i = end;
        j = shortEnd;
    }
    if (s[j] != ')')
        return false;
    return shortTypeMatches(d.substr(i + 1), s.substr(j + 1));
}

} // namespace builtin_detail

// The id of the built-in with the name and short signature, e.g. builtinId("atan2", "(D,D)D"),
// builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V"); a compile error when none has them.
consteval BuiltinId builtinId(std::string_view name, std::string_view signature) {
    for (std::size_t i = 0; i < BuiltinTable.size(); ++i) {
        if (BuiltinTable[i].name == name && builtin_detail::signatureMatches(BuiltinTable[i].descriptor, signature))
            return static_cast<BuiltinId>(i);
    }
    throw "no built-in has this name and signature";
}

// The C++ types of a value kind: Held as the dispatch keeps an argument or a handler returns a
// result, Param as a handler receives it.
template <ValueCode C> struct ValueTraits;
template <class T> struct ScalarValue {
    using Held = T;
    using Param = T;
};
template <class T> struct SharedValue {
    using Held = std::shared_ptr<T>;
    using Param = const std::shared_ptr<T>&;
};
template <> struct ValueTraits<ValueCode::Void> { using Held = void; };
template <> struct ValueTraits<ValueCode::Float> : ScalarValue<double> {};
template <> struct ValueTraits<ValueCode::Bool> : ScalarValue<bool> {};
template <> struct ValueTraits<ValueCode::Int> : ScalarValue<std::int32_t> {};
template <> struct ValueTraits<ValueCode::String> : SharedValue<const std::wstring> {};
template <> struct ValueTraits<ValueCode::FloatArray> : SharedValue<const GC::FloatArray> {};
template <> struct ValueTraits<ValueCode::BoolArray> : SharedValue<const GC::BoolArray> {};
template <> struct ValueTraits<ValueCode::StringArray> : SharedValue<const GC::StringArray> {};
template <> struct ValueTraits<ValueCode::SplitNode> : SharedValue<GC::SplitNode> {};
// The plain vectors of newarray and anewarray, which only array literals pass.
template <> struct ValueTraits<ValueCode::FloatVector> : SharedValue<std::vector<double>> {};
template <> struct ValueTraits<ValueCode::BoolVector> : SharedValue<std::vector<unsigned char>> {};
template <> struct ValueTraits<ValueCode::IntVector> : SharedValue<std::vector<std::int32_t>> {};
template <> struct ValueTraits<ValueCode::StringVector> : SharedValue<std::vector<GC::RuleString>> {};
template <> struct ValueTraits<ValueCode::FloatArrayVector> : SharedValue<RefVector> {};
template <> struct ValueTraits<ValueCode::BoolArrayVector> : SharedValue<RefVector> {};
template <> struct ValueTraits<ValueCode::StringArrayVector> : SharedValue<RefVector> {};

// Built-ins that keep their arguments (the reports) receive them by value, moved in from the
// operand stack: the handles they store cost no reference-count changes.
template <BuiltinId Id> inline constexpr bool kKeepsArguments = false;
template <> inline constexpr bool kKeepsArguments<builtinId("report", "(S,Z)V")> = true;
template <> inline constexpr bool kKeepsArguments<builtinId("report", "(S,D)V")> = true;
template <> inline constexpr bool kKeepsArguments<builtinId("report", "(S,S)V")> = true;

// The C++ types of argument K of built-in Id: those of its value kind (received by value by a
// built-in that keeps its arguments), and for a selector sel::Selector of the type its class
// names.
template <BuiltinId Id, std::size_t K, ValueCode C = builtin_detail::argCode(BuiltinTable[Id].descriptor, K)>
struct ArgTraits : ValueTraits<C> {
    using Param =
        std::conditional_t<kKeepsArguments<Id>, typename ValueTraits<C>::Held, typename ValueTraits<C>::Param>;
};
template <BuiltinId Id, std::size_t K> struct ArgTraits<Id, K, ValueCode::Selector> {
    static constexpr std::string_view typeName = builtin_detail::argClass(BuiltinTable[Id].descriptor, K);
    using Held = sel::Selector<sel::TypeName<typeName.size() + 1>(typeName)>;
    using Param = Held;
};

// Everything the dispatch and the registration know of built-in Id.
template <BuiltinId Id, class = std::make_index_sequence<builtin_detail::argCount(BuiltinTable[Id].descriptor)>>
struct BuiltinSignature;

template <BuiltinId Id, std::size_t... I> struct BuiltinSignature<Id, std::index_sequence<I...>> {
    static constexpr std::string_view descriptor = BuiltinTable[Id].descriptor;
    static constexpr std::size_t arity = sizeof...(I);
    static constexpr ValueCode result = builtin_detail::resultCode(descriptor);
    template <std::size_t K> static constexpr ValueCode arg = builtin_detail::argCode(descriptor, K);

    static_assert(result != ValueCode::Selector, "no built-in returns a selector");

    using Result = typename ValueTraits<result>::Held;
    // A handler: the processor, then the arguments in declaration order.
    using Fn = Result (*)(Processor&, typename ArgTraits<Id, I>::Param...);
};

template <BuiltinId Id> using BuiltinFn = typename BuiltinSignature<Id>::Fn;

} // namespace srb
