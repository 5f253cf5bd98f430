#pragma once

#include "App.h"

#include "browserengine/Engine.h"
#include "util/base/TestSeam.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace testseams {
// The engine browser_initialize starts; without a definition, headless Chromium.
GNR_TEST_SEAM std::unique_ptr<browserengine::Engine> makeBrowserEngine();
} // namespace testseams

namespace dozovo {

// The settings browser_initialize starts the engine with.
browserengine::Settings engineSettings(const std::string& locale, const std::string& libraryPath,
                                       const std::string& cachePath, bool windowless, int debugPort);

// Starts the engine once per process; false for every later call and when it did not start (the
// message is written here).
bool initialize(const std::string& locale, const std::string& libraryPath, const std::string& cachePath,
                bool windowless, int debugPort);

// Closes every browser, stops the engine, deletes the pump; false when no engine was started.
bool shutdown();

// The application object, null before the first initialize created it.
RefPtr<App> currentApp();

// Runs `operation` with the running engine on the engine thread and answers whether it ran: false
// before a successful start, after shutdown, when the engine is gone or the thread did not take
// the work in time.
bool withEngine(const std::function<void(browserengine::Engine&)>& operation);

// The running engine (for the answers that may come from any thread), or null.
std::shared_ptr<browserengine::Engine> currentEngine();

// Appends a line of error severity to the engine's log file (when its severity admits errors).
void logError(const std::string& text);

// The pump's request for work, from any thread; nothing without a pump.
void schedulePumpWork(std::int64_t delayMs);

} // namespace dozovo
