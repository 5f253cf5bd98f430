#include "Startup.h"
#include "FakeEngineSeam.h"
#include "Natives.h"
#include "StandIn.h"

#include <jvmtest/EmbeddedVM.h>

#include <gnrtest/TempDir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr const char* START_FAILED = "dozovo/n: fatal - chromium initialization failed\n";

class DozovoStartup : public testing::Test {
protected:
    void SetUp() override {
        env = dozovotest::defineStandIn();
        ASSERT_NE(env, nullptr);
        peer = dozovotest::newPeer(env);
        cache = (dir / "browser").string();
    }

    // browser_initialize with Java strings (null where the optional is empty); `written` gets
    // what it wrote to the standard error stream.
    bool initialize(std::optional<std::string> locale, std::optional<std::string> library,
                    std::optional<std::string> cachePath, bool windowless, int port, std::string* written = nullptr) {
        const auto java = [&](const std::optional<std::string>& s) {
            return s ? env->NewStringUTF(s->c_str()) : nullptr;
        };
        jstring l = java(locale);
        jstring lib = java(library);
        jstring c = java(cachePath);
        testing::internal::CaptureStderr();
        const jboolean answer = Java_com_velk_dozovo_Chromium_browser_1initialize(
            env, peer, l, lib, c, windowless ? JNI_TRUE : JNI_FALSE, port);
        const std::string err = testing::internal::GetCapturedStderr();
        if (written != nullptr) {
            *written = err;
        }
        for (jstring s : {l, lib, c}) {
            if (s != nullptr) {
                env->DeleteLocalRef(s);
            }
        }
        return answer == JNI_TRUE;
    }

    gnrtest::TempDir dir;
    std::string cache;
    JNIEnv* env = nullptr;
    jobject peer = nullptr;
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST_F(DozovoStartup, TheEngineGetsTheSettingsAndAPrivateCacheFolder) {
    std::string written;
    ASSERT_TRUE(initialize("de-CH", "/opt/lib", cache, true, 9222, &written));
    EXPECT_EQ(written, "");
    const browserengine::Settings s = dozovotest::fakeEngine()->settings();
    EXPECT_EQ(s.subprocessPath, "/opt/lib/Release/dozovo_worker");
    EXPECT_EQ(s.cachePath, cache);
    EXPECT_EQ(s.logFile, cache + "/../chromium.log");
    EXPECT_EQ(s.locale, "de-CH");
    EXPECT_TRUE(s.windowless);
    EXPECT_EQ(s.remoteDebuggingPort, 9222);
    EXPECT_TRUE(s.persistSessionCookies);
    EXPECT_TRUE(s.persistUserPreferences);
    EXPECT_EQ(s.logSeverity, 4);
    EXPECT_EQ(modeOf(cache), 0700u);
    EXPECT_EQ(dozovo::currentApp()->windowless(), true);
    EXPECT_TRUE(dozovo::currentApp()->browsers().empty());
}

TEST_F(DozovoStartup, NullStringsAreEmptyAndPortZeroStaysOff) {
    ASSERT_TRUE(initialize(std::nullopt, "/opt/lib", cache, false, 0));
    const browserengine::Settings s = dozovotest::fakeEngine()->settings();
    EXPECT_EQ(s.locale, "");
    EXPECT_FALSE(s.windowless);
    EXPECT_EQ(s.remoteDebuggingPort, 0);
    EXPECT_FALSE(dozovo::currentApp()->windowless());
}

TEST(DozovoStartupSettings, OutOfRangePortsCountAsZero) {
    for (int port : {-1, 0, 65536, 70000}) {
        EXPECT_EQ(dozovo::engineSettings("", "/l", "/c", true, port).remoteDebuggingPort, 0) << port;
    }
    EXPECT_EQ(dozovo::engineSettings("", "/l", "/c", true, 65535).remoteDebuggingPort, 65535);
}

TEST_F(DozovoStartup, ASecondInitializeAnswersFalseAndWritesNothing) {
    ASSERT_TRUE(initialize("en-US", "/opt/lib", cache, true, 0));
    std::string written;
    EXPECT_FALSE(initialize("en-US", "/opt/lib", cache, true, 0, &written));
    EXPECT_EQ(written, "");
    EXPECT_EQ(dozovotest::fakeEngine()->calls(), std::vector<std::string>{"start"});
}

TEST_F(DozovoStartup, AFailedStartIsNotRetried) {
    dozovotest::failNextStart();
    std::string written;
    EXPECT_FALSE(initialize("en-US", "/opt/lib", cache, true, 0, &written));
    EXPECT_EQ(written, START_FAILED);
    EXPECT_FALSE(initialize("en-US", "/opt/lib", cache, true, 0, &written));
    EXPECT_EQ(written, "");
    EXPECT_EQ(dozovotest::fakeEngine()->calls(), std::vector<std::string>{"start"});
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_FALSE);
}

TEST_F(DozovoStartup, AnEmptyLibraryPathIsFatal) {
    std::string written;
    EXPECT_FALSE(initialize("en-US", std::nullopt, cache, true, 0, &written));
    EXPECT_EQ(written, "dozovo/n: fatal - chromium initialization failed (no library path)\n");
    EXPECT_EQ(dozovotest::fakeEngine(), nullptr);
    EXPECT_FALSE(initialize("en-US", "/opt/lib", cache, true, 0, &written));
    EXPECT_EQ(written, "");
}

TEST_F(DozovoStartup, AnEmptyCachePathDoesNotStart) {
    std::string written;
    EXPECT_FALSE(initialize("en-US", "/opt/lib", "", true, 0, &written));
    EXPECT_EQ(written, START_FAILED);
}

TEST_F(DozovoStartup, ThePumpDrivesTheEngineWhileIdle) {
    ASSERT_TRUE(initialize("en-US", "/opt/lib", cache, true, 0));
    // At least every 33 ms; a loaded machine gets a wide margin.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dozovotest::fakeEngine()->workCount() < 5 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(dozovotest::fakeEngine()->workCount(), 5);
}

TEST_F(DozovoStartup, ShutdownWithoutBrowsersStopsTheEngineForGood) {
    ASSERT_TRUE(initialize("en-US", "/opt/lib", cache, true, 0));
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_TRUE);
    EXPECT_EQ(dozovotest::fakeEngine()->calls(), (std::vector<std::string>{"start", "stop"}));
    const int work = dozovotest::fakeEngine()->workCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(dozovotest::fakeEngine()->workCount(), work); // the pump is gone
    EXPECT_FALSE(initialize("en-US", "/opt/lib", cache, true, 0));
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_FALSE);
    EXPECT_NE(dozovo::currentApp().get(), nullptr); // the application object stays
}
