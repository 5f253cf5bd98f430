// The natives of com.velk.dozovo.Chromium. Each catches everything at its boundary and answers its
// failure value without raising a Java exception; a handle is looked up in the application
// object's registry, so 0, a handle never issued and one of a closed browser all fail alike.
#include "App.h"
#include "Callbacks.h"
#include "JavaText.h"
#include "Startup.h"

#include <jni.h>

#include <memory>
#include <stdexcept>

namespace {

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

JNIEXPORT jlong JNICALL Java_com_velk_dozovo_Chromium_browser_1create(JNIEnv* env, jobject, jlong parentWindow,
                                                                     jstring url) {
    return guarded<jlong>(0, [&]() -> jlong {
        const dozovo::RefPtr<dozovo::App> app = dozovo::currentApp();
        const std::string u = dozovo::fromJava(env, url);
        if (!app || parentWindow == 0) {
            return 0;
        }
        return 0; // no engine browser can be made yet
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1close(JNIEnv*, jobject, jlong handle, jboolean) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        return JNI_FALSE;
    });
}

// The natives below take a browser; until browsers exist none is ever listed, so each answers its
// failure value from the lookup.
JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1resize(JNIEnv*, jobject, jlong handle, jlong, jint,
                                                                        jint) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const BrowserCall call(handle);
        return JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1set_1url(JNIEnv* env, jobject, jlong handle,
                                                                          jstring url, jstring postData,
                                                                          jobjectArray headers) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string u = dozovo::fromJava(env, url);
        const std::string body = dozovo::fromJava(env, postData);
        const std::vector<std::string> h = dozovo::fromJava(env, headers);
        const BrowserCall call(handle);
        return JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1set_1html(JNIEnv* env, jobject, jlong handle,
                                                                           jstring html) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string text = dozovo::fromJava(env, html);
        const BrowserCall call(handle);
        return JNI_FALSE;
    });
}

JNIEXPORT jstring JNICALL Java_com_velk_dozovo_Chromium_browser_1get_1html(JNIEnv*, jobject, jlong handle) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        const BrowserCall call(handle);
        return nullptr;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1execute(JNIEnv* env, jobject, jlong handle,
                                                                         jstring script) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string text = dozovo::fromJava(env, script);
        const BrowserCall call(handle);
        return JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1evaluate(JNIEnv* env, jobject, jlong handle,
                                                                          jobject, jstring script) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        const std::string text = dozovo::fromJava(env, script);
        const BrowserCall call(handle);
        return JNI_FALSE;
    });
}

#define DOZOVO_BROWSER_QUERY(name)                                                                                    \
    JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_##name(JNIEnv*, jobject, jlong handle) {                \
        return guarded<jboolean>(JNI_FALSE, [&] {                                                                     \
            const BrowserCall call(handle);                                                                           \
            return JNI_FALSE;                                                                                         \
        });                                                                                                           \
    }
DOZOVO_BROWSER_QUERY(browser_1back)
DOZOVO_BROWSER_QUERY(browser_1back_1enabled)
DOZOVO_BROWSER_QUERY(browser_1forward)
DOZOVO_BROWSER_QUERY(browser_1forward_1enabled)
DOZOVO_BROWSER_QUERY(browser_1reload)
DOZOVO_BROWSER_QUERY(browser_1stop)
#undef DOZOVO_BROWSER_QUERY

// Cookies: no cookie store is reached until the engine's cookie operations exist.
JNIEXPORT jboolean JNICALL Java_com_velk_dozovo_Chromium_browser_1set_1cookie(JNIEnv* env, jobject, jstring url,
                                                                             jstring name, jstring value,
                                                                             jstring expires, jstring domain,
                                                                             jstring path, jboolean, jboolean) {
    return guarded<jboolean>(JNI_FALSE, [&] {
        for (jstring text : {url, name, value, expires, domain, path}) {
            dozovo::fromJava(env, text);
        }
        return JNI_FALSE;
    });
}

JNIEXPORT jstring JNICALL Java_com_velk_dozovo_Chromium_browser_1get_1cookie(JNIEnv* env, jobject, jstring url,
                                                                            jstring name) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        dozovo::fromJava(env, url);
        dozovo::fromJava(env, name);
        return nullptr;
    });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1clear_1sessions(JNIEnv*, jobject) {
    guarded([] {});
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1wheel_1event(JNIEnv*, jobject,
                                                                                            jlong handle, jint, jint,
                                                                                            jint, jint, jint) {
    guarded([&] { const BrowserCall call(handle); });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(JNIEnv*, jobject,
                                                                                           jlong handle, jint, jint,
                                                                                           jint, jboolean) {
    guarded([&] { const BrowserCall call(handle); });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(JNIEnv*, jobject,
                                                                                            jlong handle, jint, jint,
                                                                                            jint, jint, jboolean,
                                                                                            jint) {
    guarded([&] { const BrowserCall call(handle); });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(JNIEnv*, jobject, jlong handle,
                                                                                   jint, jint, jint, jint, jboolean,
                                                                                   jchar, jchar) {
    guarded([&] { const BrowserCall call(handle); });
}

JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(JNIEnv*, jobject, jlong handle,
                                                                                     jboolean) {
    guarded([&] { const BrowserCall call(handle); });
}

// Does nothing, whatever the Java declaration passes.
JNIEXPORT void JNICALL Java_com_velk_dozovo_Chromium_browser_1osr_1was_1hidden(JNIEnv*, jobject) {}

} // extern "C"
