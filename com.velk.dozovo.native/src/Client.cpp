/*
 * Turns engine events into calls on a browser's Java peer and hands Java's answers back to the
 * engine. dispatchEvent finds the record by engine id and calls the matching client method, which
 * reaches Java through Peer::with. Evaluations go the other way: BrowserEvaluate records a key as
 * pending and sends the script, and either the reply or the close answers that key. The client's
 * own mutex guards the pending keys, the origins and the view size, and is not held during a call
 * into Java. originOf and originOfURL supply the hosts and origins behind the credential and page
 * checks.
 */
#include "Client.h"

#include "App.h"
#include "Callbacks.h"
#include "DataURI.h"
#include "JavaText.h"
#include "SchemeHandler.h"
#include "Startup.h"

#include "org_tarnwick_util/JavaString.h"

#include <algorithm>

namespace dozovo {

namespace {

constexpr int ERR_ABORTED = -3;
constexpr const char* CANCELED = "canceled";
constexpr jint CANCELED_STATUS = 2;
constexpr const char* CALLBACK_ALREADY_REGISTERED = "BrowserEvaluate: callback already registered";
constexpr const char* CALLBACK_NOT_REGISTERED = "OnProcessMessageReceived: callback not registered";

jmethodID method(JavaMethod m) {
    return javaMethod(m);
}

// Changes only A to Z, whatever the locale: "Example.ORG" becomes "example.org", and the bytes of
// UTF-8 sequences pass unchanged.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Scheme and host of a URL ("https", "example.org"); empty parts when it has none.
struct Origin {
    std::string scheme;
    std::string host;
};

Origin originOf(const std::string& url) {
    Origin o;
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos) {
        return o;
    }
    o.scheme = lower(url.substr(0, colon));
    // Without a "/", "?" or "#" the search gives npos; the count is then still larger than the
    // rest, and substr stops at the end.
    std::string authority = url.substr(colon + 3, url.find_first_of("/?#", colon + 3) - (colon + 3));
    // The last "@" ends the user information, so an earlier one inside it is not taken for the
    // start of the host.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        // An IPv6 literal keeps its brackets, as its colons do not separate a port: "[::1]:8080"
        // gives "[::1]". Without a closing bracket npos + 1 wraps to 0 and the host is empty.
        o.host = lower(authority.substr(0, authority.find(']') + 1));
    } else {
        o.host = lower(authority.substr(0, authority.find(':')));
    }
    return o;
}

bool loopback(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

} // namespace

Peer::~Peer() {
    release();
}

// Takes the same mutex as the calls into Java, so a release from another thread waits for a
// running callback. Clearing the field lets the destructor follow an explicit release without a
// second delete.
void Peer::release() {
    std::lock_guard lock(mMutex);
    if (mGlobal != nullptr) {
        const EnvGuard guard;
        guard.env()->DeleteGlobalRef(mGlobal);
        mGlobal = nullptr;
    }
}

Client::Client(std::shared_ptr<Peer> peer, bool windowless) : mPeer(std::move(peer)), mWindowless(windowless) {}

Client::~Client() = default;

void Client::OnTitleChange(const std::string& title) {
    mPeer->with([&](JNIEnv* env, jobject peer) {
        const jni::JavaString text(env, std::string_view(title));
        env->CallVoidMethod(peer, method(JavaMethod::ON_TITLE_CHANGE), text.get());
    });
}

void Client::OnStatusMessage(const std::string& value) {
    mPeer->with([&](JNIEnv* env, jobject peer) {
        const jni::JavaString text(env, std::string_view(value));
        env->CallVoidMethod(peer, method(JavaMethod::ON_STATUS_CHANGE), text.get());
    });
}

void Client::OnLoadStart(const std::string& frameURL) {
    mPeer->with([&](JNIEnv* env, jobject peer) {
        const jni::JavaString text(env, std::string_view(frameURL));
        env->CallBooleanMethod(peer, method(JavaMethod::ON_URL_CHANGE), text.get(), JNI_FALSE); // answer ignored
    });
    // A separate call, so that an exception thrown by the URL callback is cleared before the
    // progress is sent.
    mPeer->with(
        [&](JNIEnv* env, jobject peer) { env->CallVoidMethod(peer, method(JavaMethod::ON_PROGRESS_CHANGE), 0); });
}

