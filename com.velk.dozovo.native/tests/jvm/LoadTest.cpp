#include "Callbacks.h"
#include "Natives.h"
#include "StandIn.h"

#include <jvmtest/EmbeddedVM.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::string> methodNames() {
    std::vector<std::string> names;
    for (const auto& m : dozovo::JAVA_METHODS) {
        names.emplace_back(m.name);
    }
    return names;
}

} // namespace

class DozovoLoadWithout : public testing::TestWithParam<std::string> {};

TEST_P(DozovoLoadWithout, NamesTheMissingMethodAndRefusesToLoad) {
    JNIEnv* env = dozovotest::defineStandIn(GetParam());
    ASSERT_NE(env, nullptr);
    testing::internal::CaptureStderr();
    const jint answer = JNI_OnLoad(jvmtest::vm(), nullptr);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(written, "dozovo/n: could not get '" + GetParam() + "' method id\n");
    EXPECT_FALSE(env->ExceptionCheck());
}

INSTANTIATE_TEST_SUITE_P(EachMethod, DozovoLoadWithout, testing::ValuesIn(methodNames()),
                         [](const auto& info) { return info.param; });

TEST(DozovoLoad, TheCompleteClassLoadsAsVersion1_6) {
    JNIEnv* env = dozovotest::defineStandIn();
    ASSERT_NE(env, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(JNI_OnLoad(jvmtest::vm(), nullptr), 0x00010006);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (std::size_t i = 0; i < dozovo::JAVA_METHOD_COUNT; ++i) {
        EXPECT_NE(dozovo::javaMethod(static_cast<dozovo::JavaMethod>(i)), nullptr) << dozovo::JAVA_METHODS[i].name;
    }
}
