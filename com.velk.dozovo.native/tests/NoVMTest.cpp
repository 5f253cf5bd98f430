#include "EnvGuard.h"
#include "JavaText.h"

#include <gtest/gtest.h>

// This executable holds no Java VM.
TEST(DozovoEnvGuardDeathTest, WithoutAVMTheProcessEndsWithStatus1) {
    ASSERT_EQ(dozovo::javaVM(), nullptr);
    EXPECT_EXIT({ dozovo::EnvGuard guard; }, testing::ExitedWithCode(1), "^fatal: cannot get jni env\n$");
}

TEST(DozovoJavaText, UTF16BecomesUTF8AndLoneSurrogatesAReplaced) {
    EXPECT_EQ(dozovo::utf8FromUTF16(std::u16string(u"a\u00E9\U0001F600", 4)), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(dozovo::utf8FromUTF16(std::u16string(u"x\0y", 3)), std::string("x\0y", 3));
    const char16_t lone[] = {0xD83D, u'a', 0xDE00};
    EXPECT_EQ(dozovo::utf8FromUTF16(std::u16string_view(lone, 3)), "\xEF\xBF\xBD"
                                                                   "a"
                                                                   "\xEF\xBF\xBD");
}
