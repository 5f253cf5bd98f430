#pragma once

#include "RefCounted.h"

#include "browserengine/Engine.h"

#include <jni.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dozovo {

class App;

// The Java peer of a browser: a global reference shared by the client and every call into Java
// still running for that browser, deleted at the close (or when the last holder goes).
class Peer {
public:
    explicit Peer(jobject global) : mGlobal(global) {}
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Calls `call(env, peer)` through the environment guard while the reference exists; a
    // pending Java exception afterwards is described and cleared. False when it is gone.
    template <class Call> bool with(Call&& call);
    // Deletes the reference; later calls find none.
    void release();

private:
    std::recursive_mutex mMutex; // a callback may re-enter through a native on the engine thread
    jobject mGlobal;
};

// A browser's client: receives the engine's events for that browser and forwards them to the
// Java peer. Runs on the engine thread.
class Client : public RefCounted {
public:
    Client(std::shared_ptr<Peer> peer, bool windowless);
    ~Client() override;

    void OnTitleChange(const std::string& title);
    void OnStatusMessage(const std::string& value);
    void OnLoadStart(const std::string& frameURL);
    void OnLoadEnd();
    // The error page, loaded into the failing frame (nothing for an aborted load).
    void OnLoadError(browserengine::Engine& engine, int browser, const std::string& frame, int code,
                     const std::string& errorText, const std::string& failedURL);
    // True cancels the navigation.
    bool OnBeforeBrowse(const std::string& url);
    // Tells Java and answers true: no popup is ever created.
    bool OnBeforePopup(const std::string& url, const browserengine::PopupFeatures& features);
    // The password to answer with (empty user name), or nothing to cancel. Java is asked only for
    // a server's challenge from the main frame's host over https or on loopback.
    std::optional<std::string> GetAuthCredentials(const browserengine::Event& challenge);
    bool DoClose();
    // Cancels the pending evaluations, takes the browser out of the list, drops the peer.
    void OnBeforeClose(App& app, jlong handle);

    bool OnSetFocus() const { return !mWindowless; }
    bool OnPreKeyEvent() const { return false; }
    bool OnKeyEvent() const { return false; }
    template <class Model> void OnBeforeContextMenu(Model& model) { model.clear(); }

    // Evaluations waiting for their answer (global references of Chromium$Callback objects),
    // answered "canceled" at the close. False when the key is already pending.
    bool addPendingEvaluation(jobject callback);
    // An evaluation's reply: a pending key gets its result and its reference deleted; an unknown
    // one is logged and dropped.
    void OnProcessMessageReceived(const browserengine::EvaluationReply& reply);

    // Windowless views: the view size (at least 1 x 1), the painted frames, the cursor.
    std::pair<int, int> GetViewRect() const;
    void OnPaint(int width, int height, const std::vector<std::uint8_t>& pixels);
    bool OnCursorChange(int type);
    std::size_t pendingEvaluations() const;

    bool windowless() const { return mWindowless; }
    const std::shared_ptr<Peer>& peer() const { return mPeer; }

    // The pages Java loaded itself, the only ones that may call Java through the native channel:
    // an http(s) URL adds its origin; a data: URL (Java's HTML document) becomes the own document,
    // replacing the one before.
    void addLoadedOrigin(const std::string& url);
    // Whether a main-frame request with that Origin, from a main frame showing `mainFrameURL`,
    // comes from Java's pages. An opaque origin ("null") is Java's only while the main frame shows
    // the own document.
    bool loadedOrigin(const std::string& origin, const std::string& mainFrameURL) const;
    // The main frame committed `url`: once the own document has been shown, any other URL ends it,
    // so a page it navigates to (or one reached later through the history) is not Java's.
    void mainFrameNavigated(const std::string& url);
    void setViewSize(int width, int height);

private:
    std::shared_ptr<Peer> mPeer;
    const bool mWindowless;
    mutable std::mutex mMutex;
    std::set<jobject> mPendingEvaluations;
    std::set<std::string> mLoadedOrigins;
    std::string mOwnDocument; // "" when there is none
    bool mOwnDocumentShown = false;
    int mViewWidth = 0;
    int mViewHeight = 0;
};

// The origin of a URL as pages send it ("http://127.0.0.1:8080"; the default port left out), "null"
// for data: URLs, "" for URLs without one.
std::string originOfURL(const std::string& url);

// The host code of an engine cursor type (0 for types without one).
int cursorCode(int type);

// Registers `key` with the client and sends the evaluation; false (and logged) when the key is
// already pending. On the engine thread.
bool BrowserEvaluate(browserengine::Engine& engine, int browser, Client& client, jobject key,
                     const std::string& script);

// Whether a credential challenge may be shown to Java (see GetAuthCredentials).
bool mayAskForCredentials(const browserengine::Event& challenge);

// One event of the engine, handed to the client of its browser (on the engine thread).
void dispatchEvent(App& app, browserengine::Engine& engine, const browserengine::Event& event);

} // namespace dozovo

#include "EnvGuard.h"

template <class Call> bool dozovo::Peer::with(Call&& call) {
    std::lock_guard lock(mMutex);
    if (mGlobal == nullptr) {
        return false;
    }
    const EnvGuard guard;
    call(guard.env(), mGlobal);
    clearJavaException(guard.env());
    return true;
}
