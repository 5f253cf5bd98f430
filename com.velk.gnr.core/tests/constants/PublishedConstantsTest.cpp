#include "gnrx/EncodePreparator.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include "constants/TextureConstants.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The vocabulary checked by what the URI parser makes of a text built from it, not by retyping it.
TEST(PublishedConstants, UriVocabularyComposesTextsThatTheParserTakesApart) {
    using gnrx::URI;
    const std::wstring text = URI::SCHEME_FILE + URI::DELIM_SCHEME + L"///data/t.png" + URI::DELIM_QUERY +
                              URI::QUERY_TEXTURE_WIDTH + L"=4" + URI::DELIM_QUERY_ITEM + URI::QUERY_TEXTURE_HEIGHT +
                              L"=2" + URI::DELIM_QUERY_ITEM + URI::QUERY_TEXTURE_FORMAT + L"=RGB8" +
                              URI::DELIM_QUERY_ITEM + URI::QUERY_TEXTURE_NAME + L"=n" + URI::DELIM_FRAGMENT + L"a=1" +
                              URI::DELIM_FRAGMENT_ITEM + L"b=2";
    const gnrx::URIPtr uri = URI::create(text);
    ASSERT_TRUE(uri->isValid());
    EXPECT_EQ(uri->getScheme(), URI::SCHEME_FILE);
    EXPECT_EQ(uri->getPath(), L"/data/t.png");
    EXPECT_EQ(uri->getQueryValue(URI::QUERY_TEXTURE_WIDTH), L"4");
    EXPECT_EQ(uri->getQueryValue(URI::QUERY_TEXTURE_HEIGHT), L"2");
    EXPECT_EQ(uri->getQueryValue(URI::QUERY_TEXTURE_FORMAT), L"RGB8");
    EXPECT_EQ(uri->getQueryValue(URI::QUERY_TEXTURE_NAME), L"n");
    EXPECT_EQ(uri->getFragmentValue(L"b"), L"2");

    // An archive entry: scheme, nested URI and entry path split at the entry delimiter.
    for (const std::wstring* scheme : {&URI::SCHEME_RPK, &URI::SCHEME_ZIP}) {
        const gnrx::URIPtr entry =
            URI::create(*scheme + URI::DELIM_SCHEME + L"file:///a.zip" + URI::DELIM_ENTRY + L"/x.obj");
        EXPECT_TRUE(entry->isComposite()) << *scheme;
        EXPECT_EQ(entry->getScheme(), *scheme);
        ASSERT_NE(entry->getNestedURI(), nullptr);
        EXPECT_EQ(entry->getNestedURI()->getText(), L"file:///a.zip");
    }

    // The schemes are distinct; query and fragment items are separated alike, by distinct objects.
    const std::set<std::wstring> schemes = {URI::SCHEME_FILE, URI::SCHEME_SAMBA, URI::SCHEME_UNC,  URI::SCHEME_MEMORY,
                                            URI::SCHEME_RPK,  URI::SCHEME_ZIP,   URI::SCHEME_DATA, URI::SCHEME_BUILTIN};
    EXPECT_EQ(schemes.size(), 8u);
    EXPECT_EQ(URI::DELIM_QUERY_ITEM, URI::DELIM_FRAGMENT_ITEM);
    EXPECT_NE(&URI::DELIM_QUERY_ITEM, &URI::DELIM_FRAGMENT_ITEM);
}

// The exported keys and the runtime's own key table state one fact twice: they must agree.
TEST(PublishedConstants, TextureMetadataKeysAreTheKeysOfTheRuntimesTable) {
    using gnrx::Texture;
    const std::vector<const std::wstring*> exported = {
        &Texture::METADATA_KEY_WIDTH,         &Texture::METADATA_KEY_HEIGHT,       &Texture::METADATA_KEY_BYTESPERPIXEL,
        &Texture::METADATA_KEY_FORMAT,        &Texture::METADATA_KEY_OFFSET,       &Texture::METADATA_KEY_SCALE,
        &Texture::METADATA_KEY_NODATAVALUE,   &Texture::METADATA_KEY_GEOTRANSFORM, &Texture::METADATA_KEY_UNIT,
        &Texture::METADATA_KEY_PROJECTIONREF, &Texture::METADATA_KEY_DEPTH,
    };
    std::set<std::wstring> fromTable;
    for (const auto& entry : constants::textureMetadataKeys())
        fromTable.insert(std::wstring(entry.key));
    std::set<std::wstring> fromExports;
    for (const std::wstring* key : exported)
        fromExports.insert(*key);
    EXPECT_EQ(fromExports, fromTable);
    EXPECT_EQ(fromExports.size(), exported.size());
    EXPECT_EQ(Texture::METADATA_NODATAVALUE_NONE, std::numeric_limits<double>::max());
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
