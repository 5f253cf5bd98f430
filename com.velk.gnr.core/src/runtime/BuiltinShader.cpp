#include "runtime/BuiltinShader.h"

#include <atomic>

namespace runtime {

namespace {

constinit std::atomic<BuiltinShaderTestHook> testHook{nullptr};

} // namespace

void initBuiltinShader() {
    if (const BuiltinShaderTestHook hook = testHook.load())
        hook();
    // The built-in shader and its default material are installed when the library loads
    // (geometry/BuiltinShader.cpp); start-up has nothing further to set up.
}

void setBuiltinShaderTestHook(BuiltinShaderTestHook hook) {
    testHook.store(hook);
}

} // namespace runtime
