/*
 * Runs glewInit through the call table under a double-checked lock, so that one success serves the
 * whole process.
 */
#include "gl/GLStartup.h"

#include "gl/GLCalls.h"
#include "gl/GLErrors.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace renderer {

namespace {

std::atomic<bool> loaded{false};
// glewInit writes GLEW's process-wide pointers: two GL threads starting at once take turns.
constinit std::mutex startupMutex;

} // namespace

void initGlew(std::string& errors) {
    if (loaded.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(startupMutex);
    // A thread that waited for the lock may find the work already done.
    if (loaded.load(std::memory_order_relaxed))
        return;
    const GLenum code = gl().GlewInit();
    if (code != GLEW_OK)
        throw std::runtime_error(std::string("GLEW init error: ") +
                                 reinterpret_cast<const char*>(glewGetErrorString(code)));
    appendGLErrors("GL errors after initGlew: ", errors);
    // Stored last, so a throw above leaves it false; release pairs with the acquire load.
    loaded.store(true, std::memory_order_release);
}

} // namespace renderer