void Client::OnLoadEnd() {
    mPeer->with(
        [&](JNIEnv* env, jobject peer) { env->CallVoidMethod(peer, method(JavaMethod::ON_PROGRESS_CHANGE), 100); });
}

void Client::OnLoadError(browserengine::Engine& engine, int browser, const std::string& frame, int code,
                         const std::string& errorText, const std::string& failedURL) {
    if (code == ERR_ABORTED) {
        return;
    }
    engine.loadURL(browser, frame, dataURI(errorPage(failedURL, errorText, code), "text/html"));
}

bool Client::OnBeforeBrowse(const std::string& url) {
    bool cancel = false;
    mPeer->with([&](JNIEnv* env, jobject peer) {
        const jni::JavaString text(env, std::string_view(url));
        cancel = env->CallBooleanMethod(peer, method(JavaMethod::ON_URL_CHANGE), text.get(), JNI_TRUE) == JNI_TRUE;
        // The result of a Java call that threw is not usable, so the navigation goes ahead, as it
        // does when the peer is gone. The exception is left for with to clear.
        if (env->ExceptionCheck()) {
            cancel = false;
        }
    });
    return cancel;
}

bool Client::OnBeforePopup(const std::string& url, const browserengine::PopupFeatures& f) {
    mPeer->with([&](JNIEnv* env, jobject peer) {
        const jni::JavaString text(env, std::string_view(url));
        // A position counts only when both x and y are set, and a size only when both width and
        // height are. With x alone Java gets false, though the raw numbers are still passed.
        env->CallVoidMethod(peer, method(JavaMethod::ON_POPUP_REQUEST), text.get(),
                            f.xSet && f.ySet ? JNI_TRUE : JNI_FALSE, f.x, f.y,
                            f.widthSet && f.heightSet ? JNI_TRUE : JNI_FALSE, f.width, f.height);
    });
    return true;
}

std::optional<std::string> Client::GetAuthCredentials(const browserengine::Event& challenge) {
    if (!mayAskForCredentials(challenge)) {
        return std::nullopt;
    }
    std::string answer;
    mPeer->with([&](JNIEnv* env, jobject peer) {
        auto text = static_cast<jstring>(env->CallObjectMethod(peer, method(JavaMethod::ON_AUTH_REQUEST)));
        // Leaves before further JNI calls are made with an exception pending; the answer stays
        // empty, which cancels below.
        if (env->ExceptionCheck()) {
            return;
        }
        answer = fromJava(env, text);
        if (text != nullptr) {
            env->DeleteLocalRef(text);
        }
    });
    // Empty means cancel, while a single character means an empty password: "+" answers "" and
    // "+abc" answers "abc".
    if (answer.empty()) {
        return std::nullopt;
    }
    return answer.substr(1); // the first character is dropped
}

bool Client::DoClose() {
    mPeer->with([&](JNIEnv* env, jobject peer) { env->CallVoidMethod(peer, method(JavaMethod::ON_WINDOW_CLOSE)); });
    return true;
}

void Client::OnBeforeClose(App& app, jlong handle) {
    std::set<jobject> pending;
    {
        // Takes the whole set at once and drops the lock before Java is called: a callback that
        // re-enters addPendingEvaluation would otherwise block on this non-recursive mutex or
        // change the set under the loop.
        std::lock_guard lock(mMutex);
        pending.swap(mPendingEvaluations);
    }
    for (jobject callback : pending) {
        mPeer->with([&](JNIEnv* env, jobject peer) {
            const jni::JavaString text(env, CANCELED);
            env->CallVoidMethod(peer, method(JavaMethod::ON_EVALUATION_RESULT), callback, text.get(), CANCELED_STATUS);
        });
        // Outside with, so the reference is deleted even when the peer is already gone and Java
        // could not be told.
        const EnvGuard guard;
        guard.env()->DeleteGlobalRef(callback);
    }
    app.remove(handle);
    // Last, because with finds no reference after this and the "canceled" answers would be lost.
    mPeer->release();
}

