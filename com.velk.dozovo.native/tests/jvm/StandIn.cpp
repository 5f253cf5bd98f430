#include "StandIn.h"

#include "JavaText.h"

#include <jvmtest/EmbeddedVM.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace dozovotest {

namespace {

jclass gStandIn = nullptr;

std::vector<char> readClass(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

jclass define(JNIEnv* env, const char* name, const std::string& path) {
    const std::vector<char> bytes = readClass(path);
    EXPECT_FALSE(bytes.empty()) << path;
    jclass c = env->DefineClass(name, nullptr, reinterpret_cast<const jbyte*>(bytes.data()),
                                static_cast<jsize>(bytes.size()));
    if (c == nullptr) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    return c;
}

} // namespace

JNIEnv* defineStandIn(const std::string& variant) {
    JNIEnv* env = jvmtest::env();
    if (env == nullptr) {
        return nullptr;
    }
    const std::string dir = std::string(DOZOVO_STANDIN_CLASSES) + "/" + variant + "/com/velk/dozovo/";
    jclass callback = define(env, "com/velk/dozovo/Chromium$Callback", dir + "Chromium$Callback.class");
    jclass c = define(env, "com/velk/dozovo/Chromium", dir + "Chromium.class");
    if (c == nullptr || callback == nullptr) {
        ADD_FAILURE() << "the stand-in " << variant << " was not defined";
        return nullptr;
    }
    env->DeleteLocalRef(callback);
    gStandIn = static_cast<jclass>(env->NewGlobalRef(c));
    env->DeleteLocalRef(c);
    return env;
}

jclass standIn() {
    return gStandIn;
}

jobject newPeer(JNIEnv* env) {
    const jmethodID init = env->GetMethodID(gStandIn, "<init>", "()V");
    return env->NewObject(gStandIn, init);
}

std::string recordedCalls(JNIEnv* env) {
    const jmethodID log = env->GetStaticMethodID(gStandIn, "log", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(gStandIn, log));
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

} // namespace dozovotest
