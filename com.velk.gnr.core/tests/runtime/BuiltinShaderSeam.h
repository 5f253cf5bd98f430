#pragma once

namespace runtimetest {

// A function that start-up calls before it sets up the built-in shader (null for none), through
// the runtime's test seam testseams::beforeBuiltinShader, which this executable defines.
void setBuiltinShaderHook(void (*hook)());

} // namespace runtimetest