// Compares reference values, not Java objects: two global references to the same callback are two
// keys.
bool Client::addPendingEvaluation(jobject callback) {
    std::lock_guard lock(mMutex);
    return mPendingEvaluations.insert(callback).second;
}

void Client::OnProcessMessageReceived(const browserengine::EvaluationReply& reply) {
    if (reply.name != browserengine::EVALUATION_MESSAGE) {
        return;
    }
    const auto callback = reinterpret_cast<jobject>(static_cast<std::uintptr_t>(reply.key));
    {
        std::lock_guard lock(mMutex);
        // Erasing claims the key. Under the lock either the reply or the close gets it, so the
        // callback is answered and its reference deleted once; a second reply with the same key
        // ends here.
        if (mPendingEvaluations.erase(callback) == 0) {
            logError(CALLBACK_NOT_REGISTERED);
            return;
        }
    }
    mPeer->with([&](JNIEnv* env, jobject peer) {
        const jni::JavaString text(env, std::string_view(reply.text));
        env->CallVoidMethod(peer, method(JavaMethod::ON_EVALUATION_RESULT), callback, text.get(),
                            static_cast<jint>(reply.status));
    });
    const EnvGuard guard;
    guard.env()->DeleteGlobalRef(callback);
}

void Client::addLoadedOrigin(const std::string& url) {
    const std::string origin = originOfURL(url);
    std::lock_guard lock(mMutex);
    // A new own document starts as not shown, even if the one before it was. A URL without an
    // origin, such as "about:blank", changes nothing.
    if (origin == "null") {
        mOwnDocument = url;
        mOwnDocumentShown = false;
    } else if (!origin.empty()) {
        mLoadedOrigins.insert(origin);
    }
}

bool Client::loadedOrigin(const std::string& origin, const std::string& mainFrameURL) const {
    std::lock_guard lock(mMutex);
    if (origin == "null") {
        // The empty check keeps an empty main-frame URL from matching when there is no own
        // document.
        return !mOwnDocument.empty() && mainFrameURL == mOwnDocument;
    }
    return !origin.empty() && mLoadedOrigins.count(origin) != 0;
}

// With own document D, take the commits A, D, B: A comes before D is shown and changes nothing, D
// sets the flag, and B clears both fields. Going back to D later finds no own document, so
// loadedOrigin answers false for "null".
void Client::mainFrameNavigated(const std::string& url) {
    std::lock_guard lock(mMutex);
    if (mOwnDocument.empty()) {
        return;
    }
    if (url == mOwnDocument) {
        mOwnDocumentShown = true;
    } else if (mOwnDocumentShown) {
        // Before it is shown, a navigation started earlier may still commit: that one ends nothing.
        mOwnDocument.clear();
        mOwnDocumentShown = false;
    }
}

