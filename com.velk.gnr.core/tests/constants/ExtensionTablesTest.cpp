#include "constants/ExtensionTables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

TEST(ExtensionTables, FileExtensionsMustBeginWithADot) {
    EXPECT_EQ(constants::rawTextureDecoderExtensions(), (std::vector<std::wstring>{L".raw"}));
    EXPECT_EQ(constants::makeFileExtensionList({L".a", L".b"}), (std::vector<std::wstring>{L".a", L".b"}));
    for (const auto bad : {std::wstring_view(L"raw"), std::wstring_view(L""), std::wstring_view(L" .raw")}) {
        try {
            constants::makeFileExtensionList({L".ok", bad});
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "file extension must begin with a '.'");
        }
    }
}

// The byte-order marks are U+FEFF in each encoding, computed here rather than retyped.
TEST(ExtensionTables, ByteOrderMarksAreTheEncodedZeroWidthNoBreakSpace) {
    constexpr std::uint16_t mark = 0xFEFF;
    // Three UTF-8 bytes: 1110xxxx 10xxxxxx 10xxxxxx.
    EXPECT_EQ(constants::BOM_UTF8,
              (std::array<std::uint8_t, 3>{0xE0 | (mark >> 12), 0x80 | ((mark >> 6) & 0x3F), 0x80 | (mark & 0x3F)}));
    EXPECT_EQ(constants::BOM_UTF16_LE, (std::array<std::uint8_t, 2>{mark & 0xFF, mark >> 8}));
    EXPECT_EQ(constants::BOM_UTF16_BE, (std::array<std::uint8_t, 2>{mark >> 8, mark & 0xFF}));
}
