#include "org_tarnwick_util/Log.h"

#include <mutex>
#include <utility>

namespace {

// Drops everything: the default logger until one is installed.
class NullLogger final : public taxx::Logger {
public:
    explicit NullLogger(const std::string& id) : taxx::Logger(id) {}

    taxx::Logger* createLogger(const std::string& id) override { return new NullLogger(id); }
    void log(bool, int, const char*, va_list) override {}
    void consoleOut(const char*, const char*, va_list) override {}
    void consoleErr(const char*, const char*, va_list) override {}
};

// Lock order: gPerNameMutex, then gDefaultMutex.
constinit std::mutex gPerNameMutex;
constinit std::mutex gDefaultMutex;

// The default logger, made at first use and released when the library unloads. Guarded by
// gDefaultMutex.
std::shared_ptr<taxx::Logger>& defaultHolder() {
    static std::shared_ptr<taxx::Logger> holder = std::make_shared<NullLogger>("nirvana logger");
    return holder;
}

// va_end on every path, also when a logger throws.
struct Arguments {
    va_list list;
    ~Arguments() { va_end(list); }
};

} // namespace

// Written and read by every logging thread: relaxed, as nothing is ordered by it.
std::atomic<bool> Log::mEnabled{true};

const bool Log::mTracing = false;

Log::Log(const std::string& name) : mName(name), mLogger(nullptr) {}

Log::Log(const Log& other) : mName(other.mName), mLogger(nullptr) {}

Log& Log::operator=(const Log& other) {
    if (this == &other) {
        return *this;
    }
    std::string name = other.mName;
    taxx::Logger* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPerNameMutex);
        mName.swap(name);
        previous = std::exchange(mLogger, nullptr);
    }
    delete previous;
    return *this;
}

Log::~Log() {
    delete mLogger;
}

std::shared_ptr<taxx::Logger> Log::getDefaultLogger(std::shared_ptr<taxx::Logger> replacement) {
    std::shared_ptr<taxx::Logger> previous;
    std::shared_ptr<taxx::Logger> current;
    {
        std::lock_guard<std::mutex> lock(gDefaultMutex);
        std::shared_ptr<taxx::Logger>& holder = defaultHolder();
        if (replacement) {
            previous = std::exchange(holder, std::move(replacement));
        }
        current = holder;
    }
    // The replaced logger dies here, outside the lock, once its last user lets go.
    return current;
}

taxx::Logger& Log::getLogger() {
    std::lock_guard<std::mutex> lock(gPerNameMutex);
    if (mLogger == nullptr) {
        mLogger = getDefaultLogger(nullptr)->createLogger(mName);
    }
    return *mLogger;
}

void Log::error(bool flag, const char* format, ...) {
    if (!mEnabled.load(std::memory_order_relaxed)) {
        return;
    }
    taxx::Logger& logger = getLogger();
    Arguments args;
    va_start(args.list, format);
    logger.log(flag, taxx::Logger::LOG_SEVERITY_ERROR, format, args.list);
}

void Log::warning(bool flag, const char* format, ...) {
    if (!mEnabled.load(std::memory_order_relaxed)) {
        return;
    }
    taxx::Logger& logger = getLogger();
    Arguments args;
    va_start(args.list, format);
    logger.log(flag, taxx::Logger::LOG_SEVERITY_WARNING, format, args.list);
}

void Log::info(bool flag, const char* format, ...) {
    if (!mEnabled.load(std::memory_order_relaxed)) {
        return;
    }
    taxx::Logger& logger = getLogger();
    Arguments args;
    va_start(args.list, format);
    logger.log(flag, taxx::Logger::LOG_SEVERITY_INFO, format, args.list);
}

void Log::consoleOut(const char* tag, const char* format, ...) {
    Arguments args;
    va_start(args.list, format);
    vconsoleOut(tag, format, args.list);
}

void Log::consoleErr(const char* tag, const char* format, ...) {
    Arguments args;
    va_start(args.list, format);
    vconsoleErr(tag, format, args.list);
}

void Log::vconsoleOut(const char* tag, const char* format, va_list args) {
    const std::shared_ptr<taxx::Logger> logger = getDefaultLogger(nullptr);
    logger->consoleOut(tag, format, args);
}

void Log::vconsoleErr(const char* tag, const char* format, va_list args) {
    const std::shared_ptr<taxx::Logger> logger = getDefaultLogger(nullptr);
    logger->consoleErr(tag, format, args);
}

void Log::enableLogger() {
    mEnabled.store(true, std::memory_order_relaxed);
}

void Log::disableLogger() {
    mEnabled.store(false, std::memory_order_relaxed);
}

void Log::setDefaultLogger(std::shared_ptr<taxx::Logger> logger) {
    getDefaultLogger(std::move(logger));
}

void Log::trace(const char*, ...) {}

void Log::vtrace(const char*, va_list) {}

void Log::hexdump(const void*, std::size_t) {}

void Log::stacktrace(int) {}
