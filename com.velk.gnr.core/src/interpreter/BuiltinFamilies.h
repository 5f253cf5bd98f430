#pragma once

// The registrars of the families of built-in handlers, one per row of BuiltinFamilies.def; all
// run once when the runtime is loaded (interpreter/BuiltinHandlers.cpp). A new family is a row
// there.

namespace srb {

#define GNR_BUILTIN_FAMILY(name) void register##name##Builtins();
#include "interpreter/BuiltinFamilies.def"

} // namespace srb
