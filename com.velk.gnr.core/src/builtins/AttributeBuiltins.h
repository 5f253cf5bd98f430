#pragma once

#include "values/GCArray.h"

#include <cstdint>
#include <string>

namespace srb {

class Processor;

// A handle or seed argument as a 32-bit integer: truncated toward zero, saturated at the int
// range, NaN as 0 (the "no value" handle).
std::int32_t handleFromDouble(double value);

// The `set` built-ins of one value (also what local edits apply through).
void setFloatAttribute(Processor& p, const GC::RuleString& name, double value);
void setStringAttribute(Processor& p, const GC::RuleString& name, const GC::RuleString& value);
void setBoolAttribute(Processor& p, const GC::RuleString& name, bool value);

// A rule method's name as users see it: the text after the first "$", further "$" as ".".
std::wstring ruleDisplayName(const std::wstring& methodName);

} // namespace srb
