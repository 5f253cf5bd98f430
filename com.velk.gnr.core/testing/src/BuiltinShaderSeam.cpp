#include "gnrtest/BuiltinShaderSeam.h"

#include "runtime/BuiltinShader.h"

#include <atomic>

namespace {

constinit std::atomic<void (*)()> gHook{nullptr};

} // namespace

void gnrtest::setBuiltinShaderHook(void (*hook)()) {
    gHook.store(hook);
}

void testseams::beforeBuiltinShader() {
    if (void (*hook)() = gHook.load())
        hook();
}
