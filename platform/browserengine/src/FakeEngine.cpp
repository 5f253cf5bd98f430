/*
 * Simulates a browser engine in memory, with no browser process behind it. Calls are written as
 * text lines into mCalls, and answers come from values preset through the setters. Events wait in
 * mEvents: closeBrowser, evaluate, releaseReplies and inject put them in, then use requestWork to
 * run the callback given to start, and nextEvent hands them out oldest first. One mutex guards the
 * shared state. Cookies live in a small list matched by host, path and scheme.
 */
#include "browserengine/FakeEngine.h"

#include <algorithm>
#include <cstdio>

namespace browserengine {

// Takes no lock, and neither do known and queue below: the caller must already hold mMutex.
void FakeEngine::record(const std::string& line) {
    mCalls.push_back(line);
}

bool FakeEngine::known(int browser) const {
    return std::find(mBrowsers.begin(), mBrowsers.end(), browser) != mBrowsers.end();
}

// Does not ask for work. The caller does that through requestWork once it has released the mutex.
void FakeEngine::queue(const Event& event) {
    mEvents.push_back(event);
}

bool FakeEngine::start(const Settings& settings, ScheduleWork schedule) {
    std::lock_guard lock(mMutex);
    record("start");
    // Stored before the failure check, so settings() shows what was passed even when the start
    // fails.
    mSettings = settings;
    if (mFailStart) {
        return false;
    }
    // Reached on success only; a failed start leaves the earlier callback and running state as
    // they were.
    mSchedule = std::move(schedule);
    mRunning = true;
    return true;
}

// Drops the browsers and the callback but keeps queued events, cookies and recorded calls, so
// these can still be read after a stop. mNextBrowser is kept too, so a restart does not hand out
// old browser numbers again.
void FakeEngine::stop() {
    std::lock_guard lock(mMutex);
    record("stop");
    mRunning = false;
    mBrowsers.clear();
    mSchedule = nullptr;
}

void FakeEngine::doMessageLoopWork() {
    std::lock_guard lock(mMutex);
    // Counted, not recorded: the pump works every 33 ms while idle.
    ++mWork;
}

std::optional<Event> FakeEngine::nextEvent() {
    std::lock_guard lock(mMutex);
    if (mEvents.empty()) {
        return std::nullopt;
    }
    Event event = mEvents.front();
    mEvents.pop_front();
    return event;
}

bool FakeEngine::running() const {
    std::lock_guard lock(mMutex);
    return mRunning;
}

void FakeEngine::failStart(bool fail) {
    std::lock_guard lock(mMutex);
    mFailStart = fail;
}

// Delivers an event as if the engine had raised it. An ENGINE_EXITED event also clears mRunning
// under the same lock, so whoever reads the event finds running() false and createBrowser
// returning 0.
void FakeEngine::inject(const Event& event) {
    {
        std::lock_guard lock(mMutex);
        mEvents.push_back(event);
        if (event.kind == Event::Kind::ENGINE_EXITED) {
            mRunning = false;
        }
    }
    // Outside the block above, because requestWork locks mMutex itself.
    requestWork(0);
}

// Copies the callback under the lock and calls it after the lock is released, so the callback may
// call back into this object, for example nextEvent, without blocking on mMutex. Before a
// successful start and after stop the callback is empty and nothing happens.
void FakeEngine::requestWork(std::int64_t delayMs) {
    ScheduleWork schedule;
    {
        std::lock_guard lock(mMutex);
        schedule = mSchedule;
    }
    if (schedule) {
        schedule(delayMs);
    }
}

// Returns the new browser's number, or 0 when creation is set to fail or the engine is not
// running. The attempt is recorded in both cases.
int FakeEngine::createBrowser(const BrowserSpec& spec) {
    std::lock_guard lock(mMutex);
    char color[16];
    // Eight hex digits with leading zeros: 0x00ff0000 is recorded as 00ff0000. With the terminator
    // that takes 9 of the 16 bytes.
    std::snprintf(color, sizeof color, "%08x", static_cast<unsigned>(spec.backgroundColor));
    record("createBrowser " + spec.url + " windowless=" + (spec.windowless ? "1" : "0") + " background=" + color);
    if (mFailCreate || !mRunning) {
        return 0;
    }
    mBrowsers.push_back(mNextBrowser);
    return mNextBrowser++;
}

// Queues DO_CLOSE and then BEFORE_CLOSE for a known browser. An unknown or already closed number
// is recorded but raises no event, so a second close cannot report the browser closed twice. The
// force flag shows up in the recorded line only.
void FakeEngine::closeBrowser(int browser, bool force) {
    {
        std::lock_guard lock(mMutex);
        record("closeBrowser " + std::to_string(browser) + (force ? " force" : ""));
        if (!known(browser)) {
            return;
        }
        // As the engine closes: the browser is asked, then reported closed.
        mBrowsers.erase(std::find(mBrowsers.begin(), mBrowsers.end(), browser));
        Event close;
        close.kind = Event::Kind::DO_CLOSE;
        close.browser = browser;
        queue(close);
        // The same object is reused, as queue stores a copy: the two events differ in kind alone.
        close.kind = Event::Kind::BEFORE_CLOSE;
        queue(close);
    }
    requestWork(0);
}

void FakeEngine::loadURL(int browser, const std::string& frame, const std::string& url) {
    std::lock_guard lock(mMutex);
    record("loadURL " + std::to_string(browser) + " " + (frame.empty() ? "main" : frame) + " " + url);
}

// Flattens the request to one line; headers follow the container's own order, each as
// [name=value].
void FakeEngine::loadRequest(int browser, const Request& request) {
    std::lock_guard lock(mMutex);
    std::string line = "loadRequest " + std::to_string(browser) + " " + request.method + " " + request.url +
                       " body=" + request.body + " headers=";
    for (const auto& [name, value] : request.headers) {
        line += "[" + name + "=" + value + "]";
    }
    record(line);
}

// Answers at once with the preset source, whatever the browser; the timeout is ignored. A preset
// of nullopt plays a source that could not be had.
std::optional<std::string> FakeEngine::getSource(int browser, std::chrono::milliseconds) {
    std::lock_guard lock(mMutex);
    record("getSource " + std::to_string(browser));
    return mSource;
}

std::string FakeEngine::frameURL(int browser, const std::string& frame) {
    std::lock_guard lock(mMutex);
    record("frameURL " + std::to_string(browser) + " " + (frame.empty() ? "main" : frame));
    return mFrameURL;
}

void FakeEngine::executeJavaScript(int browser, const std::string& script, const std::string& scriptURL,
                                   int startLine) {
    std::lock_guard lock(mMutex);
    record("executeJavaScript " + std::to_string(browser) + " " + script + " " + scriptURL + " " +
           std::to_string(startLine));
}

bool FakeEngine::canGoBack(int browser) {
    std::lock_guard lock(mMutex);
    record("canGoBack " + std::to_string(browser));
    return mCanGoBack;
}

bool FakeEngine::canGoForward(int browser) {
    std::lock_guard lock(mMutex);
    record("canGoForward " + std::to_string(browser));
    return mCanGoForward;
}

void FakeEngine::goBack(int browser) {
    std::lock_guard lock(mMutex);
    record("goBack " + std::to_string(browser));
}

void FakeEngine::goForward(int browser) {
    std::lock_guard lock(mMutex);
    record("goForward " + std::to_string(browser));
}

void FakeEngine::reload(int browser) {
    std::lock_guard lock(mMutex);
    record("reload " + std::to_string(browser));
}

void FakeEngine::stopLoad(int browser) {
    std::lock_guard lock(mMutex);
    record("stopLoad " + std::to_string(browser));
}

void FakeEngine::continueNavigation(int browser, const std::string& token, bool cancel) {
    std::lock_guard lock(mMutex);
    record("continueNavigation " + std::to_string(browser) + " " + token + (cancel ? " cancel" : " go"));
}

// No password means the login was cancelled. An empty password is still a password and is recorded
// as "password=", so the two cases stay distinct.
void FakeEngine::continueAuth(int browser, const std::string& token, const std::optional<std::string>& password) {
    std::lock_guard lock(mMutex);
    record("continueAuth " + std::to_string(browser) + " " + token + (password ? " password=" + *password : " cancel"));
}

// Runs the preset renderer in place of a script and turns its reply into an EVALUATION_RESULT
// event. The reply's key is copied into the event so the receiver can match it to its request.
// With an unknown browser or no renderer the call is recorded and no reply ever comes.
void FakeEngine::evaluate(int browser, const EvaluationRequest& request) {
    {
        std::lock_guard lock(mMutex);
        record("evaluate " + std::to_string(browser) + " " + request.script);
        if (!known(browser) || !mRenderer) {
            return;
        }
        // Called with mMutex held, so the renderer should work from the request alone and not call
        // back into this object.
        const EvaluationReply reply = mRenderer(request);
        Event event;
        event.kind = Event::Kind::EVALUATION_RESULT;
        event.browser = browser;
        event.key = reply.key;
        event.text = reply.text;
        event.code = reply.status;
        // A held reply asks for no work, since nothing has reached mEvents yet; releaseReplies
        // does both later.
        if (mHoldReplies) {
            mHeldReplies.push_back(std::move(event));
            return;
        }
        queue(event);
    }
    requestWork(0);
}

void FakeEngine::setRenderer(Renderer renderer) {
    std::lock_guard lock(mMutex);
    mRenderer = std::move(renderer);
}

// Affects later replies only: turning the hold off does not deliver those already held.
void FakeEngine::holdReplies(bool hold) {
    std::lock_guard lock(mMutex);
    mHoldReplies = hold;
}

// Moves the held replies to mEvents in the order they were made. The hold itself stays as it was
// set, so new replies may be held again.
void FakeEngine::releaseReplies() {
    {
        std::lock_guard lock(mMutex);
        for (Event& e : mHeldReplies) {
            queue(e);
        }
        mHeldReplies.clear();
    }
    requestWork(0);
}

void FakeEngine::resize(int browser, int width, int height) {
    std::lock_guard lock(mMutex);
    record("resize " + std::to_string(browser) + " " + std::to_string(width) + " " + std::to_string(height));
}

void FakeEngine::sendMouseEvent(int browser, const MouseEvent& e) {
    // Indexed by the numeric value of e.type, so the order must follow the enum and a new type
    // needs an entry here.
    static const char* const TYPES[] = {"move", "leave", "press", "release", "wheel"};
    std::lock_guard lock(mMutex);
    record("mouse " + std::to_string(browser) + " " + TYPES[static_cast<int>(e.type)] + " " + std::to_string(e.x) +
           " " + std::to_string(e.y) + " modifiers=" + std::to_string(e.modifiers) +
           " button=" + std::to_string(e.button) + " clicks=" + std::to_string(e.clickCount) +
           " delta=" + std::to_string(e.deltaX) + "," + std::to_string(e.deltaY));
}

// Type and characters are written as numbers, which keeps unprintable keys readable: 'a' appears
// as 97.
void FakeEngine::sendKeyEvent(int browser, const KeyEvent& e) {
    std::lock_guard lock(mMutex);
    record("key " + std::to_string(browser) + " type=" + std::to_string(static_cast<int>(e.type)) +
           " modifiers=" + std::to_string(e.modifiers) + " codes=" + std::to_string(e.windowsKeyCode) + "," +
           std::to_string(e.nativeKeyCode) + " system=" + (e.systemKey ? "1" : "0") +
           " chars=" + std::to_string(static_cast<int>(e.character)) + "," +
           std::to_string(static_cast<int>(e.unmodifiedCharacter)));
}

void FakeEngine::setFocus(int browser, bool focus) {
    std::lock_guard lock(mMutex);
    record("focus " + std::to_string(browser) + (focus ? " on" : " off"));
}

void FakeEngine::fulfillRequest(int browser, const std::string& token, const std::string& body,
                                const std::string& allowOrigin) {
    std::lock_guard lock(mMutex);
    // Bodies of up to 64 bytes are recorded in full; a longer one only by its size, such as "65
    // bytes".
    record("fulfillRequest " + std::to_string(browser) + " " + token + " origin=" + allowOrigin +
           " body=" + (body.size() <= 64 ? body : std::to_string(body.size()) + " bytes"));
}

void FakeEngine::failRequest(int browser, const std::string& token) {
    std::lock_guard lock(mMutex);
    record("failRequest " + std::to_string(browser) + " " + token);
}

namespace {

std::string hostOf(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) {
        return {};
    }
    std::string host = url.substr(start + 3, url.find_first_of(":/?#", start + 3) - (start + 3));
    return host;
}

std::string pathOf(const std::string& url) {
    const std::size_t start = url.find("://");
    const std::size_t slash = start == std::string::npos ? std::string::npos : url.find('/', start + 3);
    return slash == std::string::npos ? "/" : url.substr(slash, url.find_first_of("?#", slash) - slash);
}

// Decides whether a cookie belongs to a URL; cookies() and deleteCookies share it.
bool applies(const Cookie& c, const std::string& url) {
    const std::string host = hostOf(url);
    std::string domain = c.domain;
    if (!domain.empty() && domain[0] == '.') {
        domain.erase(0, 1);
    }
    const bool hostMatch = host == domain || (host.size() > domain.size() &&
                                              host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                                              host[host.size() - domain.size() - 1] == '.');
    // rfind with position 0 tests for a prefix: path "/docs" covers "/docs/x". Secure cookies need
    // an https URL.
    return hostMatch && pathOf(url).rfind(c.path, 0) == 0 && (!c.secure || url.rfind("https://", 0) == 0);
}

} // namespace

