#include "jvmtest/EmbeddedVM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace jvmtest {

namespace {

JavaVM* createVM() {
    std::vector<JavaVMOption> options = {
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        // The VM's signal chaining stays off: the test process installs nothing of its own.
        {const_cast<char*>("-Xrs"), nullptr},
    };
    // Classes a test needs (stand-ins compiled at build time) come from $JVMTEST_CLASS_PATH.
    std::string classPath;
    if (const char* path = std::getenv("JVMTEST_CLASS_PATH")) {
        classPath = std::string("-Djava.class.path=") + path;
        options.push_back({classPath.data(), nullptr});
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        return nullptr;
    }
    return vm;
}

} // namespace

JavaVM* vm() {
    static JavaVM* const created = createVM();
    EXPECT_NE(created, nullptr) << "JNI_CreateJavaVM failed";
    return created;
}

JNIEnv* env() {
    JavaVM* v = vm();
    if (v == nullptr) {
        return nullptr;
    }
    JNIEnv* e = nullptr;
    if (v->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_8) == JNI_EDETACHED) {
        v->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
    }
    return e;
}

} // namespace jvmtest
