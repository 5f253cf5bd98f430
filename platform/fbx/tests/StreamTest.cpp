/*
 * Checks the in-memory stream on its own: first the position, gap and error rules of writing and
 * seeking, then how text is cut into strings. The steps within a test build on each other, since
 * each one starts at the position the previous one left.
 */
#include "fbxrec/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace fbxrec;

TEST(FbxStream, MemoryStreamSeeksWritesAndReportsErrors) {
    MemoryStream s;
    EXPECT_EQ(s.state(), Stream::Empty);
    ASSERT_TRUE(s.open(nullptr));
    EXPECT_EQ(s.state(), Stream::Open);
    EXPECT_EQ(s.write("abcdef", 6), 6u);
    s.setPosition(2);
    EXPECT_EQ(s.write("XY", 2), 2u);
    EXPECT_EQ(s.position(), 4);
    // The size is 6, so the position becomes 8 and the write makes 9 bytes.
    s.seek(2, SeekOrigin::End); // beyond the end: the next write fills the gap with zeros
    EXPECT_EQ(s.write("!", 1), 1u);
    // The explicit length 9 is needed, as the literal would otherwise end at its first zero byte.
    EXPECT_EQ(std::string(s.bytes().begin(), s.bytes().end()), std::string("abXYef\0\0!", 9));
    EXPECT_EQ(s.error(), 0);
    s.seek(-100, SeekOrigin::Current);
    EXPECT_EQ(s.error(), 1);
    EXPECT_EQ(s.position(), 9); // a failed seek does not move
    s.seek(0, static_cast<SeekOrigin>(7));
    EXPECT_EQ(s.error(), 1);
    s.clearError();
    EXPECT_EQ(s.error(), 0);
    EXPECT_TRUE(s.close());
    EXPECT_EQ(s.state(), Stream::Closed);
}

TEST(FbxStream, ReadStringStopsAtLineEndsWhiteSpaceAndTheBuffer) {
    const std::string text = "; FBX 7.5.0 project file\nModel: 1\n";
    MemoryStream s(std::vector<std::uint8_t>(text.begin(), text.end()));
    char buffer[64];
    ASSERT_NE(s.readString(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "; FBX 7.5.0 project file\n");
    ASSERT_NE(s.readString(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "Model:");
    // Size 3 leaves room for two characters and the terminator. Getting "1\n" also shows that the
    // previous read consumed the space after "Model:".
    ASSERT_NE(s.readString(buffer, 3), nullptr);
    EXPECT_STREQ(buffer, "1\n");
    EXPECT_EQ(s.readString(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
    char small[1];
    EXPECT_EQ(s.readString(small, 1), nullptr);
}
