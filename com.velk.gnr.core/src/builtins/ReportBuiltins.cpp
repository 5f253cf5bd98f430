#include "values/GCArray.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"

namespace srb {

namespace {

// Each appends (key, value) to the processor's report list of the value's type, keeping the
// popped handles themselves.
void reportBool(Processor& p, const GC::RuleString& key, bool value) {
    p.out().record.boolReports.emplace_back(key, value);
}

void reportString(Processor& p, const GC::RuleString& key, const GC::RuleString& value) {
    p.out().record.stringReports.emplace_back(key, value);
}

void reportFloat(Processor& p, const GC::RuleString& key, double value) {
    p.out().record.floatReports.emplace_back(key, value);
}

} // namespace

void registerReportBuiltins() {
    registerBuiltin<builtinId("report", "(S,Z)V")>(&reportBool);
    registerBuiltin<builtinId("report", "(S,S)V")>(&reportString);
    registerBuiltin<builtinId("report", "(S,D)V")>(&reportFloat);
}

} // namespace srb
