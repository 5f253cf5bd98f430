#pragma once

#include "../interpreter/InterpreterTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "values/GCArray.h"

#include "gnrx/SRLError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <locale>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace builtintest {

// Calls the handler registered for built-in Id directly.
template <srb::BuiltinId Id, class... A> auto call(srb::Processor& p, A&&... args) {
    const auto handler = reinterpret_cast<srb::BuiltinFn<Id>>(srb::builtin_detail::gHandlerSlots[Id]);
    return handler(p, std::forward<A>(args)...);
}

inline GC::RuleString str(std::wstring text) {
    return std::make_shared<const std::wstring>(std::move(text));
}
inline GC::FloatArrayPtr floats(std::vector<double> v, std::uint64_t rows = 1) {
    return GC::makeArray<double>(std::move(v), rows);
}
inline GC::BoolArrayPtr bools(std::vector<unsigned char> v, std::uint64_t rows = 1) {
    return GC::makeArray<unsigned char>(std::move(v), rows);
}
inline GC::StringArrayPtr strings(const std::vector<std::wstring>& v, std::uint64_t rows = 1) {
    std::vector<GC::RuleString> e;
    for (const std::wstring& s : v)
        e.push_back(str(s));
    return GC::makeArray<GC::RuleString>(std::move(e), rows);
}
inline std::vector<std::wstring> texts(const GC::StringArrayPtr& a) {
    std::vector<std::wstring> out;
    for (const GC::RuleString& s : a->elements())
        out.push_back(*s);
    return out;
}
inline std::string narrow(const std::wstring& w) {
    std::string s;
    for (const wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// A processor over a loaded rule file (start rule Lot, seed 7); `/srlenv/` settings from map.
class ProcessorFixture {
public:
    explicit ProcessorFixture(const gnr::AttributeMap* map = nullptr) {
        interptest::addLot(mFile);
        mLoaded = interptest::load(mFile, map);
        mProcessor = std::make_unique<srb::Processor>(mLoaded.context, false, false);
        mProcessor->pushShape(mLoaded.shape());
    }
    srb::Processor& processor() { return *mProcessor; }
    std::vector<std::wstring> messages() const {
        std::vector<std::wstring> out;
        for (const auto& e : mProcessor->out().record.srlErrors)
            out.push_back(e->message);
        return out;
    }

private:
    srbasm::RuleFile mFile;
    interptest::Loaded mLoaded;
    std::unique_ptr<srb::Processor> mProcessor;
};

// A selector argument by its number.
struct Sel {
    std::int32_t value;
};
// An operand for a built-in: a float, a bool (pushed as an int), a string, a selector or a string
// array.
using Arg = std::variant<double, bool, std::wstring, Sel, GC::StringArrayPtr>;

inline void pushArgs(srb::Processor& p, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        if (const double* f = std::get_if<double>(&a))
            p.operandStack.pushFloat(*f);
        else if (const bool* b = std::get_if<bool>(&a))
            p.operandStack.pushInt(*b ? 1 : 0);
        else if (const std::wstring* s = std::get_if<std::wstring>(&a))
            p.operandStack.pushReference(srb::Ref(srb::RefKind::String, std::make_shared<const std::wstring>(*s)));
        else if (const Sel* v = std::get_if<Sel>(&a))
            p.operandStack.pushReference(srb::Ref(srb::RefKind::Selector, srb::SelectorValue::make(v->value, L"sel")));
        else
            p.operandStack.pushReference(srb::Ref(srb::RefKind::StringArray, std::get<GC::StringArrayPtr>(a)));
    }
}

// Pushes the arguments and runs built-in `id` on the processor's top shape.
inline void dispatch(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args) {
    pushArgs(p, args);
    p.callBuiltin(id);
}

// A processor over a loaded rule file (start rule Lot) for built-ins run on the test's own shapes.
class ShapeProcessorTest : public ::testing::Test {
protected:
    ShapeProcessorTest() {
        interptest::addLot(mFile);
        mLoaded = interptest::load(mFile);
        mProcessor = std::make_unique<srb::Processor>(mLoaded.context, false, false);
    }
    // Makes the shape the only stack entry and clears the rule errors.
    srb::Processor& on(core::Shape& shape) {
        mProcessor->shapeStack.clear();
        mProcessor->pushShape(&shape);
        mProcessor->out().record.srlErrors.clear();
        return *mProcessor;
    }
    // The rule errors' messages, of every level.
    std::vector<std::wstring> messages() const {
        std::vector<std::wstring> out;
        for (const auto& e : mProcessor->out().record.srlErrors)
            out.push_back(e->message);
        return out;
    }

    srbasm::RuleFile mFile;
    interptest::Loaded mLoaded;
    std::unique_ptr<srb::Processor> mProcessor;
};

// A global locale with a decimal comma (C++ and, where installed, the C library's) for a scope.
class DecimalCommaLocale {
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    struct WideCommaPoint : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
    };

public:
    DecimalCommaLocale()
        : mSaved(std::locale::global(
              std::locale(std::locale(std::locale::classic(), new CommaPoint), new WideCommaPoint))) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr)
                break;
        }
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_ALL, "C");
        std::locale::global(mSaved);
    }

private:
    std::locale mSaved;
};

} // namespace builtintest
