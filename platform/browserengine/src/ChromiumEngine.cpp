#include "browserengine/ChromiumEngine.h"

#include "browserengine/PngFrame.h"
#include "util/base/Base64.h"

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
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <set>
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
    // Requests answered through a handler, called on the reader under `mutex` (it only queues).
    std::map<std::uint64_t, std::function<void(bool ok, const nlohmann::json& result)>> replyHandlers;
    std::string cookieSession; // a blank page's session for the cookie methods
    std::string cookieTarget;
    std::string sessionCookieFile; // where session cookies are kept between runs
    std::deque<Event> events;
    ScheduleWork schedule;
    std::thread reader;

    struct Browser {
        std::string targetId;
        std::string sessionId;
        std::string mainFrameId;
        std::string mainFrameUrl;
        std::string title;
        bool titleSeen = false;
        std::set<std::string> loadingFrames;
        std::map<std::string, std::pair<std::string, std::string>> documents; // request id: frame, URL
        std::map<std::string, std::string> paused;                            // paused request id: its headers' JSON
        std::optional<Request> override; // the method, body and headers of the next main-frame request
        std::string overrideUrl;
    };
    int nextBrowser = 1;
    std::map<int, Browser> browsers;
    std::chrono::steady_clock::time_point lastTitlePoll{};
    // Requests that wait for nothing (ids above this are never in `pending`).
    std::vector<std::string> toClose; // popup targets, closed by the reader's caller

    void read();
    void handle(const std::string& message);
    void handleEvent(const std::string& method, const nlohmann::json& params, const std::string& sessionId,
                     std::vector<std::string>& closeTargets);
    int browserOfSession(const std::string& sessionId) const;
    int browserOfTarget(const std::string& targetId) const;
    void queue(Event event);
    void failAll();
    // A request answered through `handler` on the reader (false and an empty object: no answer).
    void sendThen(const std::string& method, const nlohmann::json& params, const std::string& sessionId,
                  std::function<void(bool, const nlohmann::json&)> handler);
};

int ChromiumEngine::State::browserOfSession(const std::string& sessionId) const {
    for (const auto& [id, b] : browsers) {
        if (!sessionId.empty() && b.sessionId == sessionId) {
            return id;
        }
    }
    return 0;
}

int ChromiumEngine::State::browserOfTarget(const std::string& targetId) const {
    for (const auto& [id, b] : browsers) {
        if (b.targetId == targetId) {
            return id;
        }
    }
    return 0;
}

void ChromiumEngine::State::queue(Event event) {
    events.push_back(std::move(event));
}

namespace {

// Readers of the child's JSON that never throw: a missing member or one of another type (the
// child's messages are outside input) gives the fallback.
std::string str(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const nlohmann::json& objectOf(const nlohmann::json& j, const char* key) {
    static const nlohmann::json EMPTY = nlohmann::json::object();
    const auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : EMPTY;
}

const nlohmann::json& arrayOf(const nlohmann::json& j, const char* key) {
    static const nlohmann::json EMPTY = nlohmann::json::array();
    const auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : EMPTY;
}

bool boolOf(const nlohmann::json& j, const char* key, bool fallback) {
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// An integer member inside int's range.
int intOf(const nlohmann::json& j, const char* key, int fallback) {
    const auto it = j.find(key);
    if (it == j.end()) {
        return fallback;
    }
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : fallback;
    }
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                                                            : fallback;
    }
    return fallback;
}

double numberOf(const nlohmann::json& j, const char* key, double fallback) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string hostOf(const std::string& url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos) {
        return {};
    }
    std::string authority = url.substr(colon + 3, url.find_first_of("/?#", colon + 3) - (colon + 3));
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        return authority.substr(0, authority.find(']') + 1);
    }
    return authority.substr(0, authority.find(':'));
}

int portOf(const std::string& url) {
    const std::string host = hostOf(url);
    const std::size_t at = url.find(host, url.find("://") + 3);
    if (at != std::string::npos && at + host.size() < url.size() && url[at + host.size()] == ':') {
        return std::atoi(url.c_str() + at + host.size() + 1);
    }
    return url.rfind("https:", 0) == 0 ? 443 : 80;
}

// "left=10", "top=20", "width=300", "height=200" (also x, y, screenX, screenY, innerWidth, innerHeight).
PopupFeatures popupFeatures(const nlohmann::json& list) {
    PopupFeatures f;
    if (!list.is_array()) {
        return f;
    }
    for (const auto& item : list) {
        if (!item.is_string()) {
            continue;
        }
        const std::string text = item.get<std::string>();
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string name = text.substr(0, eq);
        const int value = std::atoi(text.c_str() + eq + 1);
        if (name == "left" || name == "x" || name == "screenx") {
            f.x = value;
            f.xSet = true;
        } else if (name == "top" || name == "y" || name == "screeny") {
            f.y = value;
            f.ySet = true;
        } else if (name == "width" || name == "innerwidth") {
            f.width = value;
            f.widthSet = true;
        } else if (name == "height" || name == "innerheight") {
            f.height = value;
            f.heightSet = true;
        }
    }
    return f;
}

} // namespace

