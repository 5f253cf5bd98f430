// The built-in dispatch: one generated thunk per id takes the arguments off the operand stack by
// the id's descriptor (last first, each checked for its kind, floats through the float check
// where the table asks for it), calls the registered handler with typed arguments and pushes its
// result.

#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "operations/OperationSupport.h"

#include "rulefile/SelectorValue.h"
#include "shape/SplitNode.h"
#include "values/GCArray.h"

#include "util/base/StringConversion.h"

#include <array>
#include <string>
#include <tuple>
#include <utility>

namespace srb {

namespace {

using builtin_detail::gHandlerSlots;

std::string builtinText(BuiltinId id) {
    const BuiltinEntry& b = BuiltinTable[static_cast<std::size_t>(id)];
    return std::string(b.name) + std::string(b.descriptor) + " (id " + std::to_string(id) + ")";
}

[[noreturn, gnu::cold]] void wrongArgument(BuiltinId id, std::size_t position, const char* expected) {
    throw BadCode("argument " + std::to_string(position) + " of built-in " + builtinText(id) + " is not " + expected);
}

[[noreturn, gnu::cold]] void missingArguments(BuiltinId id) {
    throw BadCode("built-in " + builtinText(id) + " called with too few arguments on the operand stack");
}

[[noreturn, gnu::cold]] void noResult(BuiltinId id) {
    throw std::logic_error("built-in " + builtinText(id) + " returned no value");
}

[[noreturn, gnu::cold]] void notYetBuilt(Processor& p, BuiltinId id) {
    const BuiltinEntry& b = BuiltinTable[static_cast<std::size_t>(id)];
    p.addSRLError(L"built-in " + std::to_wstring(id) + L" " + util::fromOSNarrow(std::string(b.descriptor)) +
                  L" is not yet built, aborting operation.");
    throw std::runtime_error("Built-in " + std::string(b.name) + std::string(b.descriptor) + " (id " +
                             std::to_string(id) + ") is not yet built.");
}

// The reference kind a value code is carried as, and what a mismatch message calls it.
constexpr RefKind refKindOf(ValueCode c) {
    switch (c) {
    case ValueCode::Selector:
        return RefKind::Selector;
    case ValueCode::String:
        return RefKind::String;
    case ValueCode::FloatArray:
        return RefKind::FloatArray;
    case ValueCode::BoolArray:
        return RefKind::BoolArray;
    case ValueCode::StringArray:
        return RefKind::StringArray;
    case ValueCode::SplitNode:
        return RefKind::SplitNode;
    case ValueCode::FloatVector:
        return RefKind::FloatVector;
    case ValueCode::BoolVector:
        return RefKind::ByteVector;
    case ValueCode::IntVector:
        return RefKind::IntVector;
    case ValueCode::StringVector:
        return RefKind::StringVector;
    default:
        return RefKind::ArrayVector;
    }
}

constexpr RefKind vectorElementKind(ValueCode c) {
    switch (c) {
    case ValueCode::FloatArrayVector:
        return RefKind::FloatArray;
    case ValueCode::BoolArrayVector:
        return RefKind::BoolArray;
    case ValueCode::StringArrayVector:
        return RefKind::StringArray;
    default:
        return RefKind::Null;
    }
}

constexpr const char* kindName(ValueCode c) {
    switch (c) {
    case ValueCode::Float:
        return "a float";
    case ValueCode::Bool:
        return "a bool";
    case ValueCode::Int:
        return "an int";
    case ValueCode::Selector:
        return "a selector";
    case ValueCode::String:
        return "a string";
    case ValueCode::FloatArray:
        return "a float array";
    case ValueCode::BoolArray:
        return "a bool array";
    case ValueCode::StringArray:
        return "a string array";
    case ValueCode::SplitNode:
        return "a split node";
    default:
        return "an array of the literal's kind";
    }
}

// Null is a value only where the built-ins expect it: the lists of array literals (a nested
// literal passes absent lists) and split nodes, whose built-ins report a null node themselves.
constexpr bool nullAllowed(ValueCode c) {
    return c == ValueCode::SplitNode || c >= ValueCode::FloatVector;
}

// Moves the typed pointer out of the reference without touching the count.
template <class T> std::shared_ptr<T> takeShared(Ref& r) {
    T* raw = static_cast<T*>(r.ptr.get());
    return std::shared_ptr<T>(std::move(r.ptr), raw);
}

template <BuiltinId Id, std::size_t K> auto popArgument(Processor& p) {
    using Sig = BuiltinSignature<Id>;
    constexpr ValueCode code = Sig::template arg<K>;
    constexpr std::size_t position = K + 1;
    constexpr bool checked = BuiltinTable[Id].floatCheck;
    OperandStack& s = p.operandStack;
    if constexpr (code == ValueCode::Float) {
        if (s.tags.back() != OperandStack::FLOAT)
            wrongArgument(Id, position, kindName(code));
        const double v = s.popFloat();
        if constexpr (checked)
            return p.checkFloat(v, static_cast<std::int32_t>(position), false);
        else
            return v;
    } else if constexpr (code == ValueCode::Bool || code == ValueCode::Int) {
        if (s.tags.back() != OperandStack::INT)
            wrongArgument(Id, position, kindName(code));
        const std::int32_t v = s.popInt();
        if constexpr (code == ValueCode::Bool)
            return v != 0;
        else
            return v;
    } else {
        if (s.tags.back() != OperandStack::REFERENCE)
            wrongArgument(Id, position, kindName(code));
        Ref r = s.popReference();
        using Held = typename ArgTraits<Id, K>::Held;
        if (r.kind != refKindOf(code)) {
            if (!(r.kind == RefKind::Null && nullAllowed(code)))
                wrongArgument(Id, position, kindName(code));
            if constexpr (code == ValueCode::Selector)
                return Held(0); // unreachable: selectors are never null
            else
                return Held();
        }
        if constexpr (code == ValueCode::Selector) {
            return Held(static_cast<const SelectorValue*>(r.ptr.get())->value()); // released here
        } else if constexpr (vectorElementKind(code) != RefKind::Null) {
            if (static_cast<const RefVector*>(r.ptr.get())->elementKind != vectorElementKind(code))
                wrongArgument(Id, position, kindName(code));
            return takeShared<RefVector>(r);
        } else if constexpr (code == ValueCode::FloatArray && checked) {
            return p.checkFloatArray(takeShared<const GC::FloatArray>(r), static_cast<std::int32_t>(position));
        } else {
            return takeShared<typename Held::element_type>(r);
        }
    }
}

template <ValueCode C, class T> void pushResult(Processor& p, BuiltinId id, T&& value) {
    OperandStack& s = p.operandStack;
    if constexpr (C == ValueCode::Float) {
        s.pushFloat(value);
    } else if constexpr (C == ValueCode::Bool) {
        s.pushInt(value ? 1 : 0);
    } else if constexpr (C == ValueCode::Int) {
        s.pushInt(value);
    } else {
        if (!value)
            noResult(id);
        s.pushReference(Ref(refKindOf(C), std::move(value)));
    }
}

// The arguments must lie above the current frame's locals.
void requireArguments(const Processor& p, BuiltinId id, std::size_t n) {
    const std::size_t base = p.frameStack.empty() ? 0 : static_cast<std::size_t>(p.frameStack.back()->base);
    if (p.operandStack.size() < base + n)
        missingArguments(id);
}

// The current shape and its geometry before a built-in without result (every shape operation)
// runs: a geometry the built-in installs on that shape is held to the geometry budget, so that no
// operation has to remember it. A geometry edited in place keeps its faces.
class InstalledGeometry {
public:
    explicit InstalledGeometry(const Processor& p)
        : mShape(p.shapeStack.empty() ? nullptr : p.shapeStack.back().get()),
          mGeometry(mShape != nullptr ? mShape->geometry.get() : nullptr) {}

