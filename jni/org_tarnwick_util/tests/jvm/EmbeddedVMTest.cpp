// jni::env and jni::Class in a process that created its own Java VM.
#include "org_tarnwick_util/JNI.h"

#include "jvmtest/EmbeddedVM.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(EmbeddedVM, EnvAttachesANewThread) {
    JavaVM* vm = jvmtest::vm();
    ASSERT_NE(vm, nullptr);
    EXPECT_NE(jni::env(), nullptr);
    jint before = 0;
    jint after = 0;
    bool sameEnv = false;
    std::thread([&] {
        JNIEnv* probe = nullptr;
        // The VM does not know the new thread yet, so this gives JNI_EDETACHED; once jni::env has
        // attached it, the same call gives JNI_OK.
        before = vm->GetEnv(reinterpret_cast<void**>(&probe), JNI_VERSION_1_4);
        JNIEnv* e = jni::env();
        after = vm->GetEnv(reinterpret_cast<void**>(&probe), JNI_VERSION_1_4);
        // env must return the VM's own environment for this thread, and the same one when called
        // again.
        sameEnv = e != nullptr && e == probe && e == jni::env();
        // The environment works: a class is found through it.
        jclass type = e->FindClass("java/lang/String");
        EXPECT_NE(type, nullptr);
        e->DeleteLocalRef(type);
    }).join();
    EXPECT_EQ(before, JNI_EDETACHED);
    EXPECT_EQ(after, JNI_OK);
    EXPECT_TRUE(sameEnv);
}

TEST(EmbeddedVM, MissingClassEndsInExceptionWithNothingPending) {
    ASSERT_NE(jvmtest::vm(), nullptr);
    JNIEnv* e = jni::env();
    ASSERT_NE(e, nullptr);
    try {
        jni::Class missing("org/tarnwick/no/SuchClass");
        FAIL() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(std::string(ex.what()).rfind("JNI Exception occurred. (", 0), 0u) << ex.what();
    }
    // Most JNI calls are not allowed while an exception is pending, so the failed lookup must have
    // cleared it before the next class is looked up.
    EXPECT_FALSE(e->ExceptionCheck());

    jni::Class math("java/lang/Math");
    EXPECT_EQ(math.addStaticMethod("abs", "(I)I"), 0);
    EXPECT_THROW(math.addStaticMethod("noSuchMethod", "()V"), Exception);
    EXPECT_FALSE(e->ExceptionCheck());
    // abs has index 0, and the failed noSuchMethod took none, so max gets 1.
    EXPECT_EQ(math.addStaticMethod("max", "(II)I"), 1) << "the cache grows only by found methods";
}

} // namespace
