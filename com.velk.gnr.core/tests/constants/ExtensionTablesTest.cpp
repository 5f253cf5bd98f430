#include "constants/ExtensionTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

TEST(ExtensionTables, BuiltinIdentitiesKeepTheirExactTexts) {
    EXPECT_EQ(constants::RAW_TEXTURE_DECODER.id, L"com.velk.gnr.core.RawTextureDecoder");
    EXPECT_EQ(constants::SRL_REPORT_ENCODER.name, L"SRL Report Encoder");
    // The occlusion encoder's description ends with a blank; the CSV decoder's has no full stop.
    EXPECT_EQ(constants::OCCLUSION_ENCODER.description,
              L"Encodes a shape tree into the OcclusionSet for inter-occlusion. ");
    EXPECT_EQ(constants::CSV_DECODER.description, L"Decodes csv files (in ASCII, UTF-8, UTF-16) to a table");
}

TEST(ExtensionTables, DecoderInputMarkersAndOptionVocabulary) {
    EXPECT_EQ(constants::BOM_UTF8, (std::array<std::uint8_t, 3>{0xEF, 0xBB, 0xBF}));
    EXPECT_EQ(constants::BOM_UTF16_LE, (std::array<std::uint8_t, 2>{0xFF, 0xFE}));
    EXPECT_EQ(constants::BOM_UTF16_BE, (std::array<std::uint8_t, 2>{0xFE, 0xFF}));
    EXPECT_EQ(constants::CSV_DELIMITERS, (std::array<wchar_t, 5>{L',', L';', L'\t', L' ', L'='}));
    EXPECT_EQ(constants::OPTION_ERROR_HANDLING, L"errorHandling");
    ASSERT_EQ(constants::ERROR_HANDLING_ENUMERANTS.size(), 3u);
    EXPECT_EQ(constants::ERROR_HANDLING_ENUMERANTS[1].value, 1);
    EXPECT_EQ(constants::ERROR_HANDLING_ENUMERANTS[1].id, L"fallback");
    EXPECT_EQ(constants::ERROR_HANDLING_ENUMERANTS[2].description, L"Silently ignore failed shapes.");
    EXPECT_EQ(constants::OPTION_STATE_SUFFIX, L"_state");
}