void ChromiumEngine::State::handleEvent(const std::string& method, const nlohmann::json& params,
                                        const std::string& sessionId, std::vector<std::string>& closeTargets) {
    using Kind = Event::Kind;
    if (method == "Target.targetInfoChanged" || method == "Target.targetCreated") {
        const nlohmann::json& info = objectOf(params, "targetInfo");
        const std::string targetId = str(info, "targetId");
        const int id = browserOfTarget(targetId);
        if (id != 0) {
            Browser& b = browsers[id];
            const std::string title = str(info, "title");
            if (method == "Target.targetInfoChanged" && (!b.titleSeen || title != b.title)) {
                b.title = title;
                b.titleSeen = true;
                Event e;
                e.kind = Kind::TITLE_CHANGE;
                e.browser = id;
                e.text = title;
                queue(e);
            }
        } else if (method == "Target.targetCreated" && browserOfTarget(str(info, "openerId")) != 0) {
            closeTargets.push_back(targetId); // a window a page opened anyway
        }
        return;
    }
    if (method == "Target.targetDestroyed" || method == "Target.detachedFromTarget") {
        const int id = method == "Target.targetDestroyed" ? browserOfTarget(str(params, "targetId"))
                                                          : browserOfSession(str(params, "sessionId"));
        if (id != 0) {
            browsers.erase(id);
            Event e;
            e.browser = id;
            e.kind = Kind::DO_CLOSE;
            queue(e);
            e.kind = Kind::BEFORE_CLOSE;
            queue(e);
        }
        return;
    }
    const int id = browserOfSession(sessionId);
    if (id == 0) {
        return;
    }
    Browser& b = browsers[id];
    Event e;
    e.browser = id;
    if (method == "Page.frameNavigated") {
        const nlohmann::json& frame = objectOf(params, "frame");
        e.frame = str(frame, "id");
        e.text = str(frame, "url") + str(frame, "urlFragment");
        e.mainFrame = str(frame, "parentId").empty();
        if (e.mainFrame) {
            b.mainFrameId = e.frame;
            b.mainFrameUrl = e.text;
        }
        b.loadingFrames.insert(e.frame);
        e.kind = Kind::LOAD_START;
        queue(e);
    } else if (method == "Page.frameStoppedLoading") {
        e.frame = str(params, "frameId");
        if (b.loadingFrames.erase(e.frame) != 0) {
            e.kind = Kind::LOAD_END;
            e.code = 200;
            queue(e);
        }
    } else if (method == "Page.screencastFrame") {
        e.kind = Kind::PAINT;
        e.text = str(params, "data"); // decoded by nextEvent, off the reader
        queue(e);
    } else if (method == "Page.windowOpen") {
        e.kind = Kind::POPUP_REQUEST;
        e.text = str(params, "url");
        e.popup = popupFeatures(arrayOf(params, "windowFeatures"));
        queue(e);
    } else if (method == "Fetch.requestPaused" &&
               str(objectOf(params, "request"), "url").rfind(NATIVE_CHANNEL_PREFIX, 0) == 0) {
        const nlohmann::json& request = objectOf(params, "request");
        e.kind = Kind::FUNCTION_CALL;
        e.token = str(params, "requestId");
        e.frame = str(params, "frameId");
        e.mainFrame = !e.frame.empty() && e.frame == b.mainFrameId;
        e.mainFrameUrl = b.mainFrameUrl;
        e.text = str(request, "url");
        e.method = str(request, "method");
        const nlohmann::json& headers = objectOf(request, "headers");
        for (const auto& [name, value] : headers.items()) {
            if (value.is_string() && name.size() == 6 && (name[0] == 'O' || name[0] == 'o') &&
                name.compare(1, 5, "rigin") == 0) {
                e.origin = value.get<std::string>();
            }
        }
        for (const auto& entry : arrayOf(request, "postDataEntries")) {
            std::vector<std::uint8_t> bytes;
            util::decodeBase64Strict(str(entry, "bytes"), bytes);
            e.bodyElements.emplace_back(bytes.begin(), bytes.end());
        }
        queue(e);
    } else if (method == "Fetch.requestPaused") {
        const nlohmann::json& request = objectOf(params, "request");
        e.kind = Kind::BEFORE_BROWSE;
        e.token = str(params, "requestId");
        e.frame = str(params, "frameId");
        e.text = str(request, "url");
        b.paused[e.token] = objectOf(request, "headers").dump();
        queue(e);
    } else if (method == "Fetch.authRequired") {
        const nlohmann::json& challenge = objectOf(params, "authChallenge");
        e.kind = Kind::AUTH_REQUEST;
        e.token = str(params, "requestId");
        e.frame = str(params, "frameId");
        e.text = str(challenge, "origin");
        e.isProxy = str(challenge, "source") == "Proxy";
        e.host = hostOf(e.text);
        e.port = portOf(e.text);
        e.realm = str(challenge, "realm");
        e.scheme = str(challenge, "scheme");
        // A challenge of the main frame's own navigation comes before it commits: the page asking
        // is the one being loaded.
        const bool mainFrame = e.frame.empty() || e.frame == b.mainFrameId;
        e.mainFrameUrl = mainFrame ? str(objectOf(params, "request"), "url") : b.mainFrameUrl;
        queue(e);
    } else if (method == "Network.requestWillBeSent") {
        if (str(params, "type") == "Document") {
            const nlohmann::json& request = objectOf(params, "request");
            b.documents[str(params, "requestId")] = {str(params, "frameId"), str(request, "url")};
        }
    } else if (method == "Network.loadingFinished") {
        b.documents.erase(str(params, "requestId"));
    } else if (method == "Network.loadingFailed") {
        const auto it = b.documents.find(str(params, "requestId"));
        if (it == b.documents.end()) {
            return;
        }
        std::string name = str(params, "errorText");
        if (name.rfind("net::", 0) == 0) {
            name.erase(0, 5);
        }
        e.kind = Kind::LOAD_ERROR;
        e.frame = it->second.first;
        e.text = it->second.second;
        e.errorText = name;
        e.code = boolOf(params, "canceled", false) ? -3 : errorCode(name);
        b.documents.erase(it);
        queue(e);
    }
}

