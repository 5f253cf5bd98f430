#include "Natives.h"
#include "FakeEngineSeam.h"
#include "StandIn.h"

#include <jvmtest/EmbeddedVM.h>

#include <gnrtest/TempDir.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr jlong NEVER_ISSUED = 0x5eed;

// Calls every handle-taking native with `handle` and answers the natives whose answer was not the
// failure value.
std::vector<std::string> nativesThatDidNotFail(JNIEnv* env, jobject peer, jlong handle) {
    std::vector<std::string> wrong;
    const auto expectFalse = [&](const char* name, jboolean answer) {
        if (answer != JNI_FALSE) {
            wrong.emplace_back(name);
        }
    };
    jstring text = env->NewStringUTF("x");
    jobjectArray headers = env->NewObjectArray(1, env->FindClass("java/lang/String"), text);
    expectFalse("close", Java_com_velk_dozovo_Chromium_browser_1close(env, peer, handle, JNI_TRUE));
    expectFalse("resize", Java_com_velk_dozovo_Chromium_browser_1resize(env, peer, handle, 1, 10, 10));
    expectFalse("set_url", Java_com_velk_dozovo_Chromium_browser_1set_1url(env, peer, handle, text, text, headers));
    expectFalse("set_url null",
                Java_com_velk_dozovo_Chromium_browser_1set_1url(env, peer, handle, nullptr, nullptr, nullptr));
    expectFalse("set_html", Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, nullptr));
    if (Java_com_velk_dozovo_Chromium_browser_1get_1html(env, peer, handle) != nullptr) {
        wrong.emplace_back("get_html");
    }
    expectFalse("execute", Java_com_velk_dozovo_Chromium_browser_1execute(env, peer, handle, text));
    expectFalse("evaluate", Java_com_velk_dozovo_Chromium_browser_1evaluate(env, peer, handle, nullptr, nullptr));
    expectFalse("back", Java_com_velk_dozovo_Chromium_browser_1back(env, peer, handle));
    expectFalse("back_enabled", Java_com_velk_dozovo_Chromium_browser_1back_1enabled(env, peer, handle));
    expectFalse("forward", Java_com_velk_dozovo_Chromium_browser_1forward(env, peer, handle));
    expectFalse("forward_enabled", Java_com_velk_dozovo_Chromium_browser_1forward_1enabled(env, peer, handle));
    expectFalse("reload", Java_com_velk_dozovo_Chromium_browser_1reload(env, peer, handle));
    expectFalse("stop", Java_com_velk_dozovo_Chromium_browser_1stop(env, peer, handle));
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1wheel_1event(env, peer, handle, 1, 2, 0, 0, 120);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(env, peer, handle, 1, 2, 0, JNI_FALSE);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(env, peer, handle, 1, 2, 0, 0, JNI_FALSE, 1);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(env, peer, handle, 0, 0, 65, 38, JNI_FALSE, u'a',
                                                                 u'a');
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(env, peer, handle, JNI_TRUE);
    Java_com_velk_dozovo_Chromium_browser_1osr_1was_1hidden(env, peer);
    if (env->ExceptionCheck()) {
        wrong.emplace_back("a Java exception is pending");
        env->ExceptionClear();
    }
    env->DeleteLocalRef(headers);
    env->DeleteLocalRef(text);
    return wrong;
}

class DozovoNatives : public testing::Test {
protected:
    void SetUp() override {
        env = dozovotest::defineStandIn();
        ASSERT_NE(env, nullptr);
        peer = dozovotest::newPeer(env);
    }

    bool initialize() {
        jstring locale = env->NewStringUTF("en-US");
        jstring library = env->NewStringUTF("/opt/lib");
        jstring cache = env->NewStringUTF((dir / "browser").c_str());
        const jboolean answer =
            Java_com_velk_dozovo_Chromium_browser_1initialize(env, peer, locale, library, cache, JNI_TRUE, 0);
        for (jstring s : {locale, library, cache}) {
            env->DeleteLocalRef(s);
        }
        return answer == JNI_TRUE;
    }

    gnrtest::TempDir dir;
    JNIEnv* env = nullptr;
    jobject peer = nullptr;
};

} // namespace

TEST_F(DozovoNatives, BeforeInitializeEveryNativeFails) {
    for (jlong handle : {jlong{0}, NEVER_ISSUED}) {
        EXPECT_EQ(nativesThatDidNotFail(env, peer, handle), std::vector<std::string>{}) << handle;
    }
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1create(env, peer, 1, nullptr), 0);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_FALSE);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1set_1cookie(env, peer, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, JNI_FALSE, JNI_FALSE),
              JNI_FALSE);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1get_1cookie(env, peer, nullptr, nullptr), nullptr);
    Java_com_velk_dozovo_Chromium_browser_1clear_1sessions(env, peer);
    EXPECT_EQ(dozovotest::fakeEngine(), nullptr); // no engine was ever made
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(DozovoNatives, ZeroAndUnknownHandlesFailWithoutTouchingTheEngine) {
    ASSERT_TRUE(initialize());
    ASSERT_NE(dozovotest::fakeEngine(), nullptr);
    for (jlong handle : {jlong{0}, NEVER_ISSUED, jlong{1}, jlong{-1}}) {
        EXPECT_EQ(nativesThatDidNotFail(env, peer, handle), std::vector<std::string>{}) << handle;
    }
    EXPECT_EQ(dozovotest::fakeEngine()->calls(), std::vector<std::string>{"start"});
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_TRUE);
}

TEST_F(DozovoNatives, AfterTheEngineWentAwayNothingHangs) {
    ASSERT_TRUE(initialize());
    dozovotest::fakeEngine()->inject(browserengine::Event{}); // ENGINE_EXITED
    EXPECT_EQ(nativesThatDidNotFail(env, peer, 1), std::vector<std::string>{});
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1create(env, peer, 1, nullptr), 0);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_TRUE);
}
