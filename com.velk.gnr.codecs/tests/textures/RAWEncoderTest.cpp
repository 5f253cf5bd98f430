/*
 * Runs RAWEncoder over small textures built in memory and compares the bytes it hands to its
 * callbacks with sizes and pixels the tests work out themselves. The size, scaling and flip tests
 * share one path: a texture and an option map go into encodeInto, and the recorded blocks come
 * back for checking. A null option map stands for an encode without options. The last test covers
 * inputs that make encode throw a StatusException, and there the status code is what counts.
 */
#include "textures/TextureEncoderTestSupport.h"

#include "textures/TextureEncoders.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace texturetest;
using codecstest::makeMap;
using codecstest::Owned;
using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

const std::wstring& RAW_ID = textures::RAW_ENCODER_ID;

void fixedSize(gnr::AttributeMapBuilder& b, std::int32_t w, std::int32_t h) {
    const std::int32_t size[] = {w, h};
    b.setIntArray(L"textureFixedDimensions", size, 2);
}

// One byte per sample whatever the sample type, no header: w * h * bands bytes.
TEST(RAWEncoder, WritesEightBitSamplesOfTheTargetSize) {
    struct Case {
        const char* what;
        gnrx::Texture::PixelFormat format;
        Fill options;
        std::size_t expected;
    };
    // Each source is 20 x 10, so the expected sizes follow from the options alone. Factor 0.5
    // gives 10 x 5, and a maximum of 8 gives 8 x 4, since 10 * 8 / 20 = 4. A fixed size with a
    // zero side counts as no fixed size and leaves 20 x 10.
    const std::vector<Case> cases = {
        {"RGB8", gnrx::Texture::RGB8, [](gnr::AttributeMapBuilder&) {}, 20u * 10u * 3u},
        {"RGBA8", gnrx::Texture::RGBA8, [](gnr::AttributeMapBuilder&) {}, 20u * 10u * 4u},
        {"GREY8", gnrx::Texture::GREY8, [](gnr::AttributeMapBuilder&) {}, 20u * 10u},
        {"GREY16", gnrx::Texture::GREY16, [](gnr::AttributeMapBuilder&) {}, 20u * 10u},
        {"FLOAT32", gnrx::Texture::FLOAT32, [](gnr::AttributeMapBuilder&) {}, 20u * 10u},
        {"factor 0.5", gnrx::Texture::RGB8,
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.5); }, 10u * 5u * 3u},
        {"fixed size", gnrx::Texture::RGB8, [](gnr::AttributeMapBuilder& b) { fixedSize(b, 33, 7); }, 33u * 7u * 3u},
        {"fixed size with a zero side", gnrx::Texture::RGB8, [](gnr::AttributeMapBuilder& b) { fixedSize(b, 33, 0); },
         20u * 10u * 3u},
        {"maximum size", gnrx::Texture::GREY8, [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", 8); },
         8u * 4u},
    };
    for (const Case& c : cases) {
        // The source buffer is sized by the format's own bytes per pixel, while the expected
        // output counts one byte per sample.
        const std::size_t bytes = 20u * 10u * gnrx::Texture::getBytesPerPixel(c.format);
        const auto texture = makeTexture(20, 10, c.format, std::vector<std::uint8_t>(bytes, 7), L"");
        // Kept in a named owner because encodeInto takes only the raw pointer, which must stay
        // valid for the whole encode.
        const Owned<const gnr::AttributeMap> options = makeMap(c.options);
        const EncodeRun run = encodeInto<RAWEncoder>(RAW_ID, options.get(), contentsOf({texture}));
        // A fatal check, as the lines below index the first block.
        ASSERT_EQ(run.blocks.size(), 1u) << c.what;
        EXPECT_EQ(run.blocks[0].bytes.size(), c.expected) << c.what;
        EXPECT_EQ(run.blocks[0].name, L"texture.ext") << c.what;
        EXPECT_EQ(run.blocks[0].encoderId, RAW_ID) << c.what;
    }
}

