// The texture encoder cache of the shape-buffer encoder: one dependent encode per texture while it
// is among the 50 most recently used, eviction order, and keys that tell textures under one URI
// text apart by their pixels.
#include "CodecsTestSupport.h"
#include "textures/TextureEncoderTestSupport.h"

#include "shapebuffer/TextureEncoderCache.h"

#include "gnr/AttributeMapBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sb = shapebuffer;

std::shared_ptr<gnrx::Texture> rgba(const std::wstring& uri, std::uint8_t alpha = 7) {
    return texturetest::makeTexture(1, 1, gnrx::Texture::RGBA8, {10, 20, 30, alpha}, uri);
}

std::wstring uri(int i) {
    return L"memory://" + std::to_wstring(i) + L"/t.raw";
}

TEST(TextureEncoderCache, SameTextureIsEncodedOnce) {
    codecstest::ensureRuntime();
    texturetest::registeredDecoders();
    sb::JPEGEncoderCache cache(nullptr);
    const auto t = rgba(uri(1));
    const sb::EncodedTexture first = cache.encodeTexture(t);
    const sb::EncodedTexture second = cache.encodeTexture(t);
    EXPECT_EQ(cache.encodeCount(), 1u);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.data, second.data);
    EXPECT_EQ(first.size, first.data->size());
    // The dependent options: no flip, JFIF headers, whatever the encoder's options say.
    const gnr::AttributeMap* options = cache.dependentOptions();
    EXPECT_FALSE(options->getBool(L"textureFlipH"));
    EXPECT_TRUE(options->getBool(L"forceJFIFHeaders"));
}

TEST(TextureEncoderCache, LeastRecentlyUsedTextureIsEvictedAndEncodedAgain) {
    codecstest::ensureRuntime();
    texturetest::registeredDecoders();
    const auto given = codecstest::makeMap([](gnr::AttributeMapBuilder& b) {
        b.setBool(L"textureFlipH", true);
        b.setBool(L"forceJFIFHeaders", false);
    });
    sb::JPEGEncoderCache cache(given.get());
    EXPECT_FALSE(cache.dependentOptions()->getBool(L"textureFlipH"));
    EXPECT_TRUE(cache.dependentOptions()->getBool(L"forceJFIFHeaders"));
    std::vector<std::shared_ptr<gnrx::Texture>> textures;
    for (int i = 1; i <= 51; ++i)
        textures.push_back(rgba(uri(i)));
    for (int i = 0; i < 50; ++i)
        cache.encodeTexture(textures[i]);
    EXPECT_EQ(cache.encodeCount(), 50u);
    cache.encodeTexture(textures[0]); // a hit: texture 1 is the most recent
    EXPECT_EQ(cache.encodeCount(), 50u);
    cache.encodeTexture(textures[50]); // evicts texture 2
    EXPECT_EQ(cache.encodeCount(), 51u);
    EXPECT_EQ(cache.size(), 50u);
    cache.encodeTexture(textures[0]);
    EXPECT_EQ(cache.encodeCount(), 51u);
    cache.encodeTexture(textures[1]);
    EXPECT_EQ(cache.encodeCount(), 52u);
}

TEST(TextureEncoderCache, TexturesUnderOneURIWithOtherPixelsGetTheirOwnEncoding) {
    codecstest::ensureRuntime();
    texturetest::registeredDecoders();
    sb::JPEGEncoderCache cache(nullptr);
    // What a texture made at the address of a freed one gives: the same URI text.
    const sb::EncodedTexture a = cache.encodeTexture(rgba(uri(9), 10));
    const sb::EncodedTexture b = cache.encodeTexture(rgba(uri(9), 200));
    EXPECT_EQ(cache.encodeCount(), 2u);
    EXPECT_NE(*a.data, *b.data);
    EXPECT_NE(sb::textureCacheKey(*rgba(uri(9), 10)), sb::textureCacheKey(*rgba(uri(9), 200)));
    // The same pixels under the same URI still hit.
    const sb::EncodedTexture c = cache.encodeTexture(rgba(uri(9), 10));
    EXPECT_EQ(cache.encodeCount(), 2u);
    EXPECT_EQ(c.data, a.data);
}

} // namespace
