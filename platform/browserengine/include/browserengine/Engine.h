#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace browserengine {

// What the engine is started with.
struct Settings {
    std::string subprocessPath; // the helper program of the engine's own processes
    std::string cachePath;      // the profile folder; the caller creates it
    std::string logFile;        // the engine's log, opened for appending
    std::string locale;         // the pages' language; empty: the engine's default
    bool windowless = false;
    bool persistSessionCookies = true;
    bool persistUserPreferences = true;
    int logSeverity = 4;        // errors only
    int remoteDebuggingPort = 0; // 0: no remote debugging; otherwise bound to loopback
};

// Something the engine reports; drained from the event queue on the thread that pumps it.
struct Event {
    enum class Kind {
        ENGINE_EXITED, // the engine went away on its own; every later operation fails
    };
    Kind kind = Kind::ENGINE_EXITED;
};

// The browser engine as the embedding library drives it: started once, pumped on one thread
// (doMessageLoopWork), stopped once. `ScheduleWork` asks the host to pump again after the given
// delay in milliseconds; the engine may call it from any of its threads.
class Engine {
public:
    using ScheduleWork = std::function<void(std::int64_t delayMs)>;

    virtual ~Engine() = default;

    // Starts the engine; false when it did not start (nothing is left running then).
    virtual bool start(const Settings& settings, ScheduleWork schedule) = 0;
    // Stops the engine and everything it started; idempotent.
    virtual void stop() = 0;
    // One slice of the engine's own work on the pumping thread.
    virtual void doMessageLoopWork() = 0;
    // The next queued event, if any.
    virtual std::optional<Event> nextEvent() = 0;
    // Whether the engine runs (started, not stopped, not gone).
    virtual bool running() const = 0;
};

} // namespace browserengine
