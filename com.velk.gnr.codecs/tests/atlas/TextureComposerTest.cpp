/*
 * Checks the conversion of textures to eight bits, the composition of up to four sources into one
 * texture, resizing through an encoder, and the callback object that holds one written block. A
 * TextureComposer has a fixed target size; sources of another size go through the encoder, and
 * those that fit bypass it. Tests that resize therefore set up a runtime first: RawRuntime where
 * they count encodes or make the encoder throw, and ensureRuntime for the plug-in encoder.
 */
#include "common/TextureComposer.h"
#include "common/SingleWriteOutputCallbacks.h"
#include "common/atlas/TextureViews.h"

#include "AtlasTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace atlastest;
using gnrx::Texture;

std::vector<std::uint8_t> bytesOf(const TexturePtr& t) {
    return std::vector<std::uint8_t>(t->getBuffer(), t->getBuffer() + t->getBufferSize());
}

} // namespace

TEST(TextureComposerTest, ConvertsToEightBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        TexturePtr texture;
        std::vector<std::uint8_t> expected;
    };
    // In GREY16, 32768 is 127.502 on a scale to 255 and becomes 128. FLOAT32 is stretched between
    // its own minimum and maximum, so 1.0 and 3.0 become 0 and 255. A constant image has no range
    // to stretch and becomes 0. NaN is left out of the range and written as 0.
    const Case cases[] = {
        {"GREY16", makeElementTexture<std::uint16_t>(3, 1, Texture::GREY16, {65535, 32768, 0}), {255, 128, 0}},
        {"FLOAT32 range", makeElementTexture<float>(2, 1, Texture::FLOAT32, {0.0f, 2.0f}), {0, 255}},
        {"FLOAT32 constant", makeElementTexture<float>(3, 1, Texture::FLOAT32, {4.5f, 4.5f, 4.5f}), {0, 0, 0}},
        {"FLOAT32 NaN", makeElementTexture<float>(3, 1, Texture::FLOAT32, {nan, 1.0f, 3.0f}), {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TexturePtr converted = common::toEightBitTexture(c.texture);
        EXPECT_EQ(converted->getFormat(), Texture::GREY8);
        EXPECT_EQ(converted->getWidth(), c.texture->getWidth());
        EXPECT_EQ(bytesOf(converted), c.expected);
    }
    const TexturePtr rgb = pattern(2, 2, Texture::RGB8);
    // The same pointer comes back, not an equal copy, because RGB8 needs no conversion.
    EXPECT_EQ(common::toEightBitTexture(rgb), rgb);
    EXPECT_EQ(common::toEightBitTexture(nullptr), nullptr);
}

TEST(TextureComposerTest, ComposesChannelsOfSameSizedSources) {
    const TexturePtr grey = pattern(4, 2, Texture::GREY8, L"grey");
    const TexturePtr rgb = pattern(4, 2, Texture::RGB8, L"rgb", 1);
    const TexturePtr rgba = pattern(4, 2, Texture::RGBA8, L"rgba", 2);
    struct Case {
        const char* what;
        // Slot k feeds output channel k. A null colour slot takes the fallback value, and a fourth
        // source that is not null makes the output RGBA8 instead of RGB8.
        std::vector<TexturePtr> sources;
        Texture::PixelFormat format;
        // Expected channel k of pixel p.
        std::function<std::uint8_t(std::uint32_t p, std::uint32_t k)> expected;
    };
    const auto at = [](const TexturePtr& t, std::uint32_t i) { return t->getBuffer()[i]; };
    const Case cases[] = {
        {"grey three times",
         {grey, grey, grey, nullptr},
         Texture::RGB8,
         [&](std::uint32_t p, std::uint32_t) { return at(grey, p); }},
        {"no sources", {nullptr, nullptr, nullptr}, Texture::RGB8, [](std::uint32_t, std::uint32_t) { return 9; }},
        {"RGB alpha is its luminance",
         {rgb, rgb, rgb, rgb},
         Texture::RGBA8,
         [&](std::uint32_t p, std::uint32_t k) -> std::uint8_t {
             if (k < 3)
                 return at(rgb, 3 * p + k);
             // The weights add up to 0.9999, so white gives 254.97. Rounding brings that back to
             // 255, where truncation would give 254.
             const double y = (at(rgb, 3 * p) / 255.0 * 0.2989 + at(rgb, 3 * p + 1) / 255.0 * 0.587 +
                               at(rgb, 3 * p + 2) / 255.0 * 0.114) *
                              255.0;
             return static_cast<std::uint8_t>(std::lround(y));
         }},
        {"RGBA alpha is its alpha",
         {grey, rgb, nullptr, rgba},
         Texture::RGBA8,
         [&](std::uint32_t p, std::uint32_t k) -> std::uint8_t {
             switch (k) {
             case 0:
                 return at(grey, p);
             case 1:
                 return at(rgb, 3 * p + 1);
             case 2:
                 // Slot 2 is null, so the fallback shows. This value is an int while the other
                 // returns are bytes, which is why the lambda has to state its return type.
                 return 9;
             default:
                 return at(rgba, 4 * p + 3);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new composer for each case: composeChannels stores the format it chose in pixelFormat,
        // and a value left from an earlier case could hide a missing update.
        common::TextureComposer composer{4, 2, 0, L"composed"};
        const TexturePtr result = composer.composeChannels(c.sources, {9, 9, 9});
        ASSERT_EQ(result->getFormat(), c.format);
        EXPECT_EQ(composer.pixelFormat, c.format);
        EXPECT_EQ(result->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME), L"composed");
        EXPECT_EQ(result->getURI()->getExtension(), L".raw");
        const std::uint32_t channels = Texture::getBytesPerPixel(c.format);
        for (std::uint32_t p = 0; p < 8; ++p)
            for (std::uint32_t k = 0; k < channels; ++k)
                ASSERT_EQ(result->getBuffer()[p * channels + k], c.expected(p, k)) << "pixel " << p << " channel " << k;
    }
    // Sources of other formats are read through their byte sources.
    const TexturePtr wide = makeElementTexture<std::uint16_t>(3, 1, Texture::GREY16, {65535, 32768, 0});
    common::TextureComposer three{3, 1, 0, L""};
    // Slots 0 and 3 read the GREY16 values as 255, 128 and 0, while slots 1 and 2 take the
    // fallbacks 2 and 3. The first pixel is therefore 255, 2, 3, 255. The fallback 1 does not show
    // because slot 0 has a source.
    const TexturePtr mixed = three.composeChannels({wide, nullptr, nullptr, wide}, {1, 2, 3});
    EXPECT_EQ(bytesOf(mixed), (std::vector<std::uint8_t>{255, 2, 3, 255, 128, 2, 3, 128, 0, 2, 3, 0}));

    // Colour with opacity: white without a colour texture.
    common::TextureComposer composer{4, 2, 0, L""};
    const TexturePtr white = composer.composeWithOpacity(nullptr, grey);
    EXPECT_EQ(white->getFormat(), Texture::RGBA8);
    EXPECT_EQ(white->getBuffer()[0], 255);
    EXPECT_EQ(white->getBuffer()[3], at(grey, 0));
}

TEST(TextureComposerTest, ResizesEachSourceOnceAndPassesSizedOnesThrough) {
    RawRuntime raw;
    const TexturePtr small = pattern(2, 2, Texture::RGB8);
    common::TextureComposer composer{4, 4, 0, L""};
    // One texture fills three slots but must be encoded once, so repeated sources share one
    // resized copy.
    const TexturePtr result = composer.composeChannels({small, small, nullptr, small}, {0, 0, 0});
    EXPECT_EQ(rawWorld().encodes, 1);
    EXPECT_EQ(result->getWidth(), 4u);
    // Nearest neighbour: pixel (3, 3) comes from source pixel (1, 1).
    EXPECT_EQ(result->getBuffer()[(3 * 4 + 3) * 4 + 0], small->getBuffer()[(1 * 2 + 1) * 3 + 0]);

    const TexturePtr sized = pattern(4, 4, Texture::RGBA8);
    const TexturePtr floats = makeElementTexture<float>(4, 4, Texture::FLOAT32, std::vector<float>(16, 1.0f));
    EXPECT_EQ(composer.resize(sized), sized);
    // For a texture that already has the target size, resize leaves the format alone: the FLOAT32
    // texture comes back unconverted.
    EXPECT_EQ(composer.resize(floats), floats);
    EXPECT_EQ(composer.resize(nullptr), nullptr);
    // Still the one encode from above, so none of the three calls reached the encoder.
    EXPECT_EQ(rawWorld().encodes, 1);

    // A GREY16 source is converted to 8 bits before the encoder sees it.
    const TexturePtr wide = makeElementTexture<std::uint16_t>(2, 1, Texture::GREY16, {65535, 0});
    // The 2 x 1 source is stretched to 4 x 4, so column 0 shows its first pixel as 255 and column
    // 3 its second as 0.
    const TexturePtr scaled = composer.resize(wide);
    EXPECT_EQ(scaled->getFormat(), Texture::GREY8);
    EXPECT_EQ(scaled->getBuffer()[0], 255);
    EXPECT_EQ(scaled->getBuffer()[3], 0);
}

TEST(TextureComposerTest, EncoderFailuresPassThroughOrNameTheCodecs) {
    // In this mode the encoder throws. The composer lets the encoder's message through, while
    // resizeTexture reports a text of its own that names the needed library. Both carry the same
    // status.
    RawRuntime raw(RawMode::THROW);
    const TexturePtr small = pattern(2, 2, Texture::RGB8);
    common::TextureComposer composer{4, 4, 0, L""};
    try {
        composer.resize(small);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODE_FAILED);
        EXPECT_NE(std::string(e.what()).find("no RAW encoder here"), std::string::npos);
    }
    try {
        common::TextureAtlas::resizeTexture(small, 4, 4);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODE_FAILED);
        const std::string text = e.what();
        EXPECT_NE(text.find("Codecs.dll needed for texture atlasing."), std::string::npos) << text;
    }
}

TEST(TextureComposerTest, EmptySourceRaisesBadFunctionCall) {
    // A default ByteSource is an empty std::function, and calling it for the single pixel raises
    // this exception. Code that builds textures must therefore fill in each source.
    EXPECT_THROW(common::buildEightBitTexture(1, 1, 1, Texture::GREY8, {common::ByteSource()}, L""),
                 std::bad_function_call);
}

TEST(TextureComposerTest, SingleWriteCallbacksKeepTheLastBlock) {
    common::SingleWriteOutputCallbacks callbacks;
    // Starts as an error, so the STATUS_OK checked below must have been set by open.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(callbacks.close(0), gnr::STATUS_COULD_NOT_CLOSE_FILE);
    EXPECT_EQ(callbacks.open(L"id", gnr::CT_TEXTURE, L"a", gnr::SimpleOutputCallbacks::SE_NATIVE,
                             gnr::SimpleOutputCallbacks::ALWAYS, &status),
              0u);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // One output at a time: a second open fails and leaves the first one open. It returns 0 just
    // like the successful call, so the status and not the returned number tells them apart.
    EXPECT_EQ(callbacks.open(L"id", gnr::CT_TEXTURE, L"b", gnr::SimpleOutputCallbacks::SE_NATIVE,
                             gnr::SimpleOutputCallbacks::ALWAYS, &status),
              0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_TRUE(callbacks.isOpen());

    const std::uint8_t first[] = {1, 2, 3};
    const std::uint8_t second[] = {7, 8};
    EXPECT_EQ(callbacks.write(0, first, 3), gnr::STATUS_OK);
    // A write replaces the stored block and does not append: after 3 bytes and then 2, the size is
    // 2 and the first block is gone.
    EXPECT_EQ(callbacks.write(0, second, 2), gnr::STATUS_OK);
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks.bytes()[0], 7);
    EXPECT_EQ(callbacks.bytes()[1], 8);

    // Text, seek and tell are refused even while the output is open. tell returns 0, which could
    // pass for a position, so its status has to be read.
    EXPECT_EQ(callbacks.write(0, L"text"), gnr::STATUS_FILE_WRITE_FAILED);
    EXPECT_EQ(callbacks.seek(0, 0, gnr::SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_FILE_SEEK_FAILED);
    EXPECT_EQ(callbacks.tell(0, &status), 0u);
    EXPECT_EQ(status, gnr::STATUS_FILE_TELL_FAILED);
    EXPECT_FALSE(callbacks.canSeek());
    // The refused calls left the output open, so the first close succeeds and the second finds
    // nothing to close.
    EXPECT_EQ(callbacks.close(0), gnr::STATUS_OK);
    EXPECT_EQ(callbacks.close(0), gnr::STATUS_COULD_NOT_CLOSE_FILE);
}

TEST(TextureComposerTest, PlugInRawEncoderResizesToTheFixedSize) {
    codecstest::ensureRuntime();
    struct Case {
        Texture::PixelFormat format;
        std::vector<std::uint8_t> pixel;
    };
    for (const Case& c : {Case{Texture::RGB8, {10, 20, 30}}, Case{Texture::RGBA8, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.format);
        const TexturePtr source = solid(5, 3, c.format, c.pixel);
        common::TextureComposer composer{8, 4, 0, L""};
        const TexturePtr resized = composer.resize(source);
        ASSERT_EQ(resized->getWidth(), 8u);
        ASSERT_EQ(resized->getHeight(), 4u);
        EXPECT_EQ(resized->getFormat(), c.format);
        // 5 x 3 to 2 x 7 shrinks one side and enlarges the other, while 8 x 4 above enlarges both.
        const TexturePtr atlasResized = common::TextureAtlas::resizeTexture(source, 2, 7);
        ASSERT_EQ(atlasResized->getWidth(), 2u);
        ASSERT_EQ(atlasResized->getHeight(), 7u);
        EXPECT_EQ(atlasResized->getFormat(), c.format);
        // Any filter keeps a single colour.
        for (const TexturePtr& t : {resized, atlasResized}) {
            const std::vector<std::uint8_t> bytes = bytesOf(t);
            // The colour repeats every 3 or 4 bytes, also across row ends, because rows have no
            // padding. With rows aligned to 4 bytes, the 6-byte RGB rows of the 2 x 7 texture
            // would break the pattern.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                ASSERT_EQ(bytes[i], c.pixel[i % c.pixel.size()]) << i;
        }
    }
}