void ChromiumEngine::State::handle(const std::string& message) {
    // Values nested deeper than the protocol's messages ever are dropped while parsing: copying,
    // writing or freeing a deeper tree recurses once per level.
    constexpr int MAX_DEPTH = 128;
    const nlohmann::json j = nlohmann::json::parse(
        message, [](int depth, nlohmann::json::parse_event_t, const nlohmann::json&) { return depth <= MAX_DEPTH; },
        false);
    if (!j.is_object()) {
        return;
    }
    const auto id = j.find("id");
    if (id != j.end() && id->is_number_unsigned()) {
        const auto result = j.find("result");
        const bool ok = j.find("error") == j.end() && result != j.end();
        ScheduleWork notify;
        {
            std::lock_guard lock(mutex);
            const auto it = pending.find(id->get<std::uint64_t>());
            if (it != pending.end()) {
                Pending& p = *it->second;
                p.done = true;
                p.ok = ok;
                if (p.ok) {
                    p.result = result->dump();
                }
                changed.notify_all();
                return;
            }
            const auto handler = replyHandlers.find(id->get<std::uint64_t>());
            if (handler == replyHandlers.end()) {
                return; // timed out already
            }
            static const nlohmann::json NO_RESULT = nlohmann::json::object();
            handler->second(ok, ok ? *result : NO_RESULT); // the result itself, not a copy
            replyHandlers.erase(handler);
            notify = schedule;
        }
        if (notify) {
            notify(0);
        }
        return;
    }
    const std::string method = str(j, "method");
    if (method.empty()) {
        return;
    }
    std::vector<std::string> closeTargets;
    ScheduleWork notify;
    {
        std::lock_guard lock(mutex);
        const std::size_t before = events.size();
        handleEvent(method, objectOf(j, "params"), str(j, "sessionId"), closeTargets);
        if (events.size() != before) {
            notify = schedule;
        }
        if (method == "Page.screencastFrame") {
            // Every frame is acknowledged at once: the next one comes only after.
            nlohmann::json ack{{"id", nextId++},
                               {"method", "Page.screencastFrameAck"},
                               {"params", {{"sessionId", intOf(objectOf(j, "params"), "sessionId", 0)}}},
                               {"sessionId", str(j, "sessionId")}};
            std::string text = ack.dump();
            text.push_back('\0');
            std::lock_guard writeLock(writeMutex);
            writeAll(commandFd, text);
        }
        for (const std::string& target : closeTargets) {
            // Written from here without waiting: the reader never waits for a reply.
            nlohmann::json close{
                {"id", nextId++}, {"method", "Target.closeTarget"}, {"params", {{"targetId", target}}}};
            std::string text = close.dump();
            text.push_back('\0');
            std::lock_guard writeLock(writeMutex);
            writeAll(commandFd, text);
        }
    }
    if (notify) {
        notify(0);
    }
}

