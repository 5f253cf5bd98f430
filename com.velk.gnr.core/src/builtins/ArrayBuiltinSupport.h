#pragma once

// What the array built-ins share: the handler types of each element kind, the index arguments,
// the array size limit of the calling processor and the making of results.

#include "values/ArrayIndex.h"
#include "values/GCArray.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace srb {

class Processor;

namespace arrays {

template <class T> using ArrayPtr = std::shared_ptr<const GC::Array<T>>;

// Per element kind: the scalar as handlers take and return it, the element a scalar is stored
// as, and the shared empty array.
template <class T> struct Element;
template <> struct Element<double> {
    using Scalar = double;
    using Param = double;
    static double store(double v) { return v; }
    static double scalar(double e) { return e; }
    static const GC::FloatArrayPtr& empty() { return GC::emptyFloatArray(); }
};
template <> struct Element<unsigned char> {
    using Scalar = bool;
    using Param = bool;
    static unsigned char store(bool v) { return v ? 1 : 0; }
    static bool scalar(unsigned char e) { return e != 0; }
    static const GC::BoolArrayPtr& empty() { return GC::emptyBoolArray(); }
};
template <> struct Element<GC::RuleString> {
    using Scalar = GC::RuleString;
    using Param = const GC::RuleString&;
    static GC::RuleString store(const GC::RuleString& v) { return v ? v : GC::defaultElement<GC::RuleString>(); }
    static GC::RuleString scalar(const GC::RuleString& e) { return store(e); }
    static const GC::StringArrayPtr& empty() { return GC::emptyStringArray(); }
};

// An index argument: a float, a float index list or a bool mask, as handlers take it.
template <class I> using IndexParam = std::conditional_t<std::is_same_v<I, double>, double, const I&>;

// The index list an index argument stands for (a mask through the mask rule).
inline const GC::FloatArrayPtr& indexList(const GC::FloatArrayPtr& list) {
    return list;
}
inline GC::FloatArrayPtr indexList(const GC::BoolArrayPtr& mask) {
    return GC::trueIndices(*mask);
}

// A value over new storage of the given row count; the shared empty array when there is no
// element.
template <class T> ArrayPtr<T> newArray(std::vector<T> elements, std::uint64_t rows) {
    if (elements.empty())
        return Element<T>::empty();
    return std::make_shared<const GC::Array<T>>(std::make_shared<const std::vector<T>>(std::move(elements)), rows);
}

// The processor's "/srlenv/maxArraySize", 0 when negative; read at each call.
std::uint64_t arraySizeLimit(const Processor& p);

} // namespace arrays

} // namespace srb
