/*
 * Builds the encoder infos of the JPG, PNG, TIFF and RAW encoders and checks the options they
 * offer and pass on, then drives encoding itself to its refusals. The first two tests loop over a
 * table of factory functions and send option maps through createValidatedOptionsAndStates; the
 * last two call GDAL::encodeWithDriver and PNGEncoder directly with maps that skip that step. A
 * validated map comes back through a raw pointer and goes into an Owned right after the status
 * check.
 */
#include "textures/TextureEncoderTestSupport.h"

#include "RecordingCallbacks.h"
#include "textures/TextureEncoders.h"

#include "gnr/Annotation.h"
#include "gnr/EncoderInfo.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <map>

namespace {

using namespace texturetest;
using codecstest::makeMap;
using codecstest::Owned;

// Scans the key's annotations for "@Order" and returns its first argument. The fallback of -1
// sorts before every real order, so an option without the annotation turns up at the front and
// breaks the key comparison.
double orderOf(const gnr::EncoderInfo& info, const wchar_t* key) {
    for (std::size_t i = 0; i < info.getAnnotationCount(key); ++i) {
        const gnr::Annotation* a = info.getAnnotation(key, i);
        if (std::wcscmp(a->getName(), L"@Order") == 0)
            return a->getArgument(0)->getFloat();
    }
    return -1.0;
}

// Each info offers its options in the orders of the table; existingFiles (7100) sorts first.
TEST(TextureEncoderInfos, OptionsInTheirOrders) {
    const std::vector<std::wstring> common = {L"textureName",          L"textureMaxDimension",
                                              L"textureScalingFactor", L"textureFixedDimensions",
                                              L"textureBase64",        L"textureFlipH"};
    // Builds the expected list as existingFiles, the six common keys, then the extras, so a
    // format's own options must have higher orders than the common ones. JPG ends up with nine
    // keys, PNG with eight, TIFF and RAW with seven.
    const auto with = [&](std::vector<std::wstring> extra) {
        std::vector<std::wstring> keys{L"existingFiles"};
        keys.insert(keys.end(), common.begin(), common.end());
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    struct Case {
        common::EncoderInfoPtr (*build)();
        std::vector<std::wstring> keys;
        const wchar_t* name;
    };
    const Case cases[] = {
        {&textures::createJPGEncoderInfo, with({L"textureQuality", L"forceJFIFHeaders"}), L"texture.jpg"},
        {&textures::createPNGEncoderInfo, with({L"textureCompression"}), L"texture.png"},
        {&textures::createTIFFEncoderInfo, with({}), L"texture.tif"},
        {&textures::createRAWEncoderInfo, with({}), L"texture.mem"},
    };
    for (const Case& c : cases) {
        const common::EncoderInfoPtr info = c.build();
        SCOPED_TRACE(std::wstring(info->getID()).size());
        std::size_t count = 0;
        const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
        // The order comes first in the pair, so std::sort goes by it and falls back to the key
        // text only for equal orders. Keys containing "_state" are left out of the comparison.
        std::vector<std::pair<double, std::wstring>> ordered;
        for (std::size_t i = 0; i < count; ++i)
            if (std::wstring(keys[i]).find(L"_state") == std::wstring::npos)
                ordered.emplace_back(orderOf(*info, keys[i]), keys[i]);
        std::sort(ordered.begin(), ordered.end());
        std::vector<std::wstring> sorted;
        for (const auto& [order, key] : ordered)
            sorted.push_back(key);
        EXPECT_EQ(sorted, c.keys);
        // The sorted list shows only relative positions, hence the separate check of the value.
        EXPECT_EQ(orderOf(*info, L"existingFiles"), 7100.0);
        // An empty map must still come back with the format's default name: a missing name is
        // filled in just like an empty one.
        const Owned<const gnr::AttributeMap> empty = makeMap([](gnr::AttributeMapBuilder&) {});
        const gnr::AttributeMap* validated = nullptr;
        ASSERT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
        const Owned<const gnr::AttributeMap> defaults(validated);
        EXPECT_STREQ(defaults->getString(L"textureName"), c.name);
    }
}

// What each validator passes on: quality for JPG, compression for PNG, neither for TIFF and RAW;
// every one repairs the common options.
TEST(TextureEncoderInfos, ValidatorsPassTheirOwnOptionsOn) {
    // One map serves all four validators. Quality 0.0 and compression 12 lie outside the ranges
    // the typed reader accepts, and they must still pass unchanged, because clamping them is left
    // to the reading side.
    const Owned<const gnr::AttributeMap> given = makeMap([](gnr::AttributeMapBuilder& b) {
        b.setString(L"textureName", L"");
        b.setInt(L"textureMaxDimension", -5);
        b.setFloat(L"textureQuality", 0.0);
        b.setInt(L"textureCompression", 12);
        b.setBool(L"forceJFIFHeaders", true);
    });
    // The two flags say whether the validated map must still hold the given quality and
    // compression.
    struct Case {
        common::EncoderInfoPtr (*build)();
        const wchar_t* name;
        bool quality;
        bool compression;
    };
    const Case cases[] = {
        {&textures::createJPGEncoderInfo, L"texture.jpg", true, false},
        {&textures::createPNGEncoderInfo, L"texture.png", false, true},
        {&textures::createTIFFEncoderInfo, L"texture.tif", false, false},
        {&textures::createRAWEncoderInfo, L"texture.mem", false, false},
    };
    for (const Case& c : cases) {
        const common::EncoderInfoPtr info = c.build();
        const gnr::AttributeMap* validated = nullptr;
        ASSERT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated), gnr::STATUS_OK);
        const Owned<const gnr::AttributeMap> o(validated);
        EXPECT_STREQ(o->getString(L"textureName"), c.name);
        EXPECT_EQ(o->getInt(L"textureMaxDimension"), 0);
        // hasKey runs first, so the getter is called only for a key that is there. For a false
        // flag the row passes when the key is absent or its value differs from the given one.
        EXPECT_EQ(o->hasKey(L"textureQuality") && o->getFloat(L"textureQuality") == 0.0, c.quality) << c.name;
        EXPECT_EQ(o->hasKey(L"textureCompression") && o->getInt(L"textureCompression") == 12, c.compression) << c.name;
    }
}