void ChromiumEngine::State::failAll() {
    for (auto& [id, p] : pending) {
        p->done = true;
        p->ok = false;
    }
    for (auto& [id, handler] : replyHandlers) {
        handler(false, nlohmann::json::object());
    }
    replyHandlers.clear();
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
        // Only the new bytes are searched for the end of a message: a long one (a frame) arrives
        // in many reads.
        const std::size_t searched = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end, from = searched; (end = buffer.find('\0', from)) != std::string::npos;
             start = from = end + 1) {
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
            events.emplace_back(); // an exit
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
        if (dup2(childNull, 0) < 0 || dup2(childNull, 1) < 0 || dup2(childLog, 2) < 0 || dup2(childCommands, 3) < 0 ||
            dup2(childReplies, 4) < 0) {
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
    return startOn(pid, commands[1], replies[0], settings, std::move(schedule));
}

bool ChromiumEngine::attach(int commandFd, int replyFd, const Settings& settings, ScheduleWork schedule) {
    State& s = *mState;
    {
        std::lock_guard lock(s.mutex);
        if (s.alive || !s.readerDone) {
            return false;
        }
    }
    return startOn(0, commandFd, replyFd, settings, std::move(schedule));
}

bool ChromiumEngine::startOn(pid_t pid, int commandFd, int replyFd, const Settings& settings, ScheduleWork schedule) {
    State& s = *mState;
    {
        std::lock_guard lock(s.mutex);
        s.pid = pid;
        s.commandFd = commandFd;
        s.replyFd = replyFd;
        s.alive = true;
        s.readerDone = false;
        s.schedule = std::move(schedule);
    }
    s.reader = std::thread([state = mState] { state->read(); });

    // Target discovery reports titles and the windows pages open.
    if (!command("Browser.getVersion", "{}", "", START_TIMEOUT) ||
        !command("Target.setDiscoverTargets", R"({"discover":true})")) {
        {
            std::lock_guard lock(s.mutex);
            s.schedule = nullptr; // a start that failed reports no exit
        }
        stop();
        return false;
    }
    // Chromium drops session cookies when it stops; they are kept in the profile folder between runs.
    if (settings.persistSessionCookies && !settings.cachePath.empty()) {
        {
            std::lock_guard lock(s.mutex);
            s.sessionCookieFile = settings.cachePath + "/" + SESSION_COOKIE_FILE;
        }
        restoreSessionCookies();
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
        saveSessionCookies();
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

// Chromium reports a page's title changes in no event of a page target, so the titles are read here,
// at most every TITLE_PERIOD.
void ChromiumEngine::doMessageLoopWork() {
    static constexpr std::chrono::milliseconds TITLE_PERIOD{200};
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<int, std::string>> targets;
    {
        std::lock_guard lock(mState->mutex);
        if (!mState->alive || now - mState->lastTitlePoll < TITLE_PERIOD) {
            return;
        }
        mState->lastTitlePoll = now;
        for (const auto& [id, b] : mState->browsers) {
            targets.emplace_back(id, b.targetId);
        }
    }
    for (const auto& [id, targetId] : targets) {
        const auto info = command("Target.getTargetInfo", nlohmann::json{{"targetId", targetId}}.dump());
        if (!info) {
            continue;
        }
        const nlohmann::json j = nlohmann::json::parse(*info, nullptr, false);
        if (!j.is_object() || !j.contains("targetInfo")) {
            continue;
        }
        const std::string title = str(j["targetInfo"], "title");
        std::lock_guard lock(mState->mutex);
        const auto it = mState->browsers.find(id);
        if (it != mState->browsers.end() && (!it->second.titleSeen || it->second.title != title)) {
            it->second.title = title;
            it->second.titleSeen = true;
            Event e;
            e.kind = Event::Kind::TITLE_CHANGE;
            e.browser = id;
            e.text = title;
            mState->queue(e);
        }
    }
}

std::optional<Event> ChromiumEngine::nextEvent() {
    for (;;) {
        Event event;
        {
            std::lock_guard lock(mState->mutex);
            if (mState->events.empty()) {
                return std::nullopt;
            }
            event = std::move(mState->events.front());
            mState->events.pop_front();
        }
        if (event.kind != Event::Kind::PAINT) {
            return event;
        }
        std::vector<std::uint8_t> png;
        if (util::decodeBase64Strict(event.text, png) &&
            decodePngFrame(png.data(), png.size(), event.width, event.height, event.pixels)) {
            event.text.clear();
            return event;
        }
        // A frame that does not decode is dropped.
    }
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

void ChromiumEngine::send(const std::string& method, const std::string& params, const std::string& sessionId) {
    State& s = *mState;
    nlohmann::json parsed = nlohmann::json::parse(params, nullptr, false);
    if (!parsed.is_object()) {
        return;
    }
    nlohmann::json message{{"method", method}, {"params", std::move(parsed)}};
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    int fd = -1;
    {
        std::lock_guard lock(s.mutex);
        if (!s.alive) {
            return;
        }
        message["id"] = s.nextId++;
        fd = s.commandFd;
    }
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\0');
    std::lock_guard lock(s.writeMutex);
    writeAll(fd, text);
}

std::string ChromiumEngine::sessionOf(int browser) const {
    std::lock_guard lock(mState->mutex);
    const auto it = mState->browsers.find(browser);
    return it != mState->browsers.end() ? it->second.sessionId : std::string();
}

int ChromiumEngine::createBrowser(const BrowserSpec& spec) {
    const auto created = command("Target.createTarget", R"({"url":"about:blank"})");
    if (!created) {
        return 0;
    }
    const std::string targetId = str(nlohmann::json::parse(*created, nullptr, false), "targetId");
    const auto attached =
        command("Target.attachToTarget", nlohmann::json{{"targetId", targetId}, {"flatten", true}}.dump());
    const std::string sessionId =
        attached ? str(nlohmann::json::parse(*attached, nullptr, false), "sessionId") : std::string();
    if (targetId.empty() || sessionId.empty()) {
        if (!targetId.empty()) {
            command("Target.closeTarget", nlohmann::json{{"targetId", targetId}}.dump());
        }
        return 0;
    }
    int id = 0;
    {
        std::lock_guard lock(mState->mutex);
        id = mState->nextBrowser++;
        State::Browser& b = mState->browsers[id];
        b.targetId = targetId;
        b.sessionId = sessionId;
        b.mainFrameId = targetId; // a page target's main frame has the target's id
    }
    nlohmann::json metrics{{"width", spec.width}, {"height", spec.height}, {"deviceScaleFactor", 1}, {"mobile", false}};
    nlohmann::json fetch{{"patterns",
                          {{{"urlPattern", std::string(NATIVE_CHANNEL_PREFIX) + "*"}, {"requestStage", "Request"}},
                           {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}}},
                         {"handleAuthRequests", true}};
    bool ok = command("Page.enable", "{}", sessionId) && command("Network.enable", "{}", sessionId) &&
              command("Fetch.enable", fetch.dump(), sessionId) &&
              command("Emulation.setDeviceMetricsOverride", metrics.dump(), sessionId);
    if (ok && spec.windowless) {
        ok = command("Page.startScreencast", R"({"format":"png","everyNthFrame":1})", sessionId).has_value();
    }
    if (ok && spec.backgroundColor != 0) {
        const std::uint32_t c = spec.backgroundColor;
        nlohmann::json color{
            {"color",
             {{"r", (c >> 16) & 0xFF}, {"g", (c >> 8) & 0xFF}, {"b", c & 0xFF}, {"a", ((c >> 24) & 0xFF) / 255.0}}}};
        ok = command("Emulation.setDefaultBackgroundColorOverride", color.dump(), sessionId).has_value();
    }
    if (!ok) {
        {
            std::lock_guard lock(mState->mutex);
            mState->browsers.erase(id);
        }
        command("Target.closeTarget", nlohmann::json{{"targetId", targetId}}.dump());
        return 0;
    }
    if (!spec.url.empty()) {
        loadURL(id, "", spec.url);
    }
    return id;
}

void ChromiumEngine::closeBrowser(int browser, bool) {
    std::string targetId;
    {
        std::lock_guard lock(mState->mutex);
        const auto it = mState->browsers.find(browser);
        if (it == mState->browsers.end()) {
            return;
        }
        targetId = it->second.targetId;
    }
    send("Target.closeTarget", nlohmann::json{{"targetId", targetId}}.dump(), "");
}

void ChromiumEngine::loadURL(int browser, const std::string& frame, const std::string& url) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    nlohmann::json params{{"url", url}};
    if (!frame.empty()) {
        params["frameId"] = frame;
    }
    // Not waited for: the navigation's own request pauses until the pump answers it.
    send("Page.navigate", params.dump(), session);
}

void ChromiumEngine::loadRequest(int browser, const Request& request) {
    std::string session;
    {
        std::lock_guard lock(mState->mutex);
        const auto it = mState->browsers.find(browser);
        if (it == mState->browsers.end()) {
            return;
        }
        it->second.override = request;
        it->second.overrideUrl = request.url;
        session = it->second.sessionId;
    }
    send("Page.navigate", nlohmann::json{{"url", request.url}}.dump(), session);
}

std::optional<std::string> ChromiumEngine::getSource(int browser, std::chrono::milliseconds timeout) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return std::nullopt;
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    const auto document = command("DOM.getDocument", R"({"depth":0})", session, timeout);
    if (!document) {
        return std::nullopt;
    }
    const nlohmann::json root = nlohmann::json::parse(*document, nullptr, false);
    if (!root.is_object() || !root.contains("root")) {
        return std::nullopt;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const auto html =
        command("DOM.getOuterHTML", nlohmann::json{{"nodeId", intOf(objectOf(root, "root"), "nodeId", 0)}}.dump(),
                session, std::max(left, std::chrono::milliseconds(1)));
    if (!html) {
        return std::nullopt;
    }
    return str(nlohmann::json::parse(*html, nullptr, false), "outerHTML");
}

std::string ChromiumEngine::frameURL(int browser, const std::string&) {
    std::lock_guard lock(mState->mutex);
    const auto it = mState->browsers.find(browser);
    return it != mState->browsers.end() ? it->second.mainFrameUrl : std::string();
}

void ChromiumEngine::executeJavaScript(int browser, const std::string& script, const std::string& scriptURL, int) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    std::string expression = script;
    if (!scriptURL.empty() && scriptURL.find_first_of("\r\n") == std::string::npos) {
        expression += "\n//# sourceURL=" + scriptURL;
    }
    send("Runtime.evaluate", nlohmann::json{{"expression", expression}}.dump(), session);
}

void ChromiumEngine::State::sendThen(const std::string& method, const nlohmann::json& params,
                                     const std::string& sessionId,
                                     std::function<void(bool, const nlohmann::json&)> handler) {
    State& s = *this;
    nlohmann::json message{{"method", method}, {"params", params}};
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    int fd = -1;
    {
        std::lock_guard lock(s.mutex);
        if (!s.alive) {
            handler(false, nlohmann::json::object());
            return;
        }
        const std::uint64_t id = s.nextId++;
        message["id"] = id;
        s.replyHandlers.emplace(id, std::move(handler));
        fd = s.commandFd;
    }
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\0');
    std::lock_guard lock(s.writeMutex);
    writeAll(fd, text); // a failed write ends the pipe: failAll answers the handler
}

namespace {

// The reply of an evaluation from Runtime.evaluate's result: a string is its text, undefined the
// empty text, an exception the first line of its description.
EvaluationReply evaluationReply(std::uint64_t key, bool ok, const nlohmann::json& result) {
    EvaluationReply reply;
    reply.key = key;
    if (!ok) {
        reply.status = EVALUATION_EXCEPTION;
        reply.text = "no script context";
        return reply;
    }
    const auto details = result.find("exceptionDetails");
    if (details != result.end() && details->is_object()) {
        reply.status = EVALUATION_EXCEPTION;
        const nlohmann::json& exception = objectOf(*details, "exception");
        std::string text = str(exception, "description");
        if (text.empty()) {
            text = str(*details, "text");
        }
        reply.text = text.substr(0, text.find('\n'));
        return reply;
    }
    const nlohmann::json& value = objectOf(result, "result");
    const auto v = value.find("value");
    if (v != value.end() && v->is_string()) {
        reply.text = v->get<std::string>();
    }
    return reply;
}

} // namespace

void ChromiumEngine::evaluate(int browser, const EvaluationRequest& request) {
    const std::string session = sessionOf(browser);
    const std::uint64_t key = request.key;
    std::shared_ptr<State> state = mState;
    auto deliver = [state, browser, key](bool ok, const nlohmann::json& result) {
        // Called with the state's mutex held (reader or sendThen).
        const EvaluationReply reply = evaluationReply(key, ok, result);
        Event e;
        e.kind = Event::Kind::EVALUATION_RESULT;
        e.browser = browser;
        e.key = reply.key;
        e.text = reply.text;
        e.code = reply.status;
        state->queue(std::move(e));
    };
    if (request.name != EVALUATION_MESSAGE) {
        return;
    }
    if (session.empty()) {
        return;
    }
    mState->sendThen("Runtime.evaluate",
                     nlohmann::json{{"expression", evaluationCode(request.script)}, {"returnByValue", true}}, session,
                     std::move(deliver));
}

void ChromiumEngine::fulfillRequest(int browser, const std::string& token, const std::string& body,
                                    const std::string& allowOrigin) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    nlohmann::json p{{"requestId", token},
                     {"responseCode", 200},
                     {"responseHeaders",
                      {{{"name", "Content-Type"}, {"value", "application/json"}},
                       {{"name", "Access-Control-Allow-Origin"}, {"value", allowOrigin}}}},
                     {"body", util::encodeBase64(body.data(), body.size())}};
    send("Fetch.fulfillRequest", p.dump(), session);
}

void ChromiumEngine::failRequest(int browser, const std::string& token) {
    const std::string session = sessionOf(browser);
    if (!session.empty()) {
        send("Fetch.failRequest", nlohmann::json{{"requestId", token}, {"errorReason", "Failed"}}.dump(), session);
    }
}

void ChromiumEngine::resize(int browser, int width, int height) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    nlohmann::json metrics{
        {"width", std::max(1, width)}, {"height", std::max(1, height)}, {"deviceScaleFactor", 1}, {"mobile", false}};
    send("Emulation.setDeviceMetricsOverride", metrics.dump(), session);
    // The screencast sends frames only when the page changes: a still page would keep its old
    // size. A capture after the new metrics is a frame of the new size.
    State* state = mState.get(); // the handler lives in the state (answered or failed by it)
    mState->sendThen("Page.captureScreenshot", nlohmann::json{{"format", "png"}}, session,
                     [state, browser](bool ok, const nlohmann::json& result) {
                         // Called with the state's mutex held (reader or sendThen).
                         if (!ok || state->browsers.count(browser) == 0) {
                             return;
                         }
                         Event e;
                         e.kind = Event::Kind::PAINT;
                         e.browser = browser;
                         e.text = str(result, "data"); // decoded by nextEvent, off the reader
                         state->queue(std::move(e));
                     });
}

