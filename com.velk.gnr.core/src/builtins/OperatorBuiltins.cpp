// The operators of the rule language on strings and arrays: concatenation (_$add, the string
// forms of _$dot_add), element-wise arithmetic, logic and comparison (_$dot_*) and whole-value
// comparison of strings and arrays (_$lt ... _$neq).

#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"

#include "values/ElementWise.h"
#include "values/FloatText.h"
#include "values/RuleText.h"

#include <cmath>
#include <functional>
#include <string>

namespace srb {

namespace {

using builtins::combine;
using builtins::handle;
using GC::RuleString;

// --- operand texts: appended to a text under construction, joining surrogates at the seam ---

void appendText(std::wstring& out, const RuleString& s) {
    // A null string pointer adds nothing, so it acts as an empty text.
    if (s)
        GC::appendJoined(out, *s);
}
void appendText(std::wstring& out, bool b) {
    out += *GC::boolText(b);
}
// Elements of bool arrays are stored as unsigned char; any non-zero byte is written as true.
// Without this exact overload a call would be ambiguous between bool and double.
void appendText(std::wstring& out, unsigned char b) {
    out += *GC::boolText(b != 0);
}
void appendText(std::wstring& out, double x) {
    GC::appendFloatText(out, x);
}
// Writes the whole array as one text. The pointer is dereferenced unchecked, so unlike a string an
// array operand must not be null.
template <class T> void appendText(std::wstring& out, const std::shared_ptr<const GC::Array<T>>& a) {
    out += *a->toString();
}

// Both operands go into one buffer, left first, because appendJoined has to see the end of the
// left text to join a surrogate pair split across the seam. "ab" and "cd" give "abcd"; two null
// strings give an empty text, not a null pointer.
template <class L, class R> RuleString joinTexts(const L& left, const R& right) {
    std::wstring text;
    appendText(text, left);
    appendText(text, right);
    return std::make_shared<const std::wstring>(std::move(text));
}

// The element-wise string concatenation of _$dot_add.
template <class L, class R> GC::StringArrayPtr joinElements(const L& left, const R& right) {
    // The result elements are strings whatever the operand kinds: each pair goes through
    // joinTexts, so the overloads of appendText decide how a number or bool is written. Matching a
    // single value or a second array to the elements is left to combine.
    return combine<RuleString>(left, right, [](const auto& l, const auto& r) { return joinTexts(l, r); });
}

// Only the sign of the three-way result matters. stringEqual uses the same comparison, so less and
// equal can never both hold for one pair.
bool stringLess(const RuleString& a, const RuleString& b) {
    return GC::compareRuleStrings(a, b) < 0;
}
bool stringEqual(const RuleString& a, const RuleString& b) {
    return GC::compareRuleStrings(a, b) == 0;
}

void registerConcatenation() {
    // One generic lambda serves all the signatures below; the operand types of each select the
    // appendText overloads. Every signature has a string on at least one side.
    constexpr auto add = [](Processor&, auto l, auto r) { return joinTexts(l, r); };
    // The id is a template argument, so the name and signature are resolved while compiling, not
    // when this function runs.
    handle<builtinId("_$add", "(D,S)S")>(add);
    handle<builtinId("_$add", "(S,D)S")>(add);
    handle<builtinId("_$add", "(Z,S)S")>(add);
    handle<builtinId("_$add", "(S,Z)S")>(add);
    handle<builtinId("_$add", "(S,S)S")>(add);
    // An array operand is turned into text as a whole here, and the result is a single string. For
    // one string per element the rules use _$dot_add.
    handle<builtinId("_$add", "(BA,S)S")>(add);
    handle<builtinId("_$add", "(FA,S)S")>(add);
    handle<builtinId("_$add", "(SA,S)S")>(add);
    handle<builtinId("_$add", "(S,BA)S")>(add);
    handle<builtinId("_$add", "(S,FA)S")>(add);
    handle<builtinId("_$add", "(S,SA)S")>(add);

    // Each signature below pairs at least one array with at least one string or string array, and
    // the result is a string array. For the string "a" and the element "x" the result element is
    // "ax".
    constexpr auto dotAdd = [](Processor&, auto l, auto r) { return joinElements(l, r); };
    handle<builtinId("_$dot_add", "(SA,Z)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(Z,SA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(SA,BA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(BA,SA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(S,BA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(BA,S)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(SA,D)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(D,SA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(SA,FA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(FA,SA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(S,FA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(FA,S)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(SA,S)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(S,SA)SA")>(dotAdd);
    handle<builtinId("_$dot_add", "(SA,SA)SA")>(dotAdd);
}

void registerArithmetic() {
    // Shares the name _$dot_add with the string forms above. The signatures keep them apart: these
    // take only floats and float arrays.
    constexpr auto add = [](Processor&, auto l, auto r) { return combine<double>(l, r, std::plus<>{}); };
    handle<builtinId("_$dot_add", "(FA,D)FA")>(add);
    handle<builtinId("_$dot_add", "(D,FA)FA")>(add);
    handle<builtinId("_$dot_add", "(FA,FA)FA")>(add);
    // The operands keep their order, so (D,FA) subtracts each element from the number: 10 and an
    // element 3 give 7, not -7.
    constexpr auto sub = [](Processor&, auto l, auto r) { return combine<double>(l, r, std::minus<>{}); };
    handle<builtinId("_$dot_sub", "(FA,D)FA")>(sub);
    handle<builtinId("_$dot_sub", "(D,FA)FA")>(sub);
    handle<builtinId("_$dot_sub", "(FA,FA)FA")>(sub);
    // The sign bit inverted: 0 gives -0, NaN stays NaN.
    handle<builtinId("_$dot_sub", "(FA)FA")>([](Processor&, const GC::FloatArrayPtr& a) {
        // Negation, not 0 - v, which would give +0 for v = 0.
        return GC::mapElements<double>(*a, [](double v) { return -v; });
    });
    constexpr auto mul = [](Processor&, auto l, auto r) { return combine<double>(l, r, std::multiplies<>{}); };
    handle<builtinId("_$dot_mul", "(FA,D)FA")>(mul);
    handle<builtinId("_$dot_mul", "(D,FA)FA")>(mul);
    handle<builtinId("_$dot_mul", "(FA,FA)FA")>(mul);
    // Plain IEEE division without a warning: a non-zero number over 0 gives an infinity, and 0
    // over 0 gives NaN.
    constexpr auto div = [](Processor&, auto l, auto r) { return combine<double>(l, r, std::divides<>{}); };
    handle<builtinId("_$dot_div", "(FA,D)FA")>(div);
    handle<builtinId("_$dot_div", "(D,FA)FA")>(div);
    handle<builtinId("_$dot_div", "(FA,FA)FA")>(div);
    // std::fmod truncates towards zero, so the result takes the sign of the left operand: -7 and 3
    // give -1, 7 and -3 give 1. A right operand of 0 gives NaN.
    constexpr auto rem = [](Processor&, auto l, auto r) {
        return combine<double>(l, r, [](double x, double y) { return std::fmod(x, y); });
    };
    handle<builtinId("_$dot_rem", "(FA,D)FA")>(rem);
    handle<builtinId("_$dot_rem", "(D,FA)FA")>(rem);
    handle<builtinId("_$dot_rem", "(FA,FA)FA")>(rem);
}

void registerLogic() {
    handle<builtinId("_$dot_not", "(BA)BA")>([](Processor&, const GC::BoolArrayPtr& a) {
        // The comparison yields exactly 0 or 1, so any non-zero byte becomes 0.
        return GC::mapElements<unsigned char>(*a, [](unsigned char v) { return v == 0; });
    });
    // The parameters are auto because one side can be a bool and the other an array byte.
    // Comparing each with 0 tests truth, not bits: the bytes 2 and 1 give 1, where a bitwise and
    // would give 0.
    constexpr auto both = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(l, r, [](auto x, auto y) { return x != 0 && y != 0; });
    };
    handle<builtinId("_$dot_and", "(BA,Z)BA")>(both);
    handle<builtinId("_$dot_and", "(Z,BA)BA")>(both);
    handle<builtinId("_$dot_and", "(BA,BA)BA")>(both);
    // As with the conjunction, the result is normalised to 0 or 1. Both operands are already
    // evaluated when this runs, so the short circuit skips only a byte test, never a part of the
    // rule.
    constexpr auto either = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(l, r, [](auto x, auto y) { return x != 0 || y != 0; });
    };
    handle<builtinId("_$dot_or", "(BA,Z)BA")>(either);
    handle<builtinId("_$dot_or", "(Z,BA)BA")>(either);
    handle<builtinId("_$dot_or", "(BA,BA)BA")>(either);
}

