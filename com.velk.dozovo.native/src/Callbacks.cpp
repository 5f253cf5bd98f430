/*
 * Looks up the Java class and its methods once at load and keeps them in one static table, which
 * javaMethod then reads by enum value without a check.
 */
#include "Callbacks.h"

#include <cstdio>

namespace dozovo {

namespace {

struct Table {
    jclass chromium = nullptr;
    jmethodID methods[JAVA_METHOD_COUNT] = {};
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

jint loadCallbacks(JavaVM* vm) {
    JNIEnv* env = nullptr;
    // GetEnv succeeds only on a thread already attached to the VM.
    if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return -1;
    }
    jclass local = env->FindClass(CHROMIUM_CLASS);
    if (local == nullptr) {
        env->ExceptionClear();
        return -1;
    }
    Table& t = table();
    // The global reference outlives this call and keeps the class loaded; method ids are valid
    // only as long as it is.
    t.chromium = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    for (std::size_t i = 0; i < JAVA_METHOD_COUNT; ++i) {
        t.methods[i] = env->GetMethodID(t.chromium, JAVA_METHODS[i].name, JAVA_METHODS[i].signature);
        if (t.methods[i] == nullptr) {
            env->ExceptionClear(); // the NoSuchMethodError; the load fails with our own message
            std::fprintf(stderr, "dozovo/n: could not get '%s' method id\n", JAVA_METHODS[i].name);
            std::fflush(stderr);
            return -1;
        }
    }
    return LOADED_VERSION;
}

jmethodID javaMethod(JavaMethod method) {
    return table().methods[static_cast<std::size_t>(method)];
}

} // namespace dozovo