int ChromiumEngine::protocolModifiers(int modifiers) {
    int m = 0;
    if (modifiers & MODIFIER_ALT) {
        m |= 1;
    }
    if (modifiers & MODIFIER_CONTROL) {
        m |= 2;
    }
    if (modifiers & MODIFIER_COMMAND) {
        m |= 4;
    }
    if (modifiers & MODIFIER_SHIFT) {
        m |= 8;
    }
    return m;
}

int ChromiumEngine::protocolButtons(int modifiers) {
    return ((modifiers & MODIFIER_LEFT_BUTTON) ? 1 : 0) | ((modifiers & MODIFIER_RIGHT_BUTTON) ? 2 : 0) |
           ((modifiers & MODIFIER_MIDDLE_BUTTON) ? 4 : 0);
}

namespace {

std::string utf8(char16_t c) {
    std::string out;
    const auto u = static_cast<unsigned>(c);
    if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) {
        return out; // no text (a lone surrogate half has none)
    }
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return out;
}

} // namespace

void ChromiumEngine::sendMouseEvent(int browser, const MouseEvent& event) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    static const char* const BUTTONS[] = {"left", "middle", "right"};
    nlohmann::json p{{"x", event.x},
                     {"y", event.y},
                     {"modifiers", protocolModifiers(event.modifiers)},
                     {"buttons", protocolButtons(event.modifiers)}};
    switch (event.type) {
    case MouseEvent::Type::MOVE:
        p["type"] = "mouseMoved";
        break;
    case MouseEvent::Type::LEAVE:
        p["type"] = "mouseMoved"; // out of the view: the page sees the pointer leave
        p["x"] = -1;
        p["y"] = -1;
        break;
    case MouseEvent::Type::PRESS:
    case MouseEvent::Type::RELEASE:
        if (event.button < 0 || event.button > 2) {
            return;
        }
        p["type"] = event.type == MouseEvent::Type::PRESS ? "mousePressed" : "mouseReleased";
        p["button"] = BUTTONS[event.button];
        p["clickCount"] = std::max(0, event.clickCount);
        break;
    case MouseEvent::Type::WHEEL:
        p["type"] = "mouseWheel";
        // The view's deltas are positive upwards and leftwards; the protocol's downwards and rightwards.
        p["deltaX"] = -event.deltaX;
        p["deltaY"] = -event.deltaY;
        break;
    }
    send("Input.dispatchMouseEvent", p.dump(), session);
}

