#pragma once

// Shared helpers of the handler families of this folder: typed registration of captureless
// (also generic) lambdas, and element-wise combination of array and scalar operands.

#include "interpreter/BuiltinHandlers.h"
#include "values/ElementWise.h"
#include "values/GCArray.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace srb::builtins {

// Registers a captureless lambda as the handler of Id; a generic one takes the exact types.
template <BuiltinId Id, class F> void handle(F f) {
    registerBuiltin<Id>(static_cast<BuiltinFn<Id>>(f));
}

template <class T> struct ArrayOperand : std::false_type {};
template <class T> struct ArrayOperand<std::shared_ptr<const GC::Array<T>>> : std::true_type {};
template <class T> inline constexpr bool isArrayOperand = ArrayOperand<std::remove_cvref_t<T>>::value;

template <class X> decltype(auto) elementAt(const X& x, std::size_t i) {
    if constexpr (isArrayOperand<X>)
        return x->elements()[i];
    else
        return (x);
}

// f(left element, right element) for every element of the array operand (the left one when
// both are arrays, after the dimension check), keeping that operand's row count.
template <class R, class L, class Rt, class F>
std::shared_ptr<const GC::Array<R>> combine(const L& left, const Rt& right, F&& f) {
    constexpr bool leftArray = isArrayOperand<L>;
    constexpr bool rightArray = isArrayOperand<Rt>;
    static_assert(leftArray || rightArray);
    std::size_t n = 0;
    std::uint64_t rows = 0;
    if constexpr (leftArray && rightArray)
        GC::checkDimensions(*left, *right);
    if constexpr (leftArray) {
        n = left->size();
        rows = left->getRows();
    } else {
        n = right->size();
        rows = right->getRows();
    }
    std::vector<R> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<R>(f(elementAt(left, i), elementAt(right, i)));
    return GC::makeArray<R>(std::move(out), rows);
}

} // namespace srb::builtins
