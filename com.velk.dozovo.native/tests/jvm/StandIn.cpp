/*
 * Loads a Java test version of the Chromium class into the embedded VM and lets C++ tests create
 * its objects, set its answers and read what native code called on it. defineStandIn has to
 * succeed first, because it stores the two class references that the functions touching those
 * classes use. Answers and log are static in Java and so shared by all peers. Local references
 * made here are deleted here, except for the objects newPeer and newCallback hand to their caller.
 */
#include "StandIn.h"

#include "JavaText.h"
#include "Natives.h"

#include <jvmtest/EmbeddedVM.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace dozovotest {

namespace {

// Both stay null until defineStandIn has succeeded. They are global references because a local one
// is valid only in its own thread and native frame.
jclass gStandIn = nullptr;
jclass gCallback = nullptr;

// A Java call of the test support must not throw; a pending exception fails the test.
void checked(JNIEnv* env) {
    // With an exception pending, most JNI functions may not be called, so it is printed and
    // cleared before the test goes on. The failure is not fatal and the caller continues.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "a Java call of the test support threw";
    }
}

// A file that can't be opened gives an empty vector, which define reports with its path. Binary
// mode keeps the class bytes unchanged.
std::vector<char> readClass(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

jclass define(JNIEnv* env, const char* name, const std::string& path) {
    const std::vector<char> bytes = readClass(path);
    EXPECT_FALSE(bytes.empty()) << path;
    // The null loader is the bootstrap loader. It accepts a class name once, so a second
    // definition in the same VM throws and gives null.
    jclass c =
        env->DefineClass(name, nullptr, reinterpret_cast<const jbyte*>(bytes.data()), static_cast<jsize>(bytes.size()));
    if (c == nullptr) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    return c;
}

} // namespace

// variant names the directory the class files come from. The result is null when there is no VM or
// a class could not be defined, and callers have to check it.
JNIEnv* defineStandIn(const std::string& variant) {
    JNIEnv* env = jvmtest::env();
    if (env == nullptr) {
        return nullptr;
    }
    const std::string dir = std::string(DOZOVO_STANDIN_CLASSES) + "/" + variant + "/com/velk/dozovo/";
    // The nested class is defined first, so it is already there when Chromium refers to it.
    jclass callback = define(env, "com/velk/dozovo/Chromium$Callback", dir + "Chromium$Callback.class");
    jclass c = define(env, "com/velk/dozovo/Chromium", dir + "Chromium.class");
    if (c == nullptr || callback == nullptr) {
        ADD_FAILURE() << "the stand-in " << variant << " was not defined";
        return nullptr;
    }
    // The global references are made before the local ones go, so the classes stay referenced
    // throughout.
    gCallback = static_cast<jclass>(env->NewGlobalRef(callback));
    env->DeleteLocalRef(callback);
    gStandIn = static_cast<jclass>(env->NewGlobalRef(c));
    env->DeleteLocalRef(c);
    return env;
}

// Still owned by this file, so callers must not delete it.
jclass standIn() {
    return gStandIn;
}

// The caller gets a local reference and has to delete it or make it global.
jobject newPeer(JNIEnv* env) {
    const jmethodID init = env->GetMethodID(gStandIn, "<init>", "()V");
    jobject made = env->NewObject(gStandIn, init);
    checked(env);
    return made;
}

std::string recordedCalls(JNIEnv* env) {
    const jmethodID log = env->GetStaticMethodID(gStandIn, "log", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(gStandIn, log));
    // Not left to checked(), because after an exception there is no text to convert and the
    // function has to return early.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "Chromium.log() threw";
        return {};
    }
    std::string out = dozovo::fromJava(env, text);
    env->DeleteLocalRef(text);
    return out;
}

void setThrowing(JNIEnv* env, bool throwing) {
    const jfieldID field = env->GetStaticFieldID(gStandIn, "throwing", "Z");
    env->SetStaticBooleanField(gStandIn, field, throwing ? JNI_TRUE : JNI_FALSE);
}

void setUrlAnswer(JNIEnv* env, bool cancel) {
    env->SetStaticBooleanField(gStandIn, env->GetStaticFieldID(gStandIn, "urlAnswer", "Z"),
                               cancel ? JNI_TRUE : JNI_FALSE);
}

void setAuthAnswer(JNIEnv* env, const char* answer) {
    // A null answer is stored as null in the Java field, which keeps it distinct from an empty
    // text.
    jstring text = answer != nullptr ? env->NewStringUTF(answer) : nullptr;
    env->SetStaticObjectField(gStandIn, env->GetStaticFieldID(gStandIn, "authAnswer", "Ljava/lang/String;"), text);
    if (text != nullptr) {
        env->DeleteLocalRef(text);
    }
}

void clearCalls(JNIEnv* env) {
    env->CallStaticVoidMethod(gStandIn, env->GetStaticMethodID(gStandIn, "clear", "()V"));
    checked(env);
}

jobject newCallback(JNIEnv* env) {
    jobject made = env->NewObject(gCallback, env->GetMethodID(gCallback, "<init>", "()V"));
    checked(env);
    return made;
}

