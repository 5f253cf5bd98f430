#pragma once

// Calls array built-ins through the real dispatch: the arguments are pushed as the interpreter
// pushes them, the built-in runs by id, and the result is popped.

#include "../interpreter/InterpreterTestSupport.h"

#include "interpreter/BuiltinSignature.h"
#include "interpreter/Processor.h"
#include "values/ArrayIndex.h"
#include "values/GCArray.h"
#include "values/OperandStack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace arraytest {

using GC::BoolArrayPtr;
using GC::FloatArrayPtr;
using GC::RuleString;
using GC::StringArrayPtr;

// A processor on a derivation context whose "/srlenv/maxArraySize" is `limit` (the default when
// not given).
struct Env {
    interptest::Loaded loaded;
    std::unique_ptr<srb::Processor> p;

    explicit Env(std::optional<std::int32_t> limit = std::nullopt) {
        srbasm::RuleFile rf;
        interptest::addLot(rf);
        const interptest::MapPtr map = interptest::buildMap([&](gnr::AttributeMapBuilder& b) {
            if (limit)
                b.setInt(L"/srlenv/maxArraySize", *limit);
        });
        loaded = interptest::load(rf, map.get());
        p = std::make_unique<srb::Processor>(loaded.context, false, false);
    }
};

inline RuleString str(const std::wstring& s) {
    return std::make_shared<const std::wstring>(s);
}

inline FloatArrayPtr floats(std::vector<double> v, std::uint64_t rows = 1) {
    return GC::makeArray(std::move(v), rows);
}
inline BoolArrayPtr bools(std::vector<unsigned char> v, std::uint64_t rows = 1) {
    return GC::makeArray(std::move(v), rows);
}
inline StringArrayPtr strings(const std::vector<std::wstring>& v, std::uint64_t rows = 1) {
    std::vector<RuleString> elements;
    for (const auto& s : v)
        elements.push_back(str(s));
    return GC::makeArray(std::move(elements), rows);
}

inline std::vector<std::wstring> texts(const StringArrayPtr& a) {
    std::vector<std::wstring> out;
    for (const auto& s : a->elements())
        out.push_back(s ? *s : L"<null>");
    return out;
}

// Arguments as the interpreter pushes them.
inline void push(srb::Processor& p, double v) {
    p.operandStack.pushFloat(v);
}
inline void push(srb::Processor& p, bool v) {
    p.operandStack.pushInt(v ? 1 : 0);
}
inline void push(srb::Processor& p, std::int32_t v) {
    p.operandStack.pushInt(v);
}
inline void push(srb::Processor& p, const RuleString& v) {
    p.operandStack.pushReference(srb::Ref(srb::RefKind::String, v));
}
inline void push(srb::Processor& p, const FloatArrayPtr& v) {
    p.operandStack.pushReference(srb::Ref(srb::RefKind::FloatArray, v));
}
inline void push(srb::Processor& p, const BoolArrayPtr& v) {
    p.operandStack.pushReference(srb::Ref(srb::RefKind::BoolArray, v));
}
inline void push(srb::Processor& p, const StringArrayPtr& v) {
    p.operandStack.pushReference(srb::Ref(srb::RefKind::StringArray, v));
}
inline void push(srb::Processor& p, const std::shared_ptr<std::vector<double>>& v) {
    p.operandStack.pushReference(srb::RefKind::FloatVector, v);
}
inline void push(srb::Processor& p, const std::shared_ptr<std::vector<unsigned char>>& v) {
    p.operandStack.pushReference(srb::RefKind::ByteVector, v);
}
inline void push(srb::Processor& p, const std::shared_ptr<std::vector<std::int32_t>>& v) {
    p.operandStack.pushReference(srb::RefKind::IntVector, v);
}
inline void push(srb::Processor& p, const std::shared_ptr<std::vector<RuleString>>& v) {
    p.operandStack.pushReference(srb::RefKind::StringVector, v);
}
inline void push(srb::Processor& p, const std::shared_ptr<srb::RefVector>& v) {
    p.operandStack.pushReference(srb::RefKind::ArrayVector, v);
}
// An absent plain vector.
struct Null {};
inline void push(srb::Processor& p, Null) {
    p.operandStack.pushReference(srb::Ref());
}

template <class T> struct Popped;
template <> struct Popped<double> {
    static double pop(srb::Processor& p) { return p.operandStack.popFloat(); }
};
template <> struct Popped<bool> {
    static bool pop(srb::Processor& p) { return p.operandStack.popInt() != 0; }
};
template <class T> struct Popped<std::shared_ptr<const T>> {
    static std::shared_ptr<const T> pop(srb::Processor& p) {
        return std::static_pointer_cast<const T>(p.operandStack.popReference().ptr);
    }
};

// Runs built-in Id with the arguments and pops its result, which must be the only thing it left.
// Throws what the built-in throws.
template <srb::BuiltinId Id, class... A>
typename srb::BuiltinSignature<Id>::Result call(srb::Processor& p, const A&... args) {
    const std::size_t before = p.operandStack.size();
    (push(p, args), ...);
    p.callBuiltin(Id);
    if (p.operandStack.size() != before + 1)
        throw std::logic_error("the built-in left " + std::to_string(p.operandStack.size() - before) + " entries");
    return Popped<typename srb::BuiltinSignature<Id>::Result>::pop(p);
}

// The message of the error a call throws, "" when it throws none; the stack is left as before
// the call when it throws.
template <srb::BuiltinId Id, class... A> std::string errorOf(srb::Processor& p, const A&... args) {
    const std::size_t before = p.operandStack.size();
    try {
        call<Id>(p, args...);
    } catch (const std::exception& e) {
        if (p.operandStack.size() != before)
            return std::string("stack changed: ") + e.what();
        return e.what();
    }
    return "";
}

} // namespace arraytest