void ChromiumEngine::sendKeyEvent(int browser, const KeyEvent& event) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    static const char* const TYPES[] = {"rawKeyDown", "keyDown", "keyUp", "char"};
    const int type = static_cast<int>(event.type);
    if (type < 0 || type > 3) {
        return;
    }
    nlohmann::json p{{"type", TYPES[type]},
                     {"modifiers", protocolModifiers(event.modifiers)},
                     {"windowsVirtualKeyCode", event.windowsKeyCode},
                     {"nativeVirtualKeyCode", event.nativeKeyCode},
                     {"isSystemKey", event.systemKey}};
    if (event.type == KeyEvent::Type::CHAR) {
        p["text"] = utf8(event.character);
        p["unmodifiedText"] = utf8(event.unmodifiedCharacter);
    }
    send("Input.dispatchKeyEvent", p.dump(), session);
}

void ChromiumEngine::setFocus(int browser, bool focus) {
    const std::string session = sessionOf(browser);
    if (!session.empty()) {
        send("Emulation.setFocusEmulationEnabled", nlohmann::json{{"enabled", focus}}.dump(), session);
    }
}

std::string ChromiumEngine::cookieSession() {
    {
        std::lock_guard lock(mState->mutex);
        if (!mState->browsers.empty()) {
            return mState->browsers.begin()->second.sessionId;
        }
        if (!mState->cookieSession.empty()) {
            return mState->cookieSession;
        }
    }
    const auto created = command("Target.createTarget", R"({"url":"about:blank"})");
    const std::string targetId = created ? str(nlohmann::json::parse(*created, nullptr, false), "targetId") : "";
    if (targetId.empty()) {
        return {};
    }
    const auto attached =
        command("Target.attachToTarget", nlohmann::json{{"targetId", targetId}, {"flatten", true}}.dump());
    const std::string session = attached ? str(nlohmann::json::parse(*attached, nullptr, false), "sessionId") : "";
    if (session.empty()) {
        command("Target.closeTarget", nlohmann::json{{"targetId", targetId}}.dump());
        return {};
    }
    std::lock_guard lock(mState->mutex);
    mState->cookieSession = session;
    mState->cookieTarget = targetId;
    return session;
}

namespace {

nlohmann::json cookieParams(const std::string& url, const Cookie& c) {
    nlohmann::json p{{"name", c.name}, {"value", c.value}, {"secure", c.secure}, {"httpOnly", c.httpOnly}};
    if (!url.empty()) {
        p["url"] = url;
    }
    if (!c.domain.empty()) {
        p["domain"] = c.domain;
    }
    if (!c.path.empty()) {
        p["path"] = c.path;
    }
    if (c.expires) {
        p["expires"] = *c.expires;
    }
    return p;
}

Cookie cookieOf(const nlohmann::json& j) {
    Cookie c;
    c.name = str(j, "name");
    c.value = str(j, "value");
    c.domain = str(j, "domain");
    c.path = str(j, "path");
    c.secure = boolOf(j, "secure", false);
    c.httpOnly = boolOf(j, "httpOnly", false);
    if (!boolOf(j, "session", true)) {
        c.expires = numberOf(j, "expires", 0.0);
    }
    return c;
}

} // namespace