// Element comparison: IEEE for floats, UTF-16 code units for strings, truth for bools.
struct ElementLess {
    // False whenever either side is NaN; the derived comparisons below are arranged with this in
    // mind.
    bool operator()(double a, double b) const { return a < b; }
    bool operator()(const RuleString& a, const RuleString& b) const { return stringLess(a, b); }
};
// The bool forms compare truth, so the bytes 1 and 2 are equal. Both mixed orders are needed
// because a bool can stand on either side of an array. ElementLess has no such forms, since no
// ordering of bool arrays is registered.
struct ElementEqual {
    bool operator()(double a, double b) const { return a == b; }
    bool operator()(const RuleString& a, const RuleString& b) const { return stringEqual(a, b); }
    bool operator()(unsigned char a, bool b) const { return (a != 0) == b; }
    bool operator()(bool a, unsigned char b) const { return a == (b != 0); }
    bool operator()(unsigned char a, unsigned char b) const { return (a != 0) == (b != 0); }
};

// Builds the six comparisons from ElementLess and ElementEqual. Each result element is 0 or 1 in a
// bool array, whatever the operands are.
void registerElementComparisons() {
    constexpr auto lt = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(l, r, [](const auto& x, const auto& y) { return ElementLess{}(x, y); });
    };
    // Less or equal is tested in two steps, not as "not greater": with a NaN operand both steps
    // are false and the result is 0, where the negated form would give 1.
    constexpr auto leq = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(
            l, r, [](const auto& x, const auto& y) { return ElementLess{}(x, y) || ElementEqual{}(x, y); });
    };
    // Greater is less with the operands swapped: 5 > 3 is tested as 3 < 5. A NaN on either side
    // gives 0.
    constexpr auto gt = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(l, r, [](const auto& x, const auto& y) { return ElementLess{}(y, x); });
    };
    // The swapped less, or equality; again no negation, so NaN gives 0 here too.
    constexpr auto geq = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(
            l, r, [](const auto& x, const auto& y) { return ElementLess{}(y, x) || ElementEqual{}(x, y); });
    };
    constexpr auto eq = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(l, r, [](const auto& x, const auto& y) { return ElementEqual{}(x, y); });
    };
    // The one negated form. A NaN element differs from everything, itself included, so its result
    // is 1.
    constexpr auto neq = [](Processor&, auto l, auto r) {
        return combine<unsigned char>(l, r, [](const auto& x, const auto& y) { return !ElementEqual{}(x, y); });
    };
    handle<builtinId("_$dot_lt", "(FA,D)BA")>(lt);
    handle<builtinId("_$dot_lt", "(D,FA)BA")>(lt);
    handle<builtinId("_$dot_lt", "(FA,FA)BA")>(lt);
    handle<builtinId("_$dot_lt", "(SA,S)BA")>(lt);
    handle<builtinId("_$dot_lt", "(S,SA)BA")>(lt);
    handle<builtinId("_$dot_lt", "(SA,SA)BA")>(lt);
    handle<builtinId("_$dot_leq", "(FA,D)BA")>(leq);
    handle<builtinId("_$dot_leq", "(D,FA)BA")>(leq);
    handle<builtinId("_$dot_leq", "(FA,FA)BA")>(leq);
    handle<builtinId("_$dot_leq", "(SA,S)BA")>(leq);
    handle<builtinId("_$dot_leq", "(S,SA)BA")>(leq);
    handle<builtinId("_$dot_leq", "(SA,SA)BA")>(leq);
    handle<builtinId("_$dot_gt", "(FA,D)BA")>(gt);
    handle<builtinId("_$dot_gt", "(D,FA)BA")>(gt);
    handle<builtinId("_$dot_gt", "(FA,FA)BA")>(gt);
    handle<builtinId("_$dot_gt", "(SA,S)BA")>(gt);
    handle<builtinId("_$dot_gt", "(S,SA)BA")>(gt);
    handle<builtinId("_$dot_gt", "(SA,SA)BA")>(gt);
    handle<builtinId("_$dot_geq", "(FA,D)BA")>(geq);
    handle<builtinId("_$dot_geq", "(D,FA)BA")>(geq);
    handle<builtinId("_$dot_geq", "(FA,FA)BA")>(geq);
    handle<builtinId("_$dot_geq", "(SA,S)BA")>(geq);
    handle<builtinId("_$dot_geq", "(S,SA)BA")>(geq);
    handle<builtinId("_$dot_geq", "(SA,SA)BA")>(geq);
    // Equality and inequality are registered for bool arrays too, unlike the four orderings above.
    handle<builtinId("_$dot_eq", "(BA,Z)BA")>(eq);
    handle<builtinId("_$dot_eq", "(Z,BA)BA")>(eq);
    handle<builtinId("_$dot_eq", "(BA,BA)BA")>(eq);
    handle<builtinId("_$dot_eq", "(FA,D)BA")>(eq);
    handle<builtinId("_$dot_eq", "(D,FA)BA")>(eq);
    handle<builtinId("_$dot_eq", "(FA,FA)BA")>(eq);
    handle<builtinId("_$dot_eq", "(SA,S)BA")>(eq);
    handle<builtinId("_$dot_eq", "(S,SA)BA")>(eq);
    handle<builtinId("_$dot_eq", "(SA,SA)BA")>(eq);
    handle<builtinId("_$dot_neq", "(BA,Z)BA")>(neq);
    handle<builtinId("_$dot_neq", "(Z,BA)BA")>(neq);
    handle<builtinId("_$dot_neq", "(BA,BA)BA")>(neq);
    handle<builtinId("_$dot_neq", "(FA,D)BA")>(neq);
    handle<builtinId("_$dot_neq", "(D,FA)BA")>(neq);
    handle<builtinId("_$dot_neq", "(FA,FA)BA")>(neq);
    handle<builtinId("_$dot_neq", "(SA,S)BA")>(neq);
    handle<builtinId("_$dot_neq", "(S,SA)BA")>(neq);
    handle<builtinId("_$dot_neq", "(SA,SA)BA")>(neq);
}

