#pragma once

#include "browserengine/FakeEngine.h"

namespace dozovotest {

// The engine the last browser_initialize made, or null; it lives until the process ends.
browserengine::FakeEngine* fakeEngine();

// Makes the next engine's start fail.
void failNextStart();

} // namespace dozovotest
