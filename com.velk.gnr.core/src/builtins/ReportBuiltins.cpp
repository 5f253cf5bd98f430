/*
 * Adds the key and value of a report call to one of three lists in the processor's output record,
 * picked by the value's type. The handlers differ in the list they name and share one template for
 * the append; registration ties them to three signatures of the same built-in name. No key is
 * looked up first, so reporting a key twice leaves two entries.
 */
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "values/GCArray.h"

#include <utility>

namespace srb {

namespace {

// roomForReports has to see the list before the new entry goes in, so it stays ahead of
// emplace_back.
template <class List, class Value> void append(List& list, GC::RuleString key, Value value) {
    core::ShapeRecord::roomForReports(list);
    list.emplace_back(std::move(key), std::move(value));
}

// Each appends (key, value) to the processor's report list of the value's type, keeping the
// popped handles themselves.
void reportBool(Processor& p, GC::RuleString key, bool value) {
    append(p.out().record.boolReports, std::move(key), value);
}

void reportString(Processor& p, GC::RuleString key, GC::RuleString value) {
    append(p.out().record.stringReports, std::move(key), std::move(value));
}

void reportFloat(Processor& p, GC::RuleString key, double value) {
    append(p.out().record.floatReports, std::move(key), value);
}

} // namespace

void registerReportBuiltins() {
    registerBuiltin<builtinId("report", "(S,Z)V")>(&reportBool);
    registerBuiltin<builtinId("report", "(S,S)V")>(&reportString);
    registerBuiltin<builtinId("report", "(S,D)V")>(&reportFloat);
}

} // namespace srb