bool FakeEngine::setCookie(const std::string& url, const Cookie& cookie) {
    std::lock_guard lock(mMutex);
    record("setCookie " + url + " " + cookie.name + "=" + cookie.value);
    if (hostOf(url).empty()) {
        return false;
    }
    Cookie c = cookie;
    // Domain and path are filled in before the duplicate check, so a cookie set without them
    // replaces the one set with the same values spelled out.
    if (c.domain.empty()) {
        c.domain = hostOf(url);
    }
    if (c.path.empty()) {
        c.path = "/";
    }
    std::erase_if(mCookies,
                  [&](const Cookie& o) { return o.name == c.name && o.domain == c.domain && o.path == c.path; });
    mCookies.push_back(std::move(c));
    return true;
}

// An empty URL empties the whole store and ignores the name. Otherwise the cookies that apply to
// the URL go, limited to the given name unless that is empty. Finding nothing to delete still
// counts as success; a URL without a host does not.
bool FakeEngine::deleteCookies(const std::string& url, const std::string& name) {
    std::lock_guard lock(mMutex);
    record("deleteCookies " + url + " " + name);
    if (url.empty()) {
        mCookies.clear();
        return true;
    }
    if (hostOf(url).empty()) {
        return false;
    }
    std::erase_if(mCookies, [&](const Cookie& c) { return applies(c, url) && (name.empty() || c.name == name); });
    return true;
}

