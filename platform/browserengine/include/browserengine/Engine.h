#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// How a page asked for a popup window (the values are given even when their flag is false).
struct PopupFeatures {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool xSet = false;
    bool ySet = false;
    bool widthSet = false;
    bool heightSet = false;
};

// Something the engine reports; drained from the event queue on the thread that pumps it.
// `browser` is the engine's browser id, `frame` a frame id ("" the main frame).
struct Event {
    enum class Kind {
        ENGINE_EXITED,  // the engine went away on its own; every later operation fails
        TITLE_CHANGE,   // text: the title
        STATUS_MESSAGE, // text: the status text
        LOAD_START,     // frame, text: the frame's URL
        LOAD_END,       // frame, code: the HTTP status
        LOAD_ERROR,     // frame, code, errorText, text: the failed URL
        BEFORE_BROWSE,  // frame, text: the request URL; answer with continueNavigation(token)
        POPUP_REQUEST,  // text: the target URL, popup
        AUTH_REQUEST,   // text: the challenge's origin URL, isProxy, host, port, realm, scheme,
                        // mainFrameUrl; answer with continueAuth(token)
        DO_CLOSE,       // the browser is closing
        BEFORE_CLOSE,   // the browser has closed; its id is no longer valid
    };
    Kind kind = Kind::ENGINE_EXITED;
    int browser = 0;
    std::string frame;
    std::string text;
    int code = 0;
    std::string errorText;
    std::string token;
    PopupFeatures popup;
    bool isProxy = false;
    std::string host;
    int port = 0;
    std::string realm;
    std::string scheme;
    std::string mainFrameUrl;
};

// A browser to create.
struct BrowserSpec {
    std::string url; // the first page
    bool windowless = true;
    std::uint32_t backgroundColor = 0; // ARGB; 0: the engine's default
    int width = 800;
    int height = 600;
};

// A request to load into a browser's main frame.
struct Request {
    std::string url;
    std::string method; // "GET" or "POST"
    std::string body;   // UTF-8 bytes, sent when not empty
    std::vector<std::pair<std::string, std::string>> headers; // in order, repeats kept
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

    // Browsers. Every operation on an id the engine does not know does nothing (or answers
    // false, nothing or "").
    // The new browser's id, or 0 when none was made.
    virtual int createBrowser(const BrowserSpec& spec) = 0;
    // Asks the browser to close; DO_CLOSE and BEFORE_CLOSE follow.
    virtual void closeBrowser(int browser, bool force) = 0;
    virtual void loadURL(int browser, const std::string& frame, const std::string& url) = 0;
    virtual void loadRequest(int browser, const Request& request) = 0;
    // The main frame's source, or nothing when it did not arrive within `timeout`.
    virtual std::optional<std::string> getSource(int browser, std::chrono::milliseconds timeout) = 0;
    virtual std::string frameURL(int browser, const std::string& frame) = 0;
    virtual void executeJavaScript(int browser, const std::string& script, const std::string& scriptURL,
                                   int startLine) = 0;
    virtual bool canGoBack(int browser) = 0;
    virtual bool canGoForward(int browser) = 0;
    virtual void goBack(int browser) = 0;
    virtual void goForward(int browser) = 0;
    virtual void reload(int browser) = 0;
    virtual void stopLoad(int browser) = 0;
    // The answer to a BEFORE_BROWSE event: cancel it, or let it go on.
    virtual void continueNavigation(int browser, const std::string& token, bool cancel) = 0;
    // The answer to an AUTH_REQUEST event: the password (with an empty user name), or nothing to
    // cancel the challenge.
    virtual void continueAuth(int browser, const std::string& token, const std::optional<std::string>& password) = 0;
};

} // namespace browserengine
