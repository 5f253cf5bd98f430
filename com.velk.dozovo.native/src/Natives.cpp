// The natives of com.velk.dozovo.Chromium. Each catches everything at its boundary and answers its
// failure value without raising a Java exception; a handle is looked up in the application
// object's registry, so 0, a handle never issued and one of a closed browser all fail alike.
#include "App.h"
#include "Callbacks.h"
#include "Client.h"
#include "Cookies.h"
#include "DataURI.h"
#include "Headers.h"
#include "JavaText.h"
#include "Startup.h"

#include <jni.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr const char* WINDOWED_UNSUPPORTED = "dozovo/n: windowed browsers are not supported on this platform\n";
constexpr std::uint32_t OPAQUE_WHITE = 0xFFFFFFFF;
// How long browser_get_html waits for the source.
constexpr std::chrono::seconds SOURCE_TIMEOUT{5};

template <class R, class Body> R guarded(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <class Body> void guarded(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

// Steps 1, 3 and 4 of every handle-taking native: the application object and the browser, held
// for the call; throws for 0 and for a handle not listed (or before the engine started).
struct BrowserCall {
    dozovo::RefPtr<dozovo::App> app;
    std::shared_ptr<dozovo::BrowserRecord> browser;

    explicit BrowserCall(jlong handle) : app(dozovo::currentApp()) {
        if (handle == 0) {
            throw std::invalid_argument("invalid browser instance");
        }
        if (!app || !(browser = app->find(handle))) {
            throw std::invalid_argument("invalid browser instance");
        }
    }
};

// Runs an engine operation for the call's browser on the engine thread; JNI_FALSE when the
// engine is not there to run it.
template <class Op> jboolean onEngine(const BrowserCall& call, Op&& op) {
    const int id = call.browser->engineId;
    return dozovo::withEngine([&](browserengine::Engine& engine) { op(engine, id); }) ? JNI_TRUE : JNI_FALSE;
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    return dozovo::loadCallbacks(vm);
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1initialize(JNIEnv* env, jobject, jstring locale,
                                                                             jstring libraryPath, jstring cachePath,
                                                                             jboolean windowless, jint debugPort) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string l = dozovo::fromJava(env, locale);
        const std::string library = dozovo::fromJava(env, libraryPath);
        const std::string cache = dozovo::fromJava(env, cachePath);
        return dozovo::initialize(l, library, cache, windowless == JNI_TRUE, debugPort) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1shutdown(JNIEnv*, jobject) {
    return guarded<jboolean>(JNI_FALSE, [&] { return dozovo::shutdown() ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT jlong JNICALL Java_com_velk_dozovo_Chromium_browser_1create(JNIEnv* env, jobject receiver, jlong parentWindow,
                                                                      jstring url) {
    return guarded<jlong>(0, [&]() -> jlong {
        const dozovo::RefPtr<dozovo::App> app = dozovo::currentApp();
        const std::string firstPage = dozovo::fromJava(env, url);
        if (!app || parentWindow == 0) {
            return 0;
        }
        if (!app->windowless()) {
            static std::atomic_flag told = ATOMIC_FLAG_INIT;
            if (!told.test_and_set()) {
                std::fputs(WINDOWED_UNSUPPORTED, stderr);
                std::fflush(stderr);
            }
            return 0;
        }
        // The peer's reference is taken only for a browser that is made: a refused create leaves none.
        jobject global = env->NewGlobalRef(receiver);
        if (global == nullptr) {
            return 0;
        }
        auto record = std::make_shared<dozovo::BrowserRecord>();
        record->client =
            dozovo::RefPtr<dozovo::Client>(new dozovo::Client(std::make_shared<dozovo::Peer>(global), true));
        browserengine::BrowserSpec spec;
        spec.url = firstPage;
        record->client->addLoadedOrigin(firstPage);
        spec.windowless = true;
        spec.backgroundColor = OPAQUE_WHITE;
        jlong handle = 0;
        dozovo::withEngine([&](browserengine::Engine& engine) {
            record->engineId = engine.createBrowser(spec);
            if (record->engineId != 0) {
                handle = app->add(record); // listed before any of its events is handled
            }
        });
        return handle; // no browser: the client and the peer's reference go with `record`
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1close(JNIEnv*, jobject, jlong handle,
                                                                        jboolean force) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        onEngine(call, [&](browserengine::Engine& e, int id) { e.closeBrowser(id, force == JNI_TRUE); });
        return JNI_FALSE;
    });
}

// Windowed browsers never exist here; a windowless view takes the size (at least 1 x 1 is shown).
JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1resize(JNIEnv*, jobject, jlong handle, jlong,
                                                                         jint width, jint height) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        if (call.app->windowless()) {
            dozovo::Client& client = *call.browser->client;
            client.setViewSize(width, height);
            onEngine(call, [&](browserengine::Engine& e, int id) {
                const auto [w, h] = client.GetViewRect();
                e.resize(id, w, h);
            });
        }
        return JNI_TRUE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1set_1url(JNIEnv* env, jobject, jlong handle,
                                                                           jstring url, jstring postData,
                                                                           jobjectArray headers) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        browserengine::Request request;
        request.url = dozovo::fromJava(env, url);
        request.body = dozovo::fromJava(env, postData);
        request.headers = dozovo::headerMap(dozovo::fromJava(env, headers));
        const BrowserCall call(handle);
        call.browser->client->addLoadedOrigin(request.url);
        return onEngine(call, [&](browserengine::Engine& e, int id) {
            if (request.body.empty() && request.headers.empty()) {
                e.loadURL(id, "", request.url);
            } else {
                request.method = request.body.empty() ? "GET" : "POST";
                e.loadRequest(id, request);
            }
        });
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1set_1html(JNIEnv* env, jobject, jlong handle,
                                                                            jstring html) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string uri = dozovo::dataURI(dozovo::fromJava(env, html), "text/html");
        const BrowserCall call(handle);
        call.browser->client->addLoadedOrigin(uri);
        return onEngine(call, [&](browserengine::Engine& e, int id) { e.loadURL(id, "", uri); });
    });
}

JNIEXPORT jstring JNICALL Java_com_velk_dozovo_Chromium_browser_1get_1html(JNIEnv* env, jobject, jlong handle) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        const BrowserCall call(handle);
        std::string source;
        if (!onEngine(call, [&](browserengine::Engine& e, int id) {
                source = e.getSource(id, SOURCE_TIMEOUT).value_or("");
            })) {
            return nullptr;
        }
        return dozovo::toJava(env, source);
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1execute(JNIEnv* env, jobject, jlong handle,
                                                                          jstring script) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string text = dozovo::fromJava(env, script);
        const BrowserCall call(handle);
        return onEngine(
            call, [&](browserengine::Engine& e, int id) { e.executeJavaScript(id, text, e.frameURL(id, ""), 0); });
    });
}