std::string originOfURL(const std::string& url) {
    const Origin o = originOf(url);
    // Tested before the scheme, since the content of a data: URL may itself contain "://";
    // whatever originOf made of it is ignored.
    if (lower(url.substr(0, 5)) == "data:") {
        return "null";
    }
    if ((o.scheme != "http" && o.scheme != "https") || o.host.empty()) {
        return {};
    }
    const std::size_t start = url.find("://") + 3;
    // The authority is cut out again because Origin carries no port.
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    authority.erase(0, authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
    const std::size_t close = authority.find(']');
    // Starting at the closing bracket skips the colons inside an IPv6 address: in "[::1]:8080" the
    // bracket is at 4 and the port's colon at 5.
    const std::size_t colon = authority.find(':', close == std::string::npos ? 0 : close);
    std::string port = colon == std::string::npos ? "" : authority.substr(colon + 1);
    if ((o.scheme == "http" && port == "80") || (o.scheme == "https" && port == "443")) {
        port.clear();
    }
    return o.scheme + "://" + o.host + (port.empty() ? "" : ":" + port);
}

void Client::setViewSize(int width, int height) {
    std::lock_guard lock(mMutex);
    mViewWidth = width;
    mViewHeight = height;
}

std::pair<int, int> Client::GetViewRect() const {
    std::lock_guard lock(mMutex);
    // A stored 0 x 300 is reported as 1 x 300; the fields keep what was set.
    return {std::max(1, mViewWidth), std::max(1, mViewHeight)};
}

void Client::OnPaint(int width, int height, const std::vector<std::uint8_t>& pixels) {
    // Four bytes a pixel: 800 x 600 needs 1,920,000. A negative side turns into a huge number
    // here, but the sign tests below reject it before the size matters.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The exact length keeps the copy below inside the vector, and the upper limit keeps the casts
    // to jsize, a signed 32-bit type, from overflowing.
    if (width <= 0 || height <= 0 || pixels.size() != size || size > static_cast<std::size_t>(INT32_MAX)) {
        return;
    }
    mPeer->with([&](JNIEnv* env, jobject peer) {
        jbyteArray array = env->NewByteArray(static_cast<jsize>(size));
        // An OutOfMemoryError is pending here; this frame is dropped and with clears the
        // exception.
        if (array == nullptr) {
            return;
        }
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(size), reinterpret_cast<const jbyte*>(pixels.data()));
        env->CallVoidMethod(peer, method(JavaMethod::ON_OSR_PAINT), width, height, array);
        // A local reference otherwise lasts until native code returns to Java or the thread
        // detaches, so a long run of frames could pile up arrays.
        env->DeleteLocalRef(array);
    });
}

bool Client::OnCursorChange(int type) {
    if (!mWindowless) {
        return false;
    }
    bool handled = false;
    mPeer->with([&](JNIEnv* env, jobject peer) {
        // HAND reaches Java as 21, and a type missing from the table as 0. A browser with a window
        // has already answered false without asking.
        handled = env->CallBooleanMethod(peer, method(JavaMethod::ON_CURSOR_CHANGE), cursorCode(type)) == JNI_TRUE;
        if (env->ExceptionCheck()) {
            handled = false;
        }
    });
    return handled;
}

int cursorCode(int type) {
    using T = browserengine::CursorType;
    static constexpr std::pair<T, int> CODES[] = {
        {T::CROSS, 2},
        {T::HAND, 21},
        {T::IBEAM, 19},
        {T::WAIT, 1},
        {T::EAST_RESIZE, 12},
        {T::NORTH_RESIZE, 10},
        {T::NORTH_EAST_RESIZE, 14},
        {T::NORTH_WEST_RESIZE, 17},
        {T::SOUTH_RESIZE, 11},
        {T::SOUTH_EAST_RESIZE, 15},
        {T::SOUTH_WEST_RESIZE, 16},
        {T::WEST_RESIZE, 13},
        {T::NORTH_SOUTH_RESIZE, 7},
        {T::EAST_WEST_RESIZE, 9},
        {T::NORTH_EAST_SOUTH_WEST_RESIZE, 6},
        {T::NORTH_WEST_SOUTH_EAST_RESIZE, 8},
        {T::MOVE, 5},
        {T::NOT_ALLOWED, 20},
    };
    // Compared as integers because the event carries a plain int; a number outside the enum
    // matches no entry and ends in 0.
    for (const auto& [t, code] : CODES) {
        if (static_cast<int>(t) == type) {
            return code;
        }
    }
    return 0;
}

bool BrowserEvaluate(browserengine::Engine& engine, int browser, Client& client, jobject key,
                     const std::string& script) {
    // Registered before the script is sent, so that the reply finds its key. For a duplicate
    // nothing is sent, and the reference is not deleted here, as the evaluation already pending
    // still uses it.
    if (!client.addPendingEvaluation(key)) {
        logError(CALLBACK_ALREADY_REGISTERED);
        return false;
    }
    browserengine::EvaluationRequest request;
    request.key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    request.script = script;
    engine.evaluate(browser, request);
    return true;
}

