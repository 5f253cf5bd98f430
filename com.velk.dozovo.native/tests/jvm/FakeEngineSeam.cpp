// The engine seam of the tests: browser_initialize starts a FakeEngine, which the tests reach
// through fakeEngine()., and failNextStart() makes its start fail.
#include "FakeEngineSeam.h"

#include "Startup.h"

#include <cstdlib>

namespace {
browserengine::FakeEngine* gFake = nullptr;
bool gFailStart = false;
} // namespace

namespace dozovotest {

browserengine::FakeEngine* fakeEngine() {
    return gFake;
}

void failNextStart() {
    gFailStart = true;
}

} // namespace dozovotest

std::unique_ptr<browserengine::Engine> testseams::makeBrowserEngine() {
    auto engine = std::make_unique<browserengine::FakeEngine>();
    engine->failStart(gFailStart);
    gFake = engine.get();
    return engine;
}