// The callback's global reference is the evaluation's key; it is deleted with the reply (or the
// close), or here when no request went out.
JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1evaluate(JNIEnv* env, jobject, jlong handle,
                                                                           jobject callback, jstring script) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string text = dozovo::fromJava(env, script);
        const BrowserCall call(handle);
        if (callback == nullptr) {
            return JNI_FALSE;
        }
        jobject key = env->NewGlobalRef(callback);
        if (key == nullptr) {
            return JNI_FALSE;
        }
        bool sent = false;
        onEngine(call, [&](browserengine::Engine& e, int id) {
            sent = dozovo::BrowserEvaluate(e, id, *call.browser->client, key, text);
        });
        if (!sent) {
            env->DeleteGlobalRef(key);
        }
        return sent ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1back(JNIEnv*, jobject, jlong handle) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        bool could = false;
        onEngine(call, [&](browserengine::Engine& e, int id) {
            could = e.canGoBack(id);
            e.goBack(id);
        });
        return could ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1back_1enabled(JNIEnv*, jobject, jlong handle) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        bool can = false;
        onEngine(call, [&](browserengine::Engine& e, int id) { can = e.canGoBack(id); });
        return can ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1forward(JNIEnv*, jobject, jlong handle) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        bool could = false;
        onEngine(call, [&](browserengine::Engine& e, int id) {
            could = e.canGoForward(id);
            e.goForward(id);
        });
        return could ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1forward_1enabled(JNIEnv*, jobject, jlong handle) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        bool can = false;
        onEngine(call, [&](browserengine::Engine& e, int id) { can = e.canGoForward(id); });
        return can ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1reload(JNIEnv*, jobject, jlong handle) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        return onEngine(call, [](browserengine::Engine& e, int id) { e.reload(id); });
    });
}

