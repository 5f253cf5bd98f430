#include "gnrx/EncodePreparator.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

TEST(PublishedConstants, UriVocabularyHasItsFixedValues) {
    using gnrx::URI;
    const std::vector<std::pair<const std::wstring*, std::wstring>> cases = {
        {&URI::SCHEME_FILE, L"file"},
        {&URI::SCHEME_SAMBA, L"smb"},
        {&URI::SCHEME_UNC, L"unc"},
        {&URI::SCHEME_MEMORY, L"memory"},
        {&URI::SCHEME_RPK, L"rpk"},
        {&URI::SCHEME_ZIP, L"zip"},
        {&URI::SCHEME_DATA, L"data"},
        {&URI::SCHEME_BUILTIN, L"builtin"},
        {&URI::QUERY_TEXTURE_WIDTH, L"width"},
        {&URI::QUERY_TEXTURE_HEIGHT, L"height"},
        {&URI::QUERY_TEXTURE_FORMAT, L"format"},
        {&URI::QUERY_TEXTURE_NAME, L"name"},
        {&URI::DELIM_SCHEME, L":"},
        {&URI::DELIM_QUERY, L"?"},
        {&URI::DELIM_QUERY_ITEM, L"&"},
        {&URI::DELIM_FRAGMENT, L"#"},
        {&URI::DELIM_FRAGMENT_ITEM, L"&"},
        {&URI::DELIM_ENTRY, L"!"},
    };
    for (const auto& [constant, value] : cases) {
        EXPECT_EQ(*constant, value);
    }
    // Query and fragment items are separated alike, but by distinct objects.
    EXPECT_EQ(URI::DELIM_QUERY_ITEM, URI::DELIM_FRAGMENT_ITEM);
    EXPECT_NE(&URI::DELIM_QUERY_ITEM, &URI::DELIM_FRAGMENT_ITEM);
}

TEST(PublishedConstants, TextureMetadataKeysHaveTheirFixedValues) {
    using gnrx::Texture;
    const std::vector<std::pair<const std::wstring*, std::wstring>> cases = {
        {&Texture::METADATA_KEY_WIDTH, L"width"},
        {&Texture::METADATA_KEY_HEIGHT, L"height"},
        {&Texture::METADATA_KEY_BYTESPERPIXEL, L"bytesPerPixel"},
        {&Texture::METADATA_KEY_FORMAT, L"format"},
        {&Texture::METADATA_KEY_OFFSET, L"offset"},
        {&Texture::METADATA_KEY_SCALE, L"scale"},
        {&Texture::METADATA_KEY_NODATAVALUE, L"noDataValue"},
        {&Texture::METADATA_KEY_GEOTRANSFORM, L"geoTransform"},
        {&Texture::METADATA_KEY_UNIT, L"unit"},
        {&Texture::METADATA_KEY_PROJECTIONREF, L"projectionRef"},
        {&Texture::METADATA_KEY_DEPTH, L"depth"},
    };
    for (const auto& [constant, value] : cases) {
        EXPECT_EQ(*constant, value);
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Texture::METADATA_NODATAVALUE_NONE), 0x7FEFFFFFFFFFFFFFull);
}

TEST(PublishedConstants, IdentityIsTheFourByFourIdentity) {
    const auto& identity = gnrx::EncodePreparator::IDENTITY;
    ASSERT_EQ(identity.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const bool diagonal = i == 0 || i == 5 || i == 10 || i == 15;
        EXPECT_EQ(identity[i], diagonal ? 1.0 : 0.0) << "position " << i;
        EXPECT_EQ(identity[i], identity[(i % 4) * 4 + i / 4]) << "transpose at " << i;
    }
}
