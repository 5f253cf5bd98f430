#pragma once

namespace runtime {

// Sets up the built-in material shader during start-up; throws on failure, which fails the
// start. It must be able to run again after a failed start.
void initBuiltinShader();

// Tests only: a function that initBuiltinShader calls first (null for none), so a test can make
// start-up fail at its last step.
using BuiltinShaderTestHook = void (*)();
void setBuiltinShaderTestHook(BuiltinShaderTestHook hook);

} // namespace runtime
