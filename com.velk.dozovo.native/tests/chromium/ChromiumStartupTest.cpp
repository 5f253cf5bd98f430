#include "Natives.h"
#include "StandIn.h"

#include "browserenginetest/ProcessProbe.h"

#include <jvmtest/EmbeddedVM.h>

#include <gnrtest/TempDir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(DozovoChromiumStartup, StartsWithAPrivateProfileAndLogAndStopsCompletely) {
    JNIEnv* env = dozovotest::defineStandIn();
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(JNI_OnLoad(jvmtest::vm(), nullptr), 0x00010006);
    jobject peer = dozovotest::newPeer(env);
    gnrtest::TempDir dir;
    const std::string profile = (dir / "browser").string();
    jstring locale = env->NewStringUTF("en-US");
    jstring library = env->NewStringUTF("/opt/lib");
    jstring cache = env->NewStringUTF(profile.c_str());
    ASSERT_EQ(Java_com_velk_dozovo_Chromium_browser_1initialize(env, peer, locale, library, cache, JNI_TRUE, 0),
              JNI_TRUE);
    EXPECT_EQ(modeOf(profile), 0700u);
    EXPECT_EQ(modeOf((dir / "chromium.log").string()), 0600u);
    EXPECT_FALSE(browserenginetest::processesMentioning(profile).empty());
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_TRUE);
    EXPECT_TRUE(browserenginetest::waitUntilNoneMentions(profile, std::chrono::seconds(30)));
    EXPECT_FALSE(env->ExceptionCheck());
}