    void check(Processor& p, BuiltinId id) const {
        if (mShape != nullptr && !p.shapeStack.empty() && p.shapeStack.back().get() == mShape &&
            mShape->geometry.get() != mGeometry)
            checkBudget(p, id);
    }

private:
    [[gnu::cold]] void checkBudget(Processor& p, BuiltinId id) const {
        core::ops::checkGeometryBudget(p, std::string(BuiltinTable[static_cast<std::size_t>(id)].name),
                                       core::ops::budgetedFaces(mShape->geometry.get()));
    }

    const core::Shape* mShape;
    const util::Geometry* mGeometry;
};

template <BuiltinId Id, std::size_t... K> void callHandler(Processor& p, std::index_sequence<K...>) {
    using Sig = BuiltinSignature<Id>;
    constexpr std::size_t n = sizeof...(K);
    requireArguments(p, Id, n);
    // Arguments are held here until the result has been pushed, the last first: the braced list
    // pops them in order. A handler that receives them by value takes them over.
    std::tuple<typename ArgTraits<Id, n - 1 - K>::Held...> reversed{popArgument<Id, n - 1 - K>(p)...};
    const auto handler = reinterpret_cast<typename Sig::Fn>(gHandlerSlots[Id]);
    if (handler == nullptr)
        notYetBuilt(p, Id);
    if constexpr (Sig::result == ValueCode::Void) {
        const InstalledGeometry installed(p);
        handler(p, std::move(std::get<n - 1 - K>(reversed))...);
        installed.check(p, Id);
    } else
        pushResult<Sig::result>(p, Id, handler(p, std::move(std::get<n - 1 - K>(reversed))...));
}

template <BuiltinId Id> void thunk(Processor& p) {
    if constexpr (Id == builtinId("bool", "(Z)Z")) {
        requireArguments(p, Id, 1);
        OperandStack& s = p.operandStack;
        if (s.tags.back() != OperandStack::INT)
            wrongArgument(Id, 1, "an int");
        s.ints.back() = s.ints.back() != 0 ? 1 : 0;
    } else if constexpr (Id == builtinId("_$float", "(D)D")) {
        requireArguments(p, Id, 1);
        if (p.operandStack.tags.back() != OperandStack::FLOAT)
            wrongArgument(Id, 1, "a float");
    } else {
        callHandler<Id>(p, std::make_index_sequence<BuiltinSignature<Id>::arity>{});
    }
}

using Thunk = void (*)(Processor&);

template <std::size_t... I> constexpr std::array<Thunk, kBuiltinCount> makeThunks(std::index_sequence<I...>) {
    return {&thunk<static_cast<BuiltinId>(I)>...};
}

constexpr std::array<Thunk, kBuiltinCount> kThunks = makeThunks(std::make_index_sequence<kBuiltinCount>{});

} // namespace

void Processor::callBuiltin(std::int32_t builtinId) {
    const std::uint32_t saved = builtinOperation;
    const auto id = static_cast<std::uint32_t>(builtinId);
    builtinOperation = id;
    if (id < static_cast<std::uint32_t>(kBuiltinCount))
        kThunks[id](*this);
    builtinOperation = saved;
}

std::wstring Processor::getBuiltinName(std::uint32_t builtinId) {
    if (builtinId >= static_cast<std::uint32_t>(kBuiltinCount))
        return {};
    const std::string_view name = BuiltinTable[builtinId].name;
    return std::wstring(name.begin(), name.end());
}

} // namespace srb
