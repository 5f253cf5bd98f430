#include "runtime/BuiltinShader.h"

#include <atomic>

namespace runtime {

namespace {

constinit std::atomic<BuiltinShaderTestHook> testHook{nullptr};

} // namespace

void initBuiltinShader() {
    if (const BuiltinShaderTestHook hook = testHook.load())
        hook();
    // The material model has no built-in shader to set up yet.
}

void setBuiltinShaderTestHook(BuiltinShaderTestHook hook) {
    testHook.store(hook);
}

} // namespace runtime