// Stops loading (it does not reload).
JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1stop(JNIEnv*, jobject, jlong handle) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        return onEngine(call, [](browserengine::Engine& e, int id) { e.stopLoad(id); });
    });
}

// Cookies: the engine's global store, no handle.
JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1set_1cookie(JNIEnv* env, jobject, jstring url,
                                                                              jstring name, jstring value,
                                                                              jstring expires, jstring domain,
                                                                              jstring path, jboolean httpOnly,
                                                                              jboolean secure) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        return dozovo::BrowserSetCookie(dozovo::fromJava(env, url), dozovo::fromJava(env, name),
                                        dozovo::fromJava(env, value), dozovo::fromJava(env, expires),
                                        dozovo::fromJava(env, domain), dozovo::fromJava(env, path),
                                        httpOnly == JNI_TRUE, secure == JNI_TRUE)
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

JNIEXPORT jstring JNICALL Java_com_velk_dozovo_Chromium_browser_1get_1cookie(JNIEnv* env, jobject, jstring url,
                                                                             jstring name) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        const std::string value = dozovo::BrowserGetCookie(dozovo::fromJava(env, url), dozovo::fromJava(env, name));
        return value.empty() ? nullptr : dozovo::toJava(env, value);
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1clear_1sessions(JNIEnv*, jobject) {
    guarded([] { dozovo::BrowserClearSessions(); });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1wheel_1event(JNIEnv*, jobject,
                                                                                             jlong handle, jint x,
                                                                                             jint y, jint modifiers,
                                                                                             jint deltaX, jint deltaY) {
    guarded([&] {
        const BrowserCall call(handle);
        browserengine::MouseEvent m{browserengine::MouseEvent::Type::WHEEL, x, y, modifiers, 0, 0, deltaX, deltaY};
        onEngine(call, [&](browserengine::Engine& e, int id) { e.sendMouseEvent(id, m); });
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(JNIEnv*, jobject,
                                                                                            jlong handle, jint x,
                                                                                            jint y, jint modifiers,
                                                                                            jboolean mouseLeave) {
    guarded([&] {
        const BrowserCall call(handle);
        browserengine::MouseEvent m;
        m.type =
            mouseLeave == JNI_TRUE ? browserengine::MouseEvent::Type::LEAVE : browserengine::MouseEvent::Type::MOVE;
        m.x = x;
        m.y = y;
        m.modifiers = modifiers;
        onEngine(call, [&](browserengine::Engine& e, int id) { e.sendMouseEvent(id, m); });
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(
    JNIEnv*, jobject, jlong handle, jint x, jint y, jint modifiers, jint button, jboolean mouseUp, jint clickCount) {
    guarded([&] {
        const BrowserCall call(handle);
        if (button < 0 || button > 2) {
            return; // no button of the engine
        }
        browserengine::MouseEvent m;
        m.type =
            mouseUp == JNI_TRUE ? browserengine::MouseEvent::Type::RELEASE : browserengine::MouseEvent::Type::PRESS;
        m.x = x;
        m.y = y;
        m.modifiers = modifiers;
        m.button = button;
        m.clickCount = clickCount;
        onEngine(call, [&](browserengine::Engine& e, int id) { e.sendMouseEvent(id, m); });
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(
    JNIEnv*, jobject, jlong handle, jint type, jint modifiers, jint windowsKeyCode, jint nativeKeyCode,
    jboolean isSystemKey, jchar character, jchar plainCharacter) {
    guarded([&] {
        const BrowserCall call(handle);
        if (type < 0 || type > 3) {
            return; // no key event type of the engine
        }
        browserengine::KeyEvent k;
        k.type = static_cast<browserengine::KeyEvent::Type>(type);
        k.modifiers = modifiers;
        k.windowsKeyCode = windowsKeyCode;
        k.nativeKeyCode = nativeKeyCode;
        k.systemKey = isSystemKey == JNI_TRUE;
        k.character = static_cast<char16_t>(character);
        k.unmodifiedCharacter = static_cast<char16_t>(plainCharacter);
        onEngine(call, [&](browserengine::Engine& e, int id) { e.sendKeyEvent(id, k); });
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(JNIEnv*, jobject, jlong handle,
                                                                                      jboolean focus) {
    guarded([&] {
        const BrowserCall call(handle);
        onEngine(call, [&](browserengine::Engine& e, int id) { e.setFocus(id, focus == JNI_TRUE); });
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1was_1hidden(JNIEnv*, jobject) {}

} // extern "C"