// Joins the list with String.join. No result gives an empty text, and a callback called twice
// gives two lines, so comparing with one line also proves a single call.
std::string callbackResults(JNIEnv* env, jobject callback) {
    jobject list = env->GetObjectField(callback, env->GetFieldID(gCallback, "results", "Ljava/util/List;"));
    jclass string = env->FindClass("java/lang/String");
    const jmethodID join =
        env->GetStaticMethodID(string, "join", "(Ljava/lang/CharSequence;Ljava/lang/Iterable;)Ljava/lang/String;");
    jstring separator = env->NewStringUTF("\n");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(string, join, separator, list));
    checked(env);
    std::string out = dozovo::fromJava(env, text);
    for (jobject o :
         {static_cast<jobject>(text), static_cast<jobject>(separator), static_cast<jobject>(string), list}) {
        if (o != nullptr) {
            env->DeleteLocalRef(o);
        }
    }
    return out;
}

// Copies the Java array, so a later paint does not change the result. Empty when no pixels are
// stored.
std::vector<std::uint8_t> lastPixels(JNIEnv* env) {
    auto array = static_cast<jbyteArray>(
        env->GetStaticObjectField(gStandIn, env->GetStaticFieldID(gStandIn, "lastPixels", "[B")));
    std::vector<std::uint8_t> out;
    if (array != nullptr) {
        out.resize(static_cast<std::size_t>(env->GetArrayLength(array)));
        env->GetByteArrayRegion(array, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
        env->DeleteLocalRef(array);
    }
    return out;
}

// Afterwards lastPixels gives an empty vector until new pixels are stored.
void clearPixels(JNIEnv* env) {
    env->SetStaticObjectField(gStandIn, env->GetStaticFieldID(gStandIn, "lastPixels", "[B"), nullptr);
}

void setFunctionAnswer(JNIEnv* env, const std::optional<std::string>& answer) {
    // Echoing is switched off so that the given answer is used instead of the request's own bytes.
    env->SetStaticBooleanField(gStandIn, env->GetStaticFieldID(gStandIn, "functionEcho", "Z"), JNI_FALSE);
    jbyteArray array = nullptr;
    // An empty answer becomes an array of length 0, and no answer stays null. The channel treats
    // the two differently.
    if (answer) {
        array = env->NewByteArray(static_cast<jsize>(answer->size()));
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(answer->size()),
                                reinterpret_cast<const jbyte*>(answer->data()));
    }
    env->SetStaticObjectField(gStandIn, env->GetStaticFieldID(gStandIn, "functionAnswer", "[B"), array);
    if (array != nullptr) {
        env->DeleteLocalRef(array);
    }
}

bool setCookie(JNIEnv* env, jobject peer, const std::string& url, const char* name, const char* value,
               const char* expires, bool httpOnly) {
    // The order is that of the native's parameters. The last two texts are passed empty, and so is
    // the final flag as false.
    jstring texts[] = {env->NewStringUTF(url.c_str()), env->NewStringUTF(name), env->NewStringUTF(value),
                       env->NewStringUTF(expires),     env->NewStringUTF(""),   env->NewStringUTF("")};
    const bool ok = Java_com_velk_dozovo_Chromium_browser_1set_1cookie(
                        env, peer, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                        httpOnly ? JNI_TRUE : JNI_FALSE, JNI_FALSE) == JNI_TRUE;
    for (jstring s : texts) {
        env->DeleteLocalRef(s);
    }
    return ok;
}

std::string getCookie(JNIEnv* env, jobject peer, const std::string& url, const char* name) {
    jstring u = env->NewStringUTF(url.c_str());
    jstring n = env->NewStringUTF(name);
    jstring value = Java_com_velk_dozovo_Chromium_browser_1get_1cookie(env, peer, u, n);
    // The text "(null)" stands for a null reference, so a test can tell it from an empty string.
    const std::string out = value != nullptr ? dozovo::fromJava(env, value) : "(null)";
    for (jstring s : {u, n, value}) {
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
    }
    return out;
}

void setCursorAnswer(JNIEnv* env, bool handled) {
    env->SetStaticBooleanField(gStandIn, env->GetStaticFieldID(gStandIn, "cursorAnswer", "Z"),
                               handled ? JNI_TRUE : JNI_FALSE);
}

// Tells whether anything still holds the object, mainly a global reference that native code did
// not delete. It takes over the local reference passed in, which is invalid afterwards.
bool collectable(JNIEnv* env, jobject local) {
    jclass weakClass = env->FindClass("java/lang/ref/WeakReference");
    jobject weak = env->NewObject(weakClass, env->GetMethodID(weakClass, "<init>", "(Ljava/lang/Object;)V"), local);
    checked(env);
    // A local reference keeps its object alive, so this one has to go before the first collection.
    env->DeleteLocalRef(local);
    jclass system = env->FindClass("java/lang/System");
    const jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    const jmethodID get = env->GetMethodID(weakClass, "get", "()Ljava/lang/Object;");
    bool cleared = false;
    // System.gc is a request and one run may not be enough, so up to 20 are tried. An object that
    // is still held survives them all and the answer is false.
    for (int i = 0; i < 20 && !cleared; ++i) {
        env->CallStaticVoidMethod(system, gc);
        checked(env);
        jobject referent = env->CallObjectMethod(weak, get);
        checked(env);
        cleared = referent == nullptr;
        if (referent != nullptr) {
            // get returned a new strong reference, which would keep the object alive in the next
            // round.
            env->DeleteLocalRef(referent);
        }
    }
    env->DeleteLocalRef(weak);
    env->DeleteLocalRef(system);
    env->DeleteLocalRef(weakClass);
    return cleared;
}

} // namespace dozovotest
