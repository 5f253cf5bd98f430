#pragma once

#include "browserengine/Engine.h"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browserengine {

// The environment variable naming the Chromium program; unset or empty: DEFAULT_CHROMIUM_PROGRAM.
inline constexpr const char* CHROMIUM_PROGRAM_VARIABLE = "DOZOVO_CHROMIUM";
inline constexpr const char* DEFAULT_CHROMIUM_PROGRAM = "/usr/lib/chromium/chromium";

// Headless Chromium in a child process of its own process group, driven through its DevTools
// protocol over a pipe: NUL-terminated JSON, commands on the child's fd 3, replies and events on
// its fd 4. A reader thread matches replies to requests by id and queues events. start() must run
// on the thread that keeps the engine for its whole life: the child dies with that thread.
class ChromiumEngine : public Engine {
public:
    // Time a start may take before the engine counts as not started, and the default time limit
    // of one request.
    static constexpr std::chrono::milliseconds START_TIMEOUT{30000};
    static constexpr std::chrono::milliseconds REQUEST_TIMEOUT{15000};

    ChromiumEngine();
    ~ChromiumEngine() override;

    bool start(const Settings& settings, ScheduleWork schedule) override;
    void stop() override;
    void doMessageLoopWork() override;
    std::optional<Event> nextEvent() override;
    bool running() const override;

    int createBrowser(const BrowserSpec& spec) override;
    void closeBrowser(int browser, bool force) override;
    void loadURL(int browser, const std::string& frame, const std::string& url) override;
    void loadRequest(int browser, const Request& request) override;
    std::optional<std::string> getSource(int browser, std::chrono::milliseconds timeout) override;
    std::string frameURL(int browser, const std::string& frame) override;
    void executeJavaScript(int browser, const std::string& script, const std::string& scriptURL,
                           int startLine) override;
    bool canGoBack(int browser) override;
    bool canGoForward(int browser) override;
    void goBack(int browser) override;
    void goForward(int browser) override;
    void reload(int browser) override;
    void stopLoad(int browser) override;
    void continueNavigation(int browser, const std::string& token, bool cancel) override;
    void continueAuth(int browser, const std::string& token, const std::optional<std::string>& password) override;
    void evaluate(int browser, const EvaluationRequest& request) override;
    void resize(int browser, int width, int height) override;
    void sendMouseEvent(int browser, const MouseEvent& event) override;
    void sendKeyEvent(int browser, const KeyEvent& event) override;
    void setFocus(int browser, bool focus) override;
    void fulfillRequest(int browser, const std::string& token, const std::string& body,
                        const std::string& allowOrigin) override;
    void failRequest(int browser, const std::string& token) override;
    bool setCookie(const std::string& url, const Cookie& cookie) override;
    bool deleteCookies(const std::string& url, const std::string& name) override;
    std::vector<Cookie> cookies(const std::string& url) override;

    // The file in the profile folder that keeps the session cookies from a stop to the next start.
    static constexpr const char* SESSION_COOKIE_FILE = "session-cookies.json";

    // The protocol's modifier bits of the layer's (MODIFIER_*): Alt 1, Control 2, Command 4, Shift 8;
    // the mouse-button bits become the pressed-buttons mask (left 1, right 2, middle 4).
    static int protocolModifiers(int modifiers);
    static int protocolButtons(int modifiers);

    // The engine's error code of a network error name ("ERR_CONNECTION_REFUSED" -102); -2 (failed)
    // for a name it does not know.
    static int errorCode(const std::string& name);

    // One protocol request: the result object's JSON text, or nothing when the engine answered an
    // error, did not answer within `timeout`, or is gone. `params` is a JSON object's text.
    std::optional<std::string> command(const std::string& method, const std::string& params = "{}",
                                       const std::string& sessionId = "",
                                       std::chrono::milliseconds timeout = REQUEST_TIMEOUT);

    // Drives an engine that already runs on the other ends of two pipes, as start() drives the
    // child it makes (the reader, the first requests, the session cookies): commands are written
    // to `commandFd`, replies and events read from `replyFd`; both are the engine's from then on.
    // No process is started or killed: the engine ends when the other side closes the reply pipe,
    // which stop() waits for. For tests and harnesses that play the child.
    bool attach(int commandFd, int replyFd, const Settings& settings, ScheduleWork schedule);

    // The child's process id (its process group's too); 0 when none runs.
    pid_t pid() const;

    // The argument vector start() runs (program first), for the given settings.
    static std::vector<std::string> commandLine(const Settings& settings);

private:
    // Starts the reader on the descriptors of a running engine (`pid` 0: no process of ours).
    bool startOn(pid_t pid, int commandFd, int replyFd, const Settings& settings, ScheduleWork schedule);
    // A request whose answer nobody waits for.
    void send(const std::string& method, const std::string& params, const std::string& sessionId);
    std::string sessionOf(int browser) const;
    // The session that serves the cookie methods: a browser's, else a blank page's made for them.
    std::string cookieSession();
    void saveSessionCookies();
    void restoreSessionCookies();

    struct State;
    std::shared_ptr<State> mState;
};

} // namespace browserengine
