#include "Callbacks.h"
#include "EnvGuard.h"
#include "JavaText.h"
#include "Natives.h"
#include "StandIn.h"

#include <jvmtest/EmbeddedVM.h>
#include <org_tarnwick_util/JavaString.h>

#include <gtest/gtest.h>

#include <thread>

using dozovo::EnvGuard;
using dozovo::JavaMethod;
using dozovo::javaMethod;

namespace {

class DozovoGuard : public testing::Test {
protected:
    void SetUp() override {
        env = dozovotest::defineStandIn();
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(JNI_OnLoad(jvmtest::vm(), nullptr), dozovo::LOADED_VERSION);
        peer = env->NewGlobalRef(dozovotest::newPeer(env));
    }
    void TearDown() override {
        if (peer != nullptr) {
            env->DeleteGlobalRef(peer);
        }
    }

    // A title callback through the guard, as the library makes every call into Java.
    void titleCallback(const char* title) {
        EnvGuard guard;
        const jni::JavaString text(guard.env(), title);
        guard.env()->CallVoidMethod(peer, javaMethod(JavaMethod::ON_TITLE_CHANGE), text.get());
        dozovo::clearJavaException(guard.env());
    }

    JNIEnv* env = nullptr;
    jobject peer = nullptr;
};

bool attached() {
    JNIEnv* e = nullptr;
    return jvmtest::vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK;
}

} // namespace

TEST_F(DozovoGuard, ANativeThreadIsAttachedForTheCallOnly) {
    bool during = false;
    bool after = true;
    std::thread t([&] {
        {
            EnvGuard guard;
            during = attached();
            const jni::JavaString text(guard.env(), "from a native thread");
            guard.env()->CallVoidMethod(peer, javaMethod(JavaMethod::ON_TITLE_CHANGE), text.get());
        }
        after = attached();
    });
    t.join();
    EXPECT_TRUE(during);
    EXPECT_FALSE(after);
    EXPECT_EQ(dozovotest::recordedCalls(env), "title from a native thread");
}

TEST_F(DozovoGuard, AnAttachedThreadStaysAttached) {
    ASSERT_TRUE(attached());
    titleCallback("on the Java thread");
    EXPECT_TRUE(attached());
    EXPECT_EQ(dozovotest::recordedCalls(env), "title on the Java thread");
}

TEST_F(DozovoGuard, AThrowingCallbackLeavesNoPendingException) {
    dozovotest::setThrowing(env, true);
    titleCallback("thrown");
    EXPECT_FALSE(env->ExceptionCheck());
    dozovotest::setThrowing(env, false);
    // The thread's next calls are defined and work.
    titleCallback("after");
    EXPECT_EQ(dozovotest::recordedCalls(env), "title after");
    std::thread t([&] {
        EnvGuard guard;
        dozovotest::setThrowing(guard.env(), true);
        const jni::JavaString text(guard.env(), "thrown on a native thread");
        guard.env()->CallVoidMethod(peer, javaMethod(JavaMethod::ON_TITLE_CHANGE), text.get());
        EXPECT_TRUE(dozovo::clearJavaException(guard.env()));
        EXPECT_FALSE(guard.env()->ExceptionCheck());
        dozovotest::setThrowing(guard.env(), false);
    });
    t.join();
}

TEST_F(DozovoGuard, TextCrossesToJavaAndBackUnchanged) {
    // U+1F600, U+00E9 and an embedded NUL.
    const std::string text("a\xF0\x9F\x98\x80"
                           "b\xC3\xA9"
                           "c\0d",
                           11);
    jstring java = dozovo::toJava(env, text);
    ASSERT_NE(java, nullptr);
    const jchar expected[] = {u'a', 0xD83D, 0xDE00, u'b', 0x00E9, u'c', 0, u'd'};
    ASSERT_EQ(env->GetStringLength(java), 8);
    jchar units[8];
    env->GetStringRegion(java, 0, 8, units);
    EXPECT_TRUE(std::equal(units, units + 8, expected));
    EXPECT_EQ(dozovo::fromJava(env, java), text);
    // The callback path's string maker keeps the NUL too.
    const jni::JavaString made(env, std::string_view(text));
    EXPECT_EQ(env->GetStringLength(made.get()), 8);
    EXPECT_EQ(dozovo::fromJava(env, static_cast<jstring>(nullptr)), "");
    env->DeleteLocalRef(java);
}
