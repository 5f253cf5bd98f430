#pragma once

#include "browserengine/Evaluation.h"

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
    int logSeverity = 4;         // errors only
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
        ENGINE_EXITED,     // the engine went away on its own; every later operation fails
        TITLE_CHANGE,      // text: the title
        STATUS_MESSAGE,    // text: the status text
        LOAD_START,        // frame, text: the frame's URL, mainFrame: whether it is the main frame
        LOAD_END,          // frame, code: the HTTP status
        LOAD_ERROR,        // frame, code, errorText, text: the failed URL
        BEFORE_BROWSE,     // frame, text: the request URL; answer with continueNavigation(token)
        POPUP_REQUEST,     // text: the target URL, popup
        AUTH_REQUEST,      // text: the challenge's origin URL, isProxy, host, port, realm, scheme,
                           // mainFrameUrl; answer with continueAuth(token)
        DO_CLOSE,          // the browser is closing
        BEFORE_CLOSE,      // the browser has closed; its id is no longer valid
        EVALUATION_RESULT, // key, text, code: the status (an EvaluationReply)
        PAINT,             // width, height, pixels: a frame of the view (BGRA, top row first)
        CURSOR_CHANGE,     // code: the cursor type (CursorType)
        FUNCTION_CALL,     // a request to the native channel: token, text: its URL, method, origin,
                           // mainFrame, mainFrameUrl (the URL the main frame shows), bodyElements;
                           // answer with fulfillRequest or failRequest(token)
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
    std::uint64_t key = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::string method;
    std::string origin; // the request's Origin header ("" without one)
    bool mainFrame = false;
    std::vector<std::string> bodyElements; // the request body's elements, bytes unchanged
};

// The native channel's URLs: scheme "https", host "dozovo", any path.
inline constexpr const char* NATIVE_CHANNEL_PREFIX = "https://dozovo/";

// The cursor types a windowless view reports (the values the engine numbers them with; types not
// listed have their own values).
enum class CursorType {
    POINTER = 0,
    CROSS = 1,
    HAND = 2,
    IBEAM = 3,
    WAIT = 4,
    HELP = 5,
    EAST_RESIZE = 6,
    NORTH_RESIZE = 7,
    NORTH_EAST_RESIZE = 8,
    NORTH_WEST_RESIZE = 9,
    SOUTH_RESIZE = 10,
    SOUTH_EAST_RESIZE = 11,
    SOUTH_WEST_RESIZE = 12,
    WEST_RESIZE = 13,
    NORTH_SOUTH_RESIZE = 14,
    EAST_WEST_RESIZE = 15,
    NORTH_EAST_SOUTH_WEST_RESIZE = 16,
    NORTH_WEST_SOUTH_EAST_RESIZE = 17,
    MOVE = 29,
    NOT_ALLOWED = 38,
};

// A cookie of the engine's global store. `expires`: seconds since 1970 UTC; none: a session cookie.
struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool secure = false;
    bool httpOnly = false;
    std::optional<double> expires;
};

// Modifier bits of input events, the layer's own (ChromiumEngine maps them to the protocol's).
inline constexpr int MODIFIER_SHIFT = 1 << 1;
inline constexpr int MODIFIER_CONTROL = 1 << 2;
inline constexpr int MODIFIER_ALT = 1 << 3;
inline constexpr int MODIFIER_LEFT_BUTTON = 1 << 4;
inline constexpr int MODIFIER_MIDDLE_BUTTON = 1 << 5;
inline constexpr int MODIFIER_RIGHT_BUTTON = 1 << 6;
inline constexpr int MODIFIER_COMMAND = 1 << 7;

struct MouseEvent {
    enum class Type { MOVE, LEAVE, PRESS, RELEASE, WHEEL };
    Type type = Type::MOVE;
    int x = 0;
    int y = 0;
    int modifiers = 0;
    int button = 0; // 0 left, 1 middle, 2 right
    int clickCount = 0;
    int deltaX = 0; // wheel
    int deltaY = 0;
};

struct KeyEvent {
    enum class Type { RAW_KEY_DOWN = 0, KEY_DOWN = 1, KEY_UP = 2, CHAR = 3 };
    Type type = Type::RAW_KEY_DOWN;
    int modifiers = 0;
    int windowsKeyCode = 0;
    int nativeKeyCode = 0;
    bool systemKey = false;
    char16_t character = 0;
    char16_t unmodifiedCharacter = 0;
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
    std::string method;                                       // "GET" or "POST"
    std::string body;                                         // UTF-8 bytes, sent when not empty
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

    // Sends an evaluation to the browser's main frame; its reply arrives as EVALUATION_RESULT.
    virtual void evaluate(int browser, const EvaluationRequest& request) = 0;

    // Windowless views: the view size, input, focus.
    virtual void resize(int browser, int width, int height) = 0;
    virtual void sendMouseEvent(int browser, const MouseEvent& event) = 0;
    virtual void sendKeyEvent(int browser, const KeyEvent& event) = 0;
    virtual void setFocus(int browser, bool focus) = 0;

    // The answers to a FUNCTION_CALL (from any thread): a 200 response of MIME type
    // "application/json" with the body and "Access-Control-Allow-Origin: <allowOrigin>", or a failed
    // request.
    virtual void fulfillRequest(int browser, const std::string& token, const std::string& body,
                                const std::string& allowOrigin) = 0;
    virtual void failRequest(int browser, const std::string& token) = 0;

    // The global cookie store (any thread that may call the engine). `url` names the cookies that
    // apply to it.
    virtual bool setCookie(const std::string& url, const Cookie& cookie) = 0;
    // The named cookies of the URL; an empty name: every cookie of the URL's host; an empty URL:
    // every cookie.
    virtual bool deleteCookies(const std::string& url, const std::string& name) = 0;
    // The cookies that apply to the URL, in the store's order.
    virtual std::vector<Cookie> cookies(const std::string& url) = 0;
};

} // namespace browserengine
