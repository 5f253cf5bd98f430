#pragma once

namespace gnrtest {

// A function that start-up calls before it sets up the built-in shader (null for none), through
// the runtime's test seam testseams::beforeBuiltinShader, which this library defines.
void setBuiltinShaderHook(void (*hook)());

} // namespace gnrtest