// Whole strings and arrays: lt and eq, the others derived from them.
bool valueLess(const RuleString& a, const RuleString& b) {
    return stringLess(a, b);
}
// Both arrays share the element type T, in step with the signatures below, none of which mixes
// array kinds. The pointers are dereferenced without a test, so neither may be null.
template <class T>
bool valueLess(const std::shared_ptr<const GC::Array<T>>& a, const std::shared_ptr<const GC::Array<T>>& b) {
    return GC::arrayLess(*a, *b);
}
bool valueEqual(const RuleString& a, const RuleString& b) {
    return stringEqual(a, b);
}
// Chosen by overload resolution for arrays, while strings take the plain function above; this lets
// one lambda below serve both.
template <class T>
bool valueEqual(const std::shared_ptr<const GC::Array<T>>& a, const std::shared_ptr<const GC::Array<T>>& b) {
    return GC::arrayEqual(*a, *b);
}

void registerComparisons() {
    constexpr auto lt = [](Processor&, auto a, auto b) -> bool { return valueLess(a, b); };
    // Written as two comparisons, so a pair that is not less is walked a second time for equality.
    constexpr auto leq = [](Processor&, auto a, auto b) -> bool { return valueLess(a, b) || valueEqual(a, b); };
    // A negation, unlike the element-wise form: a pair that is neither less nor equal counts as
    // greater. Swapping the operands instead would change the answer for such a pair.
    constexpr auto gt = [](Processor&, auto a, auto b) -> bool { return !(valueLess(a, b) || valueEqual(a, b)); };
    // The exact opposite of lt: for every pair one of the two is true and the other false.
    constexpr auto geq = [](Processor&, auto a, auto b) -> bool { return !valueLess(a, b); };
    constexpr auto eq = [](Processor&, auto a, auto b) -> bool { return valueEqual(a, b); };
    constexpr auto neq = [](Processor&, auto a, auto b) -> bool { return !valueEqual(a, b); };
    handle<builtinId("_$lt", "(S,S)Z")>(lt);
    handle<builtinId("_$lt", "(FA,FA)Z")>(lt);
    handle<builtinId("_$lt", "(SA,SA)Z")>(lt);
    handle<builtinId("_$leq", "(S,S)Z")>(leq);
    handle<builtinId("_$leq", "(FA,FA)Z")>(leq);
    handle<builtinId("_$leq", "(SA,SA)Z")>(leq);
    handle<builtinId("_$gt", "(S,S)Z")>(gt);
    handle<builtinId("_$gt", "(FA,FA)Z")>(gt);
    handle<builtinId("_$gt", "(SA,SA)Z")>(gt);
    handle<builtinId("_$geq", "(S,S)Z")>(geq);
    handle<builtinId("_$geq", "(FA,FA)Z")>(geq);
    handle<builtinId("_$geq", "(SA,SA)Z")>(geq);
    handle<builtinId("_$eq", "(S,S)Z")>(eq);
    // Bool arrays can be compared as a whole only with _$eq and _$neq; the orderings above have no
    // signature for them.
    handle<builtinId("_$eq", "(BA,BA)Z")>(eq);
    handle<builtinId("_$eq", "(FA,FA)Z")>(eq);
    handle<builtinId("_$eq", "(SA,SA)Z")>(eq);
    handle<builtinId("_$neq", "(S,S)Z")>(neq);
    handle<builtinId("_$neq", "(BA,BA)Z")>(neq);
    handle<builtinId("_$neq", "(FA,FA)Z")>(neq);
    handle<builtinId("_$neq", "(SA,SA)Z")>(neq);
}

} // namespace

// Concatenation and arithmetic both register _$dot_add, but for signatures that do not overlap, so
// neither call replaces a handler of the other.
void registerOperatorBuiltins() {
    registerConcatenation();
    registerArithmetic();
    registerLogic();
    registerElementComparisons();
    registerComparisons();
}

} // namespace srb
