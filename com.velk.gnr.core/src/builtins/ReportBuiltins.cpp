#include "values/GCArray.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"

#include <utility>

namespace srb {

namespace {

// A run that reports mostly reports a few values: one allocation for them, not a doubling from one.
template <class List, class Value> void append(List& list, const GC::RuleString& key, Value&& value) {
    if (list.capacity() == 0)
        list.reserve(4);
    list.emplace_back(key, std::forward<Value>(value));
}

// Each appends (key, value) to the processor's report list of the value's type, keeping the
// popped handles themselves.
void reportBool(Processor& p, const GC::RuleString& key, bool value) {
    append(p.out().record.boolReports, key, value);
}

void reportString(Processor& p, const GC::RuleString& key, const GC::RuleString& value) {
    append(p.out().record.stringReports, key, value);
}

void reportFloat(Processor& p, const GC::RuleString& key, double value) {
    append(p.out().record.floatReports, key, value);
}

} // namespace

void registerReportBuiltins() {
    registerBuiltin<builtinId("report", "(S,Z)V")>(&reportBool);
    registerBuiltin<builtinId("report", "(S,S)V")>(&reportString);
    registerBuiltin<builtinId("report", "(S,D)V")>(&reportFloat);
}

} // namespace srb