bool ChromiumEngine::setCookie(const std::string& url, const Cookie& cookie) {
    const std::string session = cookieSession();
    if (session.empty()) {
        return false;
    }
    const auto answer = command("Network.setCookie", cookieParams(url, cookie).dump(), session);
    return answer && boolOf(nlohmann::json::parse(*answer, nullptr, false), "success", true);
}

bool ChromiumEngine::deleteCookies(const std::string& url, const std::string& name) {
    if (url.empty()) {
        return command("Storage.clearCookies", "{}").has_value();
    }
    const std::string session = cookieSession();
    if (session.empty()) {
        return false;
    }
    if (!name.empty()) {
        return command("Network.deleteCookies", nlohmann::json{{"name", name}, {"url", url}}.dump(), session)
            .has_value();
    }
    const auto found = command("Network.getCookies", nlohmann::json{{"urls", {url}}}.dump(), session);
    if (!found) {
        return false;
    }
    bool ok = true;
    const nlohmann::json list = nlohmann::json::parse(*found, nullptr, false);
    for (const auto& c : arrayOf(list, "cookies")) {
        ok =
            command(
                "Network.deleteCookies",
                nlohmann::json{{"name", str(c, "name")}, {"domain", str(c, "domain")}, {"path", str(c, "path")}}.dump(),
                session)
                .has_value() &&
            ok;
    }
    return ok;
}

std::vector<Cookie> ChromiumEngine::cookies(const std::string& url) {
    std::vector<Cookie> out;
    const std::string session = cookieSession();
    if (session.empty() || url.empty()) {
        return out;
    }
    const auto found = command("Network.getCookies", nlohmann::json{{"urls", {url}}}.dump(), session);
    if (!found) {
        return out;
    }
    const nlohmann::json list = nlohmann::json::parse(*found, nullptr, false);
    for (const auto& c : arrayOf(list, "cookies")) {
        out.push_back(cookieOf(c));
    }
    return out;
}

void ChromiumEngine::saveSessionCookies() {
    std::string file;
    {
        std::lock_guard lock(mState->mutex);
        file = mState->sessionCookieFile;
    }
    if (file.empty()) {
        return;
    }
    const auto all = command("Storage.getCookies", "{}");
    if (!all) {
        return;
    }
    nlohmann::json kept = nlohmann::json::array();
    const nlohmann::json list = nlohmann::json::parse(*all, nullptr, false);
    for (const auto& c : arrayOf(list, "cookies")) {
        if (boolOf(c, "session", false)) {
            kept.push_back(cookieParams("", cookieOf(c)));
        }
    }
    const std::string temporary = file + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::string text = kept.dump();
    const bool written = writeAll(fd, text);
    if (close(fd) == 0 && written) {
        rename(temporary.c_str(), file.c_str());
    } else {
        unlink(temporary.c_str());
    }
}

void ChromiumEngine::restoreSessionCookies() {
    std::string file;
    {
        std::lock_guard lock(mState->mutex);
        file = mState->sessionCookieFile;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json kept = nlohmann::json::parse(text, nullptr, false);
    if (kept.is_array() && !kept.empty()) {
        command("Storage.setCookies", nlohmann::json{{"cookies", kept}}.dump());
    }
    unlink(file.c_str()); // once restored, the store holds them
}

namespace {

// The entry ids before and after the current one in a navigation history; 0 where there is none.
std::pair<int, int> neighbours(const std::optional<std::string>& history) {
    if (!history) {
        return {0, 0};
    }
    const nlohmann::json h = nlohmann::json::parse(*history, nullptr, false);
    if (!h.is_object() || !h.contains("entries")) {
        return {0, 0};
    }
    const int current = intOf(h, "currentIndex", 0);
    const nlohmann::json& entries = arrayOf(h, "entries");
    const int count = static_cast<int>(std::min<std::size_t>(entries.size(), std::numeric_limits<int>::max()));
    const int back = current > 0 && current - 1 < count ? intOf(entries[current - 1], "id", 0) : 0;
    const int forward = current >= -1 && current < count - 1 ? intOf(entries[current + 1], "id", 0) : 0;
    return {back, forward};
}

} // namespace

bool ChromiumEngine::canGoBack(int browser) {
    const std::string session = sessionOf(browser);
    return !session.empty() && neighbours(command("Page.getNavigationHistory", "{}", session)).first != 0;
}

bool ChromiumEngine::canGoForward(int browser) {
    const std::string session = sessionOf(browser);
    return !session.empty() && neighbours(command("Page.getNavigationHistory", "{}", session)).second != 0;
}

void ChromiumEngine::goBack(int browser) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    const int entry = neighbours(command("Page.getNavigationHistory", "{}", session)).first;
    if (entry != 0) {
        send("Page.navigateToHistoryEntry", nlohmann::json{{"entryId", entry}}.dump(), session);
    }
}

void ChromiumEngine::goForward(int browser) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    const int entry = neighbours(command("Page.getNavigationHistory", "{}", session)).second;
    if (entry != 0) {
        send("Page.navigateToHistoryEntry", nlohmann::json{{"entryId", entry}}.dump(), session);
    }
}

void ChromiumEngine::reload(int browser) {
    const std::string session = sessionOf(browser);
    if (!session.empty()) {
        send("Page.reload", "{}", session);
    }
}

void ChromiumEngine::stopLoad(int browser) {
    const std::string session = sessionOf(browser);
    if (!session.empty()) {
        send("Page.stopLoading", "{}", session);
    }
}

