/*
 * Checks the lookup from image MIME type to file extension in its wide and narrow forms. Matching
 * is exact, and whatever is not in the table gives ".unknown", including the empty text.
 */
#include "util/base/MimeTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(MimeTypes, MapsImageTypesExactly) {
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"image/png", ".png"},        {L"image/jpeg", ".jpg"},     {L"image/tiff", ".tif"},
        {L"image/vnd-ms.dds", ".dds"}, {L"image/PNG", ".unknown"},  // case matters
        {L"Image/jpeg", ".unknown"},   {L"image/png ", ".unknown"}, // whole string
        {L"image/jpg", ".unknown"},    {L"", ".unknown"},           {L"text/plain", ".unknown"},
    };
    for (const auto& [mime, extension] : cases) {
        EXPECT_EQ(util::extensionForMimeType(mime), extension);
        // The narrow form answers from the same table.
        EXPECT_EQ(util::extensionForMimeType(std::string(mime.begin(), mime.end())), extension);
    }
}

TEST(MimeTypes, ComparesTheWholeTextUnitByUnit) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero and the x after it, so a comparison that stopped at the
    // zero would wrongly answer ".png".
    EXPECT_EQ(util::extensionForMimeType(L"image/png\0x"s), ".unknown");
    EXPECT_EQ(util::extensionForMimeType("image/png\0x"s), ".unknown");
    // A unit that only truncates to an ASCII letter is no match.
    EXPECT_EQ(util::extensionForMimeType(std::wstring{L'i', wchar_t(0x16D), L'a', L'g', L'e', L'/', L'p', L'n', L'g'}),
              ".unknown");
    EXPECT_EQ(util::extensionForMimeType("image/p\xC3\xA9ng"), ".unknown");
}