std::size_t Client::pendingEvaluations() const {
    std::lock_guard lock(mMutex);
    return mPendingEvaluations.size();
}

bool mayAskForCredentials(const browserengine::Event& challenge) {
    if (challenge.isProxy) {
        return false;
    }
    const Origin asking = originOf(challenge.text);
    const Origin page = originOf(challenge.mainFrameUrl);
    // The host named by the challenge comes first; the host in its URL is the fallback.
    const std::string host = challenge.host.empty() ? asking.host : lower(challenge.host);
    // Hosts must match exactly: a challenge from "cdn.example.org" on a page of "example.org" is
    // refused. Empty hosts are refused first, as two URLs without one would compare equal.
    if (host.empty() || host != page.host) {
        return false;
    }
    return asking.scheme == "https" || loopback(host);
}

void dispatchEvent(App& app, browserengine::Engine& engine, const browserengine::Event& event) {
    using Kind = browserengine::Event::Kind;
    // This shared pointer keeps the record and its client alive to the end of the call, even when
    // BEFORE_CLOSE takes them out of the list.
    const std::shared_ptr<BrowserRecord> record = app.findByEngineId(event.browser);
    if (!record) {
        // A closed (or never listed) browser: requests the engine holds still get an answer.
        if (event.kind == Kind::BEFORE_BROWSE) {
            // True is the cancel value, as in OnBeforeBrowse.
            engine.continueNavigation(event.browser, event.token, true);
        } else if (event.kind == Kind::AUTH_REQUEST) {
            engine.continueAuth(event.browser, event.token, std::nullopt);
        } else if (event.kind == Kind::FUNCTION_CALL) {
            engine.failRequest(event.browser, event.token); // no browser of ours made it
        } else if (event.kind == Kind::EVALUATION_RESULT) {
            logError(CALLBACK_NOT_REGISTERED); // its key was answered "canceled" at the close
        }
        return;
    }
    Client& client = *record->client;
    switch (event.kind) {
    case Kind::TITLE_CHANGE:
        client.OnTitleChange(event.text);
        break;
    case Kind::STATUS_MESSAGE:
        client.OnStatusMessage(event.text);
        break;
    case Kind::LOAD_START:
        // Updated before Java hears of the load, so a callback that leads to loadedOrigin already
        // sees the new state. Subframes do not affect the own document.
        if (event.mainFrame) {
            client.mainFrameNavigated(event.text);
        }
        client.OnLoadStart(event.text);
        break;
    case Kind::LOAD_END:
        client.OnLoadEnd();
        break;
    case Kind::LOAD_ERROR:
        client.OnLoadError(engine, event.browser, event.frame, event.code, event.errorText, event.text);
        break;
    case Kind::BEFORE_BROWSE:
        engine.continueNavigation(event.browser, event.token, client.OnBeforeBrowse(event.text));
        break;
    case Kind::POPUP_REQUEST:
        client.OnBeforePopup(event.text, event.popup);
        break;
    case Kind::AUTH_REQUEST:
        engine.continueAuth(event.browser, event.token, client.GetAuthCredentials(event));
        break;
    case Kind::DO_CLOSE:
        client.DoClose();
        break;
    case Kind::BEFORE_CLOSE:
        client.OnBeforeClose(app, record->handle);
        break;
    case Kind::EVALUATION_RESULT: {
        // The name keeps its default; OnProcessMessageReceived drops a reply whose name is not
        // EVALUATION_MESSAGE.
        browserengine::EvaluationReply reply;
        reply.key = event.key;
        reply.text = event.text;
        reply.status = event.code;
        client.OnProcessMessageReceived(reply);
        break;
    }
    case Kind::PAINT:
        client.OnPaint(event.width, event.height, event.pixels);
        break;
    case Kind::CURSOR_CHANGE:
        client.OnCursorChange(event.code);
        break;
    case Kind::FUNCTION_CALL:
        serveFunctionCall(client, event);
        break;
    case Kind::ENGINE_EXITED:
        break;
    }
}

} // namespace dozovo