void ChromiumEngine::continueNavigation(int browser, const std::string& token, bool cancel) {
    std::string session;
    std::optional<Request> override;
    std::string headersJson = "{}";
    {
        std::lock_guard lock(mState->mutex);
        const auto it = mState->browsers.find(browser);
        if (it == mState->browsers.end()) {
            return;
        }
        State::Browser& b = it->second;
        session = b.sessionId;
        const auto paused = b.paused.find(token);
        if (paused != b.paused.end()) {
            headersJson = paused->second;
            b.paused.erase(paused);
        }
        if (b.override) {
            override = std::move(b.override);
            b.override.reset();
        }
    }
    if (cancel) {
        send("Fetch.failRequest", nlohmann::json{{"requestId", token}, {"errorReason", "Aborted"}}.dump(), session);
        return;
    }
    nlohmann::json params{{"requestId", token}};
    if (override) {
        params["method"] = override->method;
        if (!override->body.empty()) {
            params["postData"] = util::encodeBase64(override->body.data(), override->body.size());
        }
        nlohmann::json headers = nlohmann::json::array();
        const nlohmann::json original = nlohmann::json::parse(headersJson, nullptr, false);
        if (original.is_object()) {
            for (const auto& [name, value] : original.items()) {
                if (value.is_string()) {
                    headers.push_back({{"name", name}, {"value", value.get<std::string>()}});
                }
            }
        }
        for (const auto& [name, value] : override->headers) {
            headers.push_back({{"name", name}, {"value", value}});
        }
        if (!override->body.empty()) {
            headers.push_back({{"name", "Content-Type"}, {"value", "application/x-www-form-urlencoded"}});
        }
        params["headers"] = std::move(headers);
    }
    // Chromium refuses a request it cannot send (a header name it does not accept): the load then
    // fails as a navigation error would.
    State* state = mState.get(); // the handler lives in the state (answered or failed by it)
    const std::string url = override ? override->url : std::string();
    mState->sendThen("Fetch.continueRequest", params, session, [state, browser, url](bool ok, const nlohmann::json&) {
        // Called with the state's mutex held (reader or sendThen).
        const auto it = state->browsers.find(browser);
        if (ok || it == state->browsers.end() || !state->alive) {
            return;
        }
        Event e;
        e.kind = Event::Kind::LOAD_ERROR;
        e.browser = browser;
        e.frame = it->second.mainFrameId;
        e.text = url;
        e.errorText = "ERR_INVALID_ARGUMENT";
        e.code = errorCode(e.errorText);
        state->queue(std::move(e));
    });
}

void ChromiumEngine::continueAuth(int browser, const std::string& token, const std::optional<std::string>& password) {
    const std::string session = sessionOf(browser);
    if (session.empty()) {
        return;
    }
    nlohmann::json response =
        password ? nlohmann::json{{"response", "ProvideCredentials"}, {"username", ""}, {"password", *password}}
                 : nlohmann::json{{"response", "CancelAuth"}};
    send("Fetch.continueWithAuth", nlohmann::json{{"requestId", token}, {"authChallengeResponse", response}}.dump(),
         session);
}

int ChromiumEngine::errorCode(const std::string& name) {
    static const std::map<std::string, int> CODES = {
        {"ERR_IO_PENDING", -1},
        {"ERR_FAILED", -2},
        {"ERR_ABORTED", -3},
        {"ERR_INVALID_ARGUMENT", -4},
        {"ERR_INVALID_HANDLE", -5},
        {"ERR_FILE_NOT_FOUND", -6},
        {"ERR_TIMED_OUT", -7},
        {"ERR_FILE_TOO_BIG", -8},
        {"ERR_UNEXPECTED", -9},
        {"ERR_ACCESS_DENIED", -10},
        {"ERR_NOT_IMPLEMENTED", -11},
        {"ERR_INSUFFICIENT_RESOURCES", -12},
        {"ERR_OUT_OF_MEMORY", -13},
        {"ERR_BLOCKED_BY_CLIENT", -20},
        {"ERR_BLOCKED_BY_RESPONSE", -27},
        {"ERR_CONNECTION_CLOSED", -100},
        {"ERR_CONNECTION_RESET", -101},
        {"ERR_CONNECTION_REFUSED", -102},
        {"ERR_CONNECTION_ABORTED", -103},
        {"ERR_CONNECTION_FAILED", -104},
        {"ERR_NAME_NOT_RESOLVED", -105},
        {"ERR_INTERNET_DISCONNECTED", -106},
        {"ERR_SSL_PROTOCOL_ERROR", -107},
        {"ERR_ADDRESS_INVALID", -108},
        {"ERR_ADDRESS_UNREACHABLE", -109},
        {"ERR_CONNECTION_TIMED_OUT", -118},
        {"ERR_NAME_RESOLUTION_FAILED", -137},
        {"ERR_CERT_COMMON_NAME_INVALID", -200},
        {"ERR_CERT_DATE_INVALID", -201},
        {"ERR_CERT_AUTHORITY_INVALID", -202},
        {"ERR_CERT_INVALID", -207},
        {"ERR_INVALID_URL", -300},
        {"ERR_DISALLOWED_URL_SCHEME", -301},
        {"ERR_UNKNOWN_URL_SCHEME", -302},
        {"ERR_TOO_MANY_REDIRECTS", -310},
        {"ERR_UNSAFE_REDIRECT", -311},
        {"ERR_UNSAFE_PORT", -312},
        {"ERR_INVALID_RESPONSE", -320},
        {"ERR_EMPTY_RESPONSE", -324},
        {"ERR_INVALID_AUTH_CREDENTIALS", -338},
        {"ERR_HTTP2_PROTOCOL_ERROR", -337},
        {"ERR_INVALID_HTTP_RESPONSE", -370},
    };
    const auto it = CODES.find(name);
    return it != CODES.end() ? it->second : -2;
}

} // namespace browserengine
