#pragma once

#include "browserengine/Engine.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace browserengine {

// An engine in the calling process for tests: every call is recorded by name, start can be made
// to fail, and events are injected by the test (each followed by a request for immediate work,
// as a real engine asks).
class FakeEngine : public Engine {
public:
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

    // The render half that answers evaluations; without one they stay unanswered. Replies are
    // queued as EVALUATION_RESULT at once, or kept while held.
    using Renderer = std::function<EvaluationReply(const EvaluationRequest&)>;
    void setRenderer(Renderer renderer);
    void holdReplies(bool hold);
    void releaseReplies(); // queues the kept replies in order

    // Scripting.
    void failCreate(bool fail);
    void setHistory(bool canGoBack, bool canGoForward);
    void setSource(std::optional<std::string> source); // nothing: the source never arrives
    void setFrameURL(const std::string& url);
    void failStart(bool fail);
    void inject(const Event& event);
    // Asks for work as the engine would (from any thread).
    void requestWork(std::int64_t delayMs);

    // Recording.
    // "start", "stop", and one line per browser operation ("loadURL 1 main data:..."), in call
    // order; the pump's work is only counted.
    std::vector<std::string> calls() const;
    void clearCalls();
    Settings settings() const; // of the last start
    int workCount() const;

private:
    void record(const std::string& line);
    bool known(int browser) const;
    void queue(const Event& event);

    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
    std::deque<Event> mEvents;
    Settings mSettings;
    ScheduleWork mSchedule;
    bool mFailStart = false;
    bool mFailCreate = false;
    bool mCanGoBack = false;
    bool mCanGoForward = false;
    std::optional<std::string> mSource = std::string();
    std::string mFrameURL;
    int mNextBrowser = 1;
    std::vector<int> mBrowsers;
    bool mRunning = false;
    int mWork = 0;
    Renderer mRenderer;
    bool mHoldReplies = false;
    std::vector<Event> mHeldReplies;
    std::vector<Cookie> mCookies;
};

} // namespace browserengine
