/*
 * Looks up each MIME type of a small table and expects the matching file extension, or ".unknown"
 * for a type that differs in case, has a trailing space or is not mapped at all.
 */
#include "util/MimeTypes.h"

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
    }
}
