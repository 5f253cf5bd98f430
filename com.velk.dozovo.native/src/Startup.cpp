#include "Startup.h"

#include "Client.h"
#include "EngineThread.h"
#include "MainMessageLoop.h"

#include "browserengine/ChromiumEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace dozovo {

namespace {

constexpr const char* NO_LIBRARY_PATH = "dozovo/n: fatal - chromium initialization failed (no library path)\n";
constexpr const char* START_FAILED = "dozovo/n: fatal - chromium initialization failed\n";
// Time the browsers get to report their close at shutdown.
constexpr std::chrono::seconds CLOSE_TIMEOUT{10};

// Process-wide state. Never destroyed: the VM may end the process with the engine thread still
// running, and nothing may run down under it at exit (the engine's child dies with the process).
struct Process {
    std::atomic<int> once{0};
    std::mutex mutex; // the fields below
    RefPtr<App> app;
    std::shared_ptr<browserengine::Engine> engine;
    std::shared_ptr<EngineThread> thread;
    std::atomic<bool> running{false};
    std::mutex pumpMutex; // the pump pointer, read by schedulePumpWork on any thread
    client::MainMessageLoopExternalPump* pump = nullptr;
    std::mutex logMutex; // the log's path and severity
    std::string logFile;
    int logSeverity = 0;
};

Process& process() {
    static Process* const p = new Process;
    return *p;
}

void writeMessage(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// The profile folder, private to the user; its parents as the umask gives them.
bool makeCacheFolder(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder(path);
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), ec);
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return std::filesystem::is_directory(folder, ec);
}

// One slice of engine work and the events it queued, on the engine thread.
void engineWork() {
    Process& p = process();
    browserengine::Engine* engine = p.engine.get();
    if (engine == nullptr) {
        return;
    }
    engine->doMessageLoopWork();
    while (const auto event = engine->nextEvent()) {
        if (event->kind == browserengine::Event::Kind::ENGINE_EXITED) {
            p.running = false;
        } else if (p.app) {
            dispatchEvent(*p.app, *engine, *event);
        }
    }
}

} // namespace

browserengine::Settings engineSettings(const std::string& locale, const std::string& libraryPath,
                                       const std::string& cachePath, bool windowless, int debugPort) {
    browserengine::Settings s;
    s.subprocessPath = libraryPath + "/" + "Release/dozovo_worker";
    s.cachePath = cachePath;
    s.logFile = cachePath + "/../chromium.log";
    s.locale = locale;
    s.windowless = windowless;
    // An out-of-range port opens none.
    s.remoteDebuggingPort = debugPort > 0 && debugPort <= 65535 ? debugPort : 0;
    return s;
}

void logError(const std::string& text) {
    static constexpr int ERROR_SEVERITY = 4;
    Process& p = process();
    std::lock_guard lock(p.logMutex);
    if (p.logFile.empty() || p.logSeverity > ERROR_SEVERITY) {
        return;
    }
    const int fd = open(p.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::string line = "[ERROR:dozovo] " + text + "\n";
    const ssize_t written = write(fd, line.data(), line.size()); // one append: lines never interleave
    (void)written;
    close(fd);
}

void schedulePumpWork(std::int64_t delayMs) {
    Process& p = process();
    std::lock_guard lock(p.pumpMutex);
    if (p.pump != nullptr) {
        p.pump->OnScheduleMessagePumpWork(delayMs);
    }
}

bool initialize(const std::string& locale, const std::string& libraryPath, const std::string& cachePath,
                bool windowless, int debugPort) {
    Process& p = process();
    if (p.once.exchange(1) == 1) {
        return false;
    }
    if (libraryPath.empty()) {
        writeMessage(NO_LIBRARY_PATH);
        return false;
    }
    const browserengine::Settings settings = engineSettings(locale, libraryPath, cachePath, windowless, debugPort);

    {
        std::lock_guard logLock(p.logMutex);
        p.logFile = settings.logFile;
        p.logSeverity = settings.logSeverity;
    }
    std::lock_guard lock(p.mutex);
    p.thread = std::make_shared<EngineThread>();
    p.app = RefPtr<App>(new App(windowless));
    p.engine = &testseams::makeBrowserEngine != nullptr ? testseams::makeBrowserEngine() : nullptr;
    if (!p.engine) {
        p.engine = std::make_unique<browserengine::ChromiumEngine>();
    }
    bool started = false;
    p.thread->call(
        [&] {
            {
                std::lock_guard pumpLock(p.pumpMutex);
                p.pump = new client::MainMessageLoopExternalPump(*p.thread, engineWork);
            }
            RefPtr<App> app = p.app;
            started = makeCacheFolder(settings.cachePath) &&
                      p.engine->start(settings, [app](std::int64_t delay) { app->OnScheduleMessagePumpWork(delay); });
            if (started) {
                schedulePumpWork(0);
            } else {
                std::lock_guard pumpLock(p.pumpMutex);
                delete p.pump;
                p.pump = nullptr;
            }
        },
        browserengine::ChromiumEngine::START_TIMEOUT + EngineThread::CALL_TIMEOUT);
    if (!started) {
        p.thread->stop();
        p.thread.reset();
        writeMessage(START_FAILED);
        return false;
    }
    p.running = true;
    return true;
}

bool shutdown() {
    Process& p = process();
    std::shared_ptr<EngineThread> thread;
    std::shared_ptr<browserengine::Engine> engine;
    {
        std::lock_guard lock(p.mutex);
        thread = std::move(p.thread);
        engine = p.engine;
        p.running = false;
    }
    if (!thread) {
        return false;
    }
    thread->call([&] {
        if (p.app) {
            for (const auto& browser : p.app->browsers()) {
                engine->closeBrowser(browser->engineId, true);
            }
            // Their closes are reported before the engine stops.
            const auto end = std::chrono::steady_clock::now() + CLOSE_TIMEOUT;
            while (!p.app->browsers().empty() && engine->running() && std::chrono::steady_clock::now() < end) {
                engineWork();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            engineWork();
        }
        engine->stop();
        std::lock_guard pumpLock(p.pumpMutex);
        delete p.pump;
        p.pump = nullptr;
    });
    thread->stop();
    return true;
}

std::shared_ptr<browserengine::Engine> currentEngine() {
    Process& p = process();
    std::lock_guard lock(p.mutex);
    return p.running ? p.engine : nullptr;
}

RefPtr<App> currentApp() {
    Process& p = process();
    std::lock_guard lock(p.mutex);
    return p.app;
}

bool withEngine(const std::function<void(browserengine::Engine&)>& operation) {
    Process& p = process();
    std::shared_ptr<EngineThread> thread;
    std::shared_ptr<browserengine::Engine> engine;
    {
        std::lock_guard lock(p.mutex);
        if (!p.running || !p.thread || !p.engine) {
            return false;
        }
        thread = p.thread;
        engine = p.engine;
    }
    bool ran = false;
    const bool called = thread->call([&] {
        if (engine->running()) {
            operation(*engine);
            ran = true;
        }
    });
    return called && ran;
}

} // namespace dozovo