// Scaled to a maximum of 128 as the atlas asks, every target pixel holds the source pixel under
// its centre (GDAL's nearest neighbour).
TEST(RAWEncoder, ScaledPixelsAreTheSourcePixelsAtTheTargetCentres) {
    for (const gnrx::Texture::PixelFormat format : {gnrx::Texture::RGB8, gnrx::Texture::RGBA8}) {
        const int channels = gnrx::Texture::getChannelCount(format);
        const std::uint32_t w = 300, h = 200;
        // Neighbours differ by 7 along x, by 13 along y and by 50 between channels, modulo 251, so
        // a pixel taken one column or row off shows up as a mismatch. For example, x = 1, y = 2, c
        // = 1 gives 7 + 26 + 50 = 83.
        const auto value = [](std::uint32_t x, std::uint32_t y, int c) {
            return static_cast<std::uint8_t>((x * 7 + y * 13 + static_cast<std::uint32_t>(c) * 50) % 251);
        };
        const auto texture =
            makeTexture(w, h, format, bytePixels(w, h, channels, value), L"memory://a.png?flipH=false");
        const Owned<const gnr::AttributeMap> options =
            makeMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", 128); });
        const EncodeRun run = encodeInto<RAWEncoder>(RAW_ID, options.get(), contentsOf({texture}));
        ASSERT_EQ(run.blocks.size(), 1u);
        const std::uint32_t tw = 128, th = 85; // 200 * 128 / 300, truncated
        const std::vector<std::uint8_t>& out = run.blocks[0].bytes;
        ASSERT_EQ(out.size(), static_cast<std::size_t>(tw) * th * static_cast<std::size_t>(channels));
        // Counted and checked once at the end, so a wrong scale gives one failure per format
        // instead of one per sample.
        std::size_t mismatches = 0;
        for (std::uint32_t y = 0; y < th; ++y)
            for (std::uint32_t x = 0; x < tw; ++x)
                for (int c = 0; c < channels; ++c) {
                    // Adding 0.5 samples at the pixel centre. Target x = 0 maps to 0.5 * 300 / 128
                    // = 1.17, so source column 1, and x = 127 maps to 298.8, so column 298, still
                    // inside the 300 columns.
                    const auto sx = static_cast<std::uint32_t>((x + 0.5) * w / tw);
                    const auto sy = static_cast<std::uint32_t>((y + 0.5) * h / th);
                    mismatches += out[(static_cast<std::size_t>(y) * tw + x) * channels + c] != value(sx, sy, c);
                }
        EXPECT_EQ(mismatches, 0u) << channels << " channels";
    }
}

// "textureFlipH" reverses the stored rows: from a texture kept in file order (flipH=false) the
// file's bottom row comes first, from one stored bottom first the file's order comes back.
TEST(RAWEncoder, FlipReversesTheStoredRows) {
    // Rows hold 0 to 3, 10 to 13 and 20 to 23, so the flipped output has to start with 20.
    const auto value = [](std::uint32_t x, std::uint32_t y, int) { return static_cast<std::uint8_t>(x + 10 * y); };
    const std::vector<std::uint8_t> pixels = bytePixels(4, 3, 1, value);
    const Owned<const gnr::AttributeMap> flip =
        makeMap([](gnr::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", true); });
    for (const wchar_t* uri : {L"memory://a.png?flipH=false", L"memory://a.png", L""}) {
        const auto texture = makeTexture(4, 3, gnrx::Texture::GREY8, pixels, uri);
        const EncodeRun flipped = encodeInto<RAWEncoder>(RAW_ID, flip.get(), contentsOf({texture}));
        ASSERT_EQ(flipped.blocks.size(), 1u);
        EXPECT_EQ(flipped.blocks[0].bytes, flipRows(pixels, 4));
        const EncodeRun kept = encodeInto<RAWEncoder>(RAW_ID, nullptr, contentsOf({texture}));
        EXPECT_EQ(kept.blocks.at(0).bytes, pixels);
    }
}

TEST(RAWEncoder, NullElementOrOtherCallbacksFail) {
    const auto texture = makeTexture(2, 2, gnrx::Texture::GREY8, std::vector<std::uint8_t>(4, 1), L"");
    try {
        // The valid texture comes first, so a null element must fail the call even when it is not
        // the leading one.
        encodeInto<RAWEncoder>(RAW_ID, nullptr, {texture, nullptr});
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
    }
    codecstest::RecordingCallbacks other;
    // Built by hand to pass in callbacks of another type. Construction stands outside the try
    // block: it has to succeed, and the error is expected from encode.
    RAWEncoder encoder(RAW_ID, nullptr, &other);
    try {
        encoder.encode(contentsOf({texture}));
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

} // namespace
