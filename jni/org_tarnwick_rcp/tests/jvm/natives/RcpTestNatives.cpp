// Natives of the Java class rcptest.Natives: logging on request from Java threads and from
// native threads, through the logger that liborg_tarnwick_rcp.so installed.
#include "org_tarnwick_rcp/THERCPLogger.h"
#include "org_tarnwick_util/Log.h"

#include <dlfcn.h>
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Copies the bytes unconverted, so a test can log sequences that a Java string would not produce.
// The array must not be null.
std::string bytesOf(JNIEnv* env, jbyteArray array) {
    const jsize size = env->GetArrayLength(array);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    env->GetByteArrayRegion(array, 0, size, reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

std::string stringOf(JNIEnv* env, jstring text) {
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = chars != nullptr ? chars : "";
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

// dummy_function of an already loaded library, called through that library's own symbol.
std::string buildTagOf(const char* library) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking never
    // loads it. A successful call still adds a reference, which dlclose gives back.
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return "not loaded";
    }
    using Tag = std::string (*)();
    // Both libraries are asked for the same mangled name, so the look-up goes through the handle
    // instead of a linked call, which would reach just one of them.
    auto* tag = reinterpret_cast<Tag>(::dlsym(handle, "_Z14dummy_functionB5cxx11v"));
    // The text is made in that library and freed here: one heap for both.
    std::string text = tag != nullptr ? tag() : "no dummy_function";
    ::dlclose(handle);
    return text;
}

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_rcptest_Natives_buildTags(JNIEnv* env, jclass) {
    const std::string text = buildTagOf("liborg_tarnwick_util.so") + "|" + buildTagOf("liborg_tarnwick_rcp.so");
    return env->NewStringUTF(text.c_str());
}

JNIEXPORT void JNICALL Java_rcptest_Natives_warnThroughLibraryLog(JNIEnv* env, jclass, jstring message, jboolean flag) {
    // Passing the message as an argument of "%s" keeps percent signs in it from being read as
    // format directives.
    THERCPLogger::mLog.warning(flag == JNI_TRUE, "%s", stringOf(env, message).c_str());
}

JNIEXPORT void JNICALL Java_rcptest_Natives_logAs(JNIEnv* env, jclass, jstring name, jint severity, jbyteArray message,
                                                  jboolean flag) {
    Log log(stringOf(env, name));
    const std::string text = bytesOf(env, message);
    switch (severity) {
    case 4:
        log.error(flag == JNI_TRUE, "%s", text.c_str());
        break;
    case 2:
        log.warning(flag == JNI_TRUE, "%s", text.c_str());
        break;
    default:
        log.info(flag == JNI_TRUE, "%s", text.c_str());
        break;
    }
}

// The formatted text is length + 4 characters. With 65531 it fills the logger's first 64 KiB
// buffer exactly, terminator included; one more forces a second formatting pass, where the
// arguments around the long text must come out right again.
JNIEXPORT void JNICALL Java_rcptest_Natives_consoleOut(JNIEnv*, jclass, jint length) {
    const std::string text(static_cast<std::size_t>(length), 'x');
    Log::consoleOut("out", "%d:%s:%d", 1, text.c_str(), 2);
}

// The logger formats this into 16384 bytes, so 16383 is the longest text that arrives unreplaced.
JNIEXPORT void JNICALL Java_rcptest_Natives_consoleErr(JNIEnv*, jclass, jint length) {
    const std::string text(static_cast<std::size_t>(length), 'y');
    Log::consoleErr("err", "%s", text.c_str());
}

JNIEXPORT void JNICALL Java_rcptest_Natives_logFromNativeThreads(JNIEnv* env, jclass, jint threads, jint records,
                                                                 jstring special) {
    // Converted before the threads start, because a JNIEnv is valid only on its own thread.
    const std::string specialText = stringOf(env, special);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([t, records, specialText] {
            Log log("thread-" + std::to_string(t));
            for (int r = 0; r < records; ++r) {
                const std::string text = std::to_string(t) + ":" + std::to_string(r);
                // The special text replaces one record, "0:5", so it appears only when at least
                // six records are requested; "none" keeps the ordinary text.
                if (t == 0 && r == 5) {
                    log.info(false, "%s", specialText == "none" ? text.c_str() : specialText.c_str());
                } else {
                    log.info(false, "%s", text.c_str());
                }
            }
        });
    }
    // Destroying a joinable std::thread ends the process. Joining also means that Java regains
    // control only after every record was logged.
    for (std::thread& t : running) {
        t.join();
    }
}

} // extern "C"
