#pragma once

#include "FakeEngineSeam.h"
#include "Natives.h"
#include "StandIn.h"
#include "Startup.h"

#include <gnrtest/TempDir.h>
#include <jvmtest/EmbeddedVM.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dozovotest {

// A started library over FakeEngine (windowless unless told) and the stand-in's peer.
class BrowserFixture : public testing::Test {
protected:
    void SetUp() override {
        env = defineStandIn();
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(JNI_OnLoad(jvmtest::vm(), nullptr), 0x00010006);
        peer = newPeer(env);
    }

    bool initialize(bool windowless = true) {
        jstring locale = env->NewStringUTF("en-US");
        jstring library = env->NewStringUTF("/opt/lib");
        jstring cache = env->NewStringUTF((dir / "browser").c_str());
        const jboolean answer = Java_com_velk_dozovo_Chromium_browser_1initialize(env, peer, locale, library, cache,
                                                                                  windowless ? JNI_TRUE : JNI_FALSE, 0);
        for (jstring s : {locale, library, cache}) {
            env->DeleteLocalRef(s);
        }
        return answer == JNI_TRUE;
    }

    jlong create(const char* url = "about:blank") {
        jstring u = env->NewStringUTF(url);
        const jlong handle = Java_com_velk_dozovo_Chromium_browser_1create(env, peer, 1, u);
        env->DeleteLocalRef(u);
        return handle;
    }

    // Waits until the engine thread has handled everything injected so far.
    static void settle() {
        dozovo::withEngine([](browserengine::Engine&) {});
        dozovo::withEngine([](browserengine::Engine&) {});
    }

    static browserengine::FakeEngine& engine() { return *fakeEngine(); }

    // The engine calls since the last clear, without the ones every test makes.
    std::vector<std::string> engineCalls() const { return fakeEngine()->calls(); }

    gnrtest::TempDir dir;
    JNIEnv* env = nullptr;
    jobject peer = nullptr;
};

} // namespace dozovotest