std::vector<Cookie> FakeEngine::cookies(const std::string& url) {
    std::lock_guard lock(mMutex);
    std::vector<Cookie> found;
    for (const Cookie& c : mCookies) {
        if (applies(c, url)) {
            found.push_back(c);
        }
    }
    return found;
}

void FakeEngine::failCreate(bool fail) {
    std::lock_guard lock(mMutex);
    mFailCreate = fail;
}

void FakeEngine::setHistory(bool canGoBack, bool canGoForward) {
    std::lock_guard lock(mMutex);
    mCanGoBack = canGoBack;
    mCanGoForward = canGoForward;
}

void FakeEngine::setSource(std::optional<std::string> source) {
    std::lock_guard lock(mMutex);
    mSource = std::move(source);
}

void FakeEngine::setFrameURL(const std::string& url) {
    std::lock_guard lock(mMutex);
    mFrameURL = url;
}

void FakeEngine::clearCalls() {
    std::lock_guard lock(mMutex);
    mCalls.clear();
}

// Returns a copy, so the caller can go through it while other threads keep recording.
std::vector<std::string> FakeEngine::calls() const {
    std::lock_guard lock(mMutex);
    return mCalls;
}

Settings FakeEngine::settings() const {
    std::lock_guard lock(mMutex);
    return mSettings;
}

int FakeEngine::workCount() const {
    std::lock_guard lock(mMutex);
    return mWork;
}

} // namespace browserengine
