#include "runtime/BuiltinShader.h"

#include "geometry/MaterialAttributes.h"

#include <atomic>

namespace runtime {

namespace {

constinit std::atomic<BuiltinShaderTestHook> testHook{nullptr};

} // namespace

void initBuiltinShader() {
    if (const BuiltinShaderTestHook hook = testHook.load())
        hook();
    core::defineBuiltinShader();
}

void setBuiltinShaderTestHook(BuiltinShaderTestHook hook) {
    testHook.store(hook);
}

} // namespace runtime
