/*
 * Checks the list of reserved device names and the character sets allowed when unpacking.
 */
#include "constants/UriConstants.h"

#include <gtest/gtest.h>

#include <string>

TEST(UriConstants, ReservedDeviceNamesAreExactlyTheTwentyOne) {
    EXPECT_EQ(constants::RESERVED_DEVICE_NAMES.size(), 21u);
    for (const auto* name : {L"con", L"nul", L"prn", L"com1", L"com5", L"com9", L"lpt1", L"lpt9"}) {
        EXPECT_TRUE(constants::isReservedDeviceName(name)) << name;
    }
    // Matching is exact and lower-case over the whole name, so a caller that wants CON or con.txt
    // caught has to fold the case and cut the extension first.
    for (const auto* name : {L"aux", L"com0", L"lpt10", L"CON", L"Nul", L"con.txt", L"", L"com"}) {
        EXPECT_FALSE(constants::isReservedDeviceName(name));
    }
}

TEST(UriConstants, UnpackCharacterSetsAreComposedOfLettersAndDigits) {
    const std::wstring item = L"-_." + std::wstring(constants::UNPACK_LETTERS) + std::wstring(constants::UNPACK_DIGITS);
    EXPECT_EQ(constants::UNPACK_ITEM_CHARACTERS, item);
    // The three marks leave 62 places for letters and digits; the path set adds one more for "/".
    EXPECT_EQ(constants::UNPACK_ITEM_CHARACTERS.size(), 65u);
    EXPECT_EQ(constants::UNPACK_PATH_CHARACTERS, item + L"/");
    EXPECT_EQ(constants::UNPACK_PATH_CHARACTERS.size(), 66u);
    // A blank and a colon are replaced in entry paths; "/" stays.
    for (const wchar_t c : {L' ', L':', L'\\', L'?'}) {
        EXPECT_EQ(constants::UNPACK_PATH_CHARACTERS.find(c), std::wstring_view::npos);
    }
    EXPECT_EQ(constants::UNPACK_ITEM_CHARACTERS.find(L'/'), std::wstring_view::npos);
}
