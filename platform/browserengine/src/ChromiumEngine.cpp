#include "browserengine/ChromiumEngine.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace browserengine {

namespace {

// Time the engine gets to close itself through the protocol at stop before it is killed.
constexpr std::chrono::milliseconds CLOSE_TIMEOUT{5000};
constexpr std::chrono::milliseconds EXIT_TIMEOUT{10000};

// A descriptor number at or above 10 (close-on-exec), so that the child's dup2 onto 2, 3 and 4
// never overwrites a source that sits there.
int highDescriptor(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

// Writes all of `data`; SIGPIPE is blocked for the write and a pending one consumed, so a gone
// child is an error answer here, not the end of the process.
bool writeAll(int fd, const std::string& data) {
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = true;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            if (errno == EPIPE) {
                const timespec zero{0, 0};
                sigtimedwait(&pipeSet, nullptr, &zero);
            }
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

} // namespace

struct ChromiumEngine::State {
    struct Pending {
        bool done = false;
        bool ok = false;
        std::string result;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::mutex writeMutex;
    pid_t pid = 0;
    int commandFd = -1;
    int replyFd = -1;
    bool alive = false;
    bool readerDone = true;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, Pending*> pending;
    std::deque<Event> events;
    ScheduleWork schedule;
    std::thread reader;

    void read();
    void handle(const std::string& message);
    void failAll();
};

void ChromiumEngine::State::handle(const std::string& message) {
    const nlohmann::json j = nlohmann::json::parse(message, nullptr, false);
    if (!j.is_object()) {
        return;
    }
    const auto id = j.find("id");
    if (id != j.end() && id->is_number_unsigned()) {
        std::lock_guard lock(mutex);
        const auto it = pending.find(id->get<std::uint64_t>());
        if (it == pending.end()) {
            return; // timed out already
        }
        Pending& p = *it->second;
        p.done = true;
        const auto result = j.find("result");
        p.ok = j.find("error") == j.end() && result != j.end();
        if (p.ok) {
            p.result = result->dump();
        }
        changed.notify_all();
    }
    // Events are translated by the operations that ask for them.
}

void ChromiumEngine::State::failAll() {
    for (auto& [id, p] : pending) {
        p->done = true;
        p->ok = false;
    }
    changed.notify_all();
}

void ChromiumEngine::State::read() {
    std::string buffer;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(replyFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
            handle(buffer.substr(start, end - start));
        }
        buffer.erase(0, start);
    }
    // The pipe ended: the engine is gone (or being stopped). Its whole group goes with it.
    ScheduleWork notify;
    {
        std::lock_guard lock(mutex);
        const bool wasAlive = alive;
        alive = false;
        failAll();
        if (pid > 0) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (wasAlive) {
            events.push_back(Event{Event::Kind::ENGINE_EXITED});
            notify = schedule;
        }
        readerDone = true;
        changed.notify_all();
    }
    if (notify) {
        notify(0);
    }
}

ChromiumEngine::ChromiumEngine() : mState(std::make_shared<State>()) {}

ChromiumEngine::~ChromiumEngine() {
    stop();
}

std::vector<std::string> ChromiumEngine::commandLine(const Settings& settings) {
    const char* program = std::getenv(CHROMIUM_PROGRAM_VARIABLE);
    std::vector<std::string> args{program != nullptr && *program != '\0' ? program : DEFAULT_CHROMIUM_PROGRAM,
                                  "--headless=new",
                                  "--remote-debugging-pipe",
                                  "--user-data-dir=" + settings.cachePath,
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--enable-logging=stderr",
                                  "--log-level=2"};
    // Chromium refuses to run as root with its sandbox; everyone else keeps it.
    if (geteuid() == 0) {
        args.emplace_back("--no-sandbox");
    }
    if (settings.remoteDebuggingPort > 0 && settings.remoteDebuggingPort <= 65535) {
        // Chromium binds the port to 127.0.0.1 unless told another address, which it never is.
        args.push_back("--remote-debugging-port=" + std::to_string(settings.remoteDebuggingPort));
    }
    if (!settings.locale.empty()) {
        args.push_back("--accept-lang=" + settings.locale);
    }
    return args;
}

bool ChromiumEngine::start(const Settings& settings, ScheduleWork schedule) {
    State& s = *mState;
    {
        std::lock_guard lock(s.mutex);
        if (s.alive || !s.readerDone) {
            return false;
        }
    }
    const int logFd = open(settings.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) {
        return false;
    }
    const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int commands[2] = {-1, -1};
    int replies[2] = {-1, -1};
    if (nullFd < 0 || pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) {
        for (int fd : {logFd, nullFd, commands[0], commands[1], replies[0], replies[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return false;
    }
    const int childLog = highDescriptor(logFd);
    const int childNull = highDescriptor(nullFd);
    const int childCommands = highDescriptor(commands[0]);
    const int childReplies = highDescriptor(replies[1]);

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    const std::vector<std::string> args = commandLine(settings);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(1);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dup2(childNull, 0) < 0 || dup2(childNull, 1) < 0 || dup2(childLog, 2) < 0 ||
            dup2(childCommands, 3) < 0 || dup2(childReplies, 4) < 0) {
            _exit(127);
        }
        close_range(5, ~0U, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (int fd : {childLog, childNull, childCommands, childReplies}) {
        close(fd);
    }
    if (pid < 0) {
        close(commands[1]);
        close(replies[0]);
        return false;
    }
    setpgid(pid, pid); // also here, so the group exists whichever side runs first

    {
        std::lock_guard lock(s.mutex);
        s.pid = pid;
        s.commandFd = commands[1];
        s.replyFd = replies[0];
        s.alive = true;
        s.readerDone = false;
        s.schedule = std::move(schedule);
    }
    s.reader = std::thread([state = mState] { state->read(); });

    if (!command("Browser.getVersion", "{}", "", START_TIMEOUT)) {
        {
            std::lock_guard lock(s.mutex);
            s.schedule = nullptr; // a start that failed reports no exit
        }
        stop();
        return false;
    }
    return true;
}

void ChromiumEngine::stop() {
    State& s = *mState;
    bool wasAlive = false;
    {
        std::lock_guard lock(s.mutex);
        wasAlive = s.alive;
        s.schedule = nullptr; // a stop is no exit to report
    }
    if (wasAlive) {
        command("Browser.close", "{}", "", CLOSE_TIMEOUT);
        std::unique_lock lock(s.mutex);
        s.changed.wait_for(lock, EXIT_TIMEOUT, [&] { return s.readerDone; });
    }
    {
        std::lock_guard lock(s.mutex);
        if (!s.readerDone && s.pid > 0) {
            kill(-s.pid, SIGKILL); // the reader sees the pipe end, reaps and finishes
        }
    }
    if (s.reader.joinable()) {
        s.reader.join();
    }
    std::lock_guard lock(s.mutex);
    for (int* fd : {&s.commandFd, &s.replyFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
    s.pid = 0;
    s.alive = false;
}

void ChromiumEngine::doMessageLoopWork() {}

std::optional<Event> ChromiumEngine::nextEvent() {
    std::lock_guard lock(mState->mutex);
    if (mState->events.empty()) {
        return std::nullopt;
    }
    Event event = mState->events.front();
    mState->events.pop_front();
    return event;
}

bool ChromiumEngine::running() const {
    std::lock_guard lock(mState->mutex);
    return mState->alive;
}

pid_t ChromiumEngine::pid() const {
    std::lock_guard lock(mState->mutex);
    return mState->alive ? mState->pid : 0;
}

std::optional<std::string> ChromiumEngine::command(const std::string& method, const std::string& params,
                                                   const std::string& sessionId, std::chrono::milliseconds timeout) {
    State& s = *mState;
    nlohmann::json message{{"method", method}};
    nlohmann::json parsed = nlohmann::json::parse(params, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    message["params"] = std::move(parsed);
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    State::Pending pending;
    std::uint64_t id = 0;
    int fd = -1;
    {
        std::lock_guard lock(s.mutex);
        if (!s.alive) {
            return std::nullopt;
        }
        id = s.nextId++;
        s.pending.emplace(id, &pending);
        fd = s.commandFd;
    }
    message["id"] = id;
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\0');
    bool written = false;
    {
        std::lock_guard lock(s.writeMutex);
        written = writeAll(fd, text);
    }
    std::unique_lock lock(s.mutex);
    if (written) {
        s.changed.wait_for(lock, timeout, [&] { return pending.done; });
    }
    s.pending.erase(id);
    if (!pending.done || !pending.ok) {
        return std::nullopt;
    }
    return std::move(pending.result);
}

} // namespace browserengine