// A target beyond the texture limit is refused before GDAL allocates; formats outside the five
// are refused by the pixel pipeline.
TEST(TextureEncoderInfos, TargetSizesBeyondTheTextureLimitAreRefused) {
    registeredDecoders();
    // 48 bytes are 4 x 4 pixels of three channels; the source is tiny, so only the requested
    // target can be too large.
    const auto texture = makeTexture(4, 4, gnrx::Texture::RGB8, std::vector<std::uint8_t>(48, 1), L"memory://t.bmp");
    const Owned<const gnr::AttributeMap> huge = makeMap([](gnr::AttributeMapBuilder& b) {
        // 60000 x 30000 is 1.8 billion pixels, or 5.4 billion bytes in RGB8, more than 32 bits can
        // count.
        const std::int32_t size[] = {60000, 30000};
        b.setIntArray(L"textureFixedDimensions", size, 2);
    });
    try {
        GDAL::encodeWithDriver(*texture, GDAL::TargetFormat::RAW, huge.get());
        // ADD_FAILURE, unlike FAIL, does not leave the test, so the second refusal is tried as
        // well.
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "texture target size too large");
    }
    try {
        // Null options ask for no target size, which leaves the format as the only reason to
        // refuse.
        GDAL::encodeWithDriver(*texture, static_cast<GDAL::TargetFormat>(7), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unsupported texture format");
    }
}

// An output that exists under "SKIP" ends the texture quietly on the copy path as on the encode
// path; a refused write is raised with its status.
TEST(TextureEncoderInfos, ExistingOutputsAndFailedWrites) {
    ensureFileRuntime();
    // The process ID keeps test processes that run at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("gnr-texenc-skip-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    MemRaster raster(8, 8, 3, GDT_Byte, [](int x, int y, int) { return x * y; });
    raster.copyTo("PNG", dir / "s.png");
    const auto source = decodeFile(dir / "s.png");
    const auto pixels = makeTexture(8, 8, gnrx::Texture::RGB8, std::vector<std::uint8_t>(192, 3), L"memory://t.bmp");
    const Owned<const gnr::AttributeMap> skip = makeMap([](gnr::AttributeMapBuilder& b) {
        b.setString(L"existingFiles", L"SKIP");
        b.setBool(L"textureFlipH", true); // the copy path for the PNG source
        b.setString(L"textureName", L"out.png");
    });
    const std::string out = (dir / "out.png").string();
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // encoder looks for it.
    std::ofstream(out) << "kept";
    Owned<gnr::FileOutputCallbacks> files(gnr::FileOutputCallbacks::create(dir.wstring().c_str()));
    ASSERT_NE(files.get(), nullptr);
    // The decoded file takes the copy path, the texture made from memory the encode path. Each
    // round has its own log capture, so exactly one warning is expected per texture.
    for (const auto& texture : {source, pixels}) {
        codecstest::LogCapture log;
        PNGEncoder encoder(textures::PNG_ENCODER_ID, skip.get(), files.get());
        EXPECT_NO_THROW(encoder.encode(contentsOf({texture})));
        EXPECT_EQ(log.messages(gnr::LOG_WARNING).size(), 1u);
    }
    // The absence of an exception would not show an overwrite; the unchanged bytes do.
    EXPECT_EQ(readBytes(out), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    fs::remove_all(dir);

    objtest::RecordingCallbacks refusing;
    // These options are not validated and hold no name, so the encoder falls back to
    // "texture.ext". The refusal has to be registered under that name to take effect.
    refusing.writeStatus[L"texture.ext"] = gnr::STATUS_FILE_WRITE_FAILED;
    for (const bool base64 : {false, true}) {
        const Owned<const gnr::AttributeMap> options =
            makeMap([base64](gnr::AttributeMapBuilder& b) { b.setBool(L"textureBase64", base64); });
        PNGEncoder encoder(textures::PNG_ENCODER_ID, options.get(), &refusing);
        try {
            encoder.encode(contentsOf({pixels}));
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_FILE_WRITE_FAILED);
        }
    }
    // Outputs opened before the refused write must be closed even though encode leaves by an
    // exception.
    for (const auto& e : refusing.entities)
        EXPECT_TRUE(e.closed);
}

} // namespace
