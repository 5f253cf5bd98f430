/*
 * Checks the sizing, quality, offset and byte conversion functions with tables of cases, then runs
 * the PNG, TIFF and JPG encoders and examines the bytes they produce. An encoder test builds or
 * decodes a texture, wraps it with contentsOf, hands it to encodeInto and reads the resulting
 * blocks. Those bytes are read back by libpng or written to a temporary directory for command line
 * programs such as djpeg, tiffinfo and gdalinfo, which must therefore be installed. Lossless
 * output is compared exactly, JPEG pixels by a minimum PSNR.
 */
#include "textures/TextureEncoderTestSupport.h"

#include "textures/GDALEncodeFunctions.h"
#include "textures/TextureEncoders.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <limits>

namespace {

using namespace texturetest;
using codecstest::LogCapture;
using codecstest::makeMap;
using codecstest::Owned;
using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

// The length is passed on as given, so a case can store an array with the wrong number of
// elements.
void fixedSize(gnr::AttributeMapBuilder& b, std::vector<std::int32_t> size) {
    b.setIntArray(L"textureFixedDimensions", size.data(), size.size());
}

// Owns a directory for the length of one test: the destructor removes the whole tree, also when a
// failed ASSERT leaves the test early. The path depends on the process and the test name alone, so
// two objects in one test would share a directory and the first one destroyed would empty it for
// both.
struct TempDir {
    fs::path path;
    // current_test_info() is null outside a running test, so create the object inside a test body.
    TempDir() {
        path = fs::temp_directory_path() / ("gnr-texenc-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(GDALEncodeFunctions, TargetSizes) {
    // An expected warning is part of a case because some settings are dropped silently while a
    // scaling that fails is reported.
    struct Case {
        const char* what;
        std::uint32_t w, h;
        Fill options;
        GDAL::TargetSize expected;
        bool warns;
    };
    // Scaled sides are cut, not rounded: 333 * 0.5 = 166.5 gives 166. Factors are held between 0.1
    // and 1, so 0.05 turns 100 by 50 into 10 by 5. At 5 by 5 a factor of 0.1 gives 0.5, cut to 0,
    // and a side of zero makes the whole scaling void: the source size stays and a warning is
    // logged.
    const std::vector<Case> cases = {
        {"factor 0.5",
         1000,
         500,
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.5); },
         {500, 250},
         false},
        {"factor 0.5 with maximum 400",
         1000,
         500,
         [](gnr::AttributeMapBuilder& b) {
             b.setFloat(L"textureScalingFactor", 0.5);
             // Halving gives 500 by 250, still wider than 400, so the longer side becomes 400 and
             // the shorter follows in proportion to 200.
             b.setInt(L"textureMaxDimension", 400);
         },
         {400, 200},
         false},
        {"factor 0.5 with maximum 600",
         1000,
         500,
         [](gnr::AttributeMapBuilder& b) {
             b.setFloat(L"textureScalingFactor", 0.5);
             // The halved size, 500 by 250, already lies within 600, so the maximum changes
             // nothing. Applied to the source instead of being combined with the factor, it would
             // give 600 by 300.
             b.setInt(L"textureMaxDimension", 600);
         },
         {500, 250},
         false},
        {"truncation",
         333,
         333,
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.5); },
         {166, 166},
         false},
        {"factor 0.05 acts as 0.1",
         100,
         50,
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.05); },
         {10, 5},
         false},
        {"factor 2 acts as 1",
         100,
         50,
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 2.0); },
         {100, 50},
         false},
        {"zero side keeps the source size",
         5,
         5,
         [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.1); },
         {5, 5},
         true},
        {"fixed (256, 0) ignored",
         100,
         50,
         [](gnr::AttributeMapBuilder& b) {
             // One zero side disqualifies the pair; the other side is not used by itself.
             fixedSize(b, {256, 0});
         },
         {100, 50},
         false},
        {"fixed of three elements ignored",
         100,
         50,
         [](gnr::AttributeMapBuilder& b) {
             // The length alone rules this array out, as its first two elements would be a valid
             // size.
             fixedSize(b, {256, 128, 1});
         },
         {100, 50},
         false},
        {"fixed (256, 128) wins",
         1000,
         500,
         [](gnr::AttributeMapBuilder& b) {
             // A valid fixed size overrides the other two options: the factor would give 500 by
             // 250, and the maximum of 100 is below both fixed sides. The ratio of the source
             // plays no part either.
             fixedSize(b, {256, 128});
             b.setFloat(L"textureScalingFactor", 0.5);
             b.setInt(L"textureMaxDimension", 100);
         },
         {256, 128},
         false},
        {"negative maximum is no limit",
         100,
         50,
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", -1); },
         {100, 50},
         false},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps one case's warning from being counted in the next.
        LogCapture log;
        const auto texture =
            makeTexture(c.w, c.h, gnrx::Texture::GREY8, std::vector<std::uint8_t>(static_cast<std::size_t>(c.w) * c.h),
                        L"memory://t.png");
        const Owned<const gnr::AttributeMap> options = makeMap(c.options);
        EXPECT_EQ(GDAL::computeTargetSize(*texture, options.get()), c.expected) << c.what;
        const std::vector<std::wstring> warnings = log.messages(gnr::LOG_WARNING);
        // The complete list is compared, so a second warning fails too. The message ends with the
        // texture's URI and has to match the one given to makeTexture above.
        if (c.warns)
            EXPECT_EQ(warnings, (std::vector<std::wstring>{L"texture scaling ignored (at least one dimension would "
                                                           L"have been zero) for texture: memory://t.png"}))
                << c.what;
        else
            EXPECT_TRUE(warnings.empty()) << c.what;
    }
}

TEST(GDALEncodeFunctions, QualityAndCompressionLevels) {
    struct Case {
        Fill options;
        int quality;
        int level;
    };
    // Quality becomes a percentage by cutting: 0.755 gives 75, not 76. Without options the results
    // are 100 and level 6, and a quality of 5.0 is capped at 100. Both functions run on every
    // case, which also shows that setting one option leaves the other at its default.
    const std::vector<Case> cases = {
        {[](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureQuality", 0.755); }, 75, 6},
        {[](gnr::AttributeMapBuilder&) {}, 100, 6},
        {[](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureQuality", 5.0); }, 100, 6},
        {[](gnr::AttributeMapBuilder& b) {
             // As a percentage this would be 1; the lower bound raises it to 10.
             b.setFloat(L"textureQuality", 0.01);
             // Level 0, which means no compression in zlib, is raised to 1. Together with the case
             // of 12 giving 9, this fixes the accepted range at 1 to 9.
             b.setInt(L"textureCompression", 0);
         },
         10, 1},
        {[](gnr::AttributeMapBuilder& b) { b.setInt(L"textureCompression", 12); }, 100, 9},
    };
    for (const Case& c : cases) {
        const Owned<const gnr::AttributeMap> options = makeMap(c.options);
        EXPECT_EQ(GDAL::getJPGQuality(options.get()), c.quality);
        EXPECT_EQ(GDAL::getPNGCompressionLevel(options.get()), c.level);
    }
}

TEST(GDALEncodeFunctions, AlphaMaskOffsets) {
    struct Case {
        const wchar_t* uri;
        std::uint64_t expected;
        const char* throws; // "invalid", "range" or null
    };
    // A missing or empty value means offset 0. Text after the digits gives 0 too, not the leading
    // 12, whereas a value that does not start with a digit throws invalid_argument. The last
    // number has 23 digits and exceeds 64 bits, hence out_of_range.
    const Case cases[] = {
        {L"file:/a.jpga", 0, nullptr},
        {L"file:/a.jpga?alphaMaskOffset=", 0, nullptr},
        {L"file:/a.jpga?alphaMaskOffset=1234", 1234, nullptr},
        {L"file:/a.jpga?alphaMaskOffset=12x", 0, nullptr},
        {L"file:/a.jpga?alphaMaskOffset=x12", 0, "invalid"},
        {L"file:/a.jpga?alphaMaskOffset=99999999999999999999999", 0, "range"},
    };
    for (const Case& c : cases) {
        const auto uri = gnrx::URI::create(c.uri);
        if (c.throws == nullptr)
            EXPECT_EQ(GDAL::getAlphaMaskOffset(*uri), c.expected);
        else if (std::string(c.throws) == "invalid")
            EXPECT_THROW(GDAL::getAlphaMaskOffset(*uri), std::invalid_argument);
        else
            EXPECT_THROW(GDAL::getAlphaMaskOffset(*uri), std::out_of_range);
    }
}

// Constant, left-out and non-finite samples give 0; the rest spans 0 to 255.
TEST(GDALEncodeFunctions, FloatToByteStretchesTheCountedSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> samples;
        double noData;
        std::vector<std::uint8_t> expected;
    };
    const double none = gnrx::Texture::METADATA_NODATAVALUE_NONE;
    // The range comes from the counted samples. With -9999 as the no-data value it is 10 to 20, so
    // 10 gives 0 and 20 gives 255. Results are cut: 0.5 of 255 is 127.5 and gives 127. Two equal
    // samples have a range of zero, which must not be divided by. The span from -3.0e38 to 3.0e38
    // is 6.0e38, more than a float can hold, so that case needs wider arithmetic.
    const std::vector<Case> cases = {
        {{0.f, 0.5f, 1.f}, none, {0, 127, 255}},
        {{-9999.f, 10.f, 20.f}, -9999.0, {0, 0, 255}},
        {{3.f, 3.f}, none, {0, 0}},
        {{nan, 1.f, inf, 2.f, -inf}, none, {0, 0, 0, 255, 0}},
        {{-3.0e38f, 3.0e38f}, none, {0, 255}},
        {{nan}, none, {0}},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a sample the function fails to write shows up in the comparison.
        std::vector<std::uint8_t> out(c.samples.size(), 99);
        GDAL::floatToByte(c.samples.data(), out.data(), c.samples.size(), c.noData);
        EXPECT_EQ(out, c.expected);
    }
}

// The PNG's pixels through libpng's simplified reader (8-bit formats).
std::vector<std::uint8_t> pngPixels(const std::vector<std::uint8_t>& file, png_uint_32 format, png_uint_32& w,
                                    png_uint_32& h) {
    // libpng requires the structure to be zeroed and its version set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    // The format is chosen between the two read calls: the first fills in the file's own format,
    // and the second converts the pixels to the one set here. PNG_IMAGE_SIZE depends on it as
    // well, so the buffer can be sized only afterwards.
    image.format = format;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // On failure the result is empty and w and h keep the caller's values, so callers start them
    // at 0.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    w = image.width;
    h = image.height;
    return pixels;
}

// Peak signal-to-noise ratio in decibels, 10 * log10(255² / mean squared error). If every sample
// is off by 4 the error is 16 and the result about 36.1; off by 5 it is about 34.2, so a bound of
// 35 lies between the two. Inputs that are empty or differ in length give 0 and fail any such
// bound.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Equal inputs would divide by zero, so they get a fixed value above the bounds used here.
    if (sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// The samples of a binary PNM (P5 or P6 of maxval 255).
std::vector<std::uint8_t> pnmSamples(const fs::path& path, int& channels) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
    // Anything that does not begin with P6 counts as one channel, including an empty file.
    channels = header.rfind("P6", 0) == 0 ? 3 : 1;
    std::size_t pos = 0;
    // Each pass skips white space and then one field: the magic number, width, height and maxval.
    // For "P6", "64 48" and "255" on three lines, pos ends at 12, on the line break after 255, and
    // the samples start at 13.
    for (int fields = 0; fields < 4 && pos < bytes.size();) {
        while (pos < bytes.size() && std::isspace(bytes[pos]))
            ++pos;
        while (pos < bytes.size() && !std::isspace(bytes[pos]))
            ++pos;
        ++fields;
    }
    // Skipping more than one character would be wrong, since the first samples may have the value
    // of a white space character.
    ++pos; // the one white space after maxval
    // A truncated file can leave pos beyond the end; the minimum then gives an empty result
    // instead of an invalid range.
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(pos, bytes.size())),
                                     bytes.end());
}

// The values stay between 28 and 228, so the cast cannot overflow. The slow waves lose little in
// JPEG compression, which the PSNR bound relies on, and c shifts the phase so that swapped
// channels are noticed.
const auto smooth = [](std::uint32_t x, std::uint32_t y, int c) {
    return static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05 + c) * std::cos(y * 0.04));
};

// The file each encoder writes is accepted by the format's checker and holds the input pixels
// (exactly for PNG and TIFF, by PSNR for JPEG); the stored flip state (flipH=false) is kept.
TEST(GDALEncoders, OutputsAreReadByOtherPrograms) {
    TempDir dir;
    // Unequal sides make an exchange of width and height visible.
    const std::uint32_t w = 64, h = 48;
    struct Case {
        gnrx::Texture::PixelFormat format;
        int channels;
        png_uint_32 pngFormat;
    };
    const Case cases[] = {
        {gnrx::Texture::GREY8, 1, PNG_FORMAT_GRAY},
        {gnrx::Texture::RGB8, 3, PNG_FORMAT_RGB},
        {gnrx::Texture::RGBA8, 4, PNG_FORMAT_RGBA},
    };
    for (const Case& c : cases) {
        // The capture spans all three encoders, so the check at the end of the loop also covers
        // warnings from PNG and TIFF.
        LogCapture log;
        const std::vector<std::uint8_t> pixels = bytePixels(w, h, c.channels, smooth);
        const auto texture = makeTexture(w, h, c.format, pixels, L"memory://t.bmp?flipH=false");
        const auto contents = contentsOf({texture});

        const EncodeRun png = encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contents);
        // ASSERT, not EXPECT, because blocks[0] is read next and must exist.
        ASSERT_EQ(png.blocks.size(), 1u);
        EXPECT_EQ(png.blocks[0].name, L"texture.ext");
        writeBytes(dir.path / "t.png", png.blocks[0].bytes);
        EXPECT_EQ(run("pngcheck -v " + quoted(dir.path / "t.png")), 0);
        png_uint_32 pw = 0, ph = 0;
        EXPECT_EQ(pngPixels(png.blocks[0].bytes, c.pngFormat, pw, ph), pixels) << c.channels;
        EXPECT_EQ(pw, w);
        EXPECT_EQ(ph, h);

        const EncodeRun tiff = encodeInto<TIFFEncoder>(textures::TIFF_ENCODER_ID, nullptr, contents);
        ASSERT_EQ(tiff.blocks.size(), 1u);
        writeBytes(dir.path / "t.tif", tiff.blocks[0].bytes);
        EXPECT_EQ(run("tiffinfo " + quoted(dir.path / "t.tif")), 0);
        EXPECT_EQ(gdalDump(dir.path / "t.tif", dir.path), pixels) << c.channels;

        const Owned<const gnr::AttributeMap> quality =
            makeMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureQuality", 0.9); });
        const EncodeRun jpg = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, quality.get(), contents);
        ASSERT_EQ(jpg.blocks.size(), 1u);
        writeBytes(dir.path / "t.jpg", jpg.blocks[0].bytes);
        EXPECT_EQ(run("jpeginfo -c " + quoted(dir.path / "t.jpg")), 0);
        // The samples are read from djpeg's output file, so the test stops here if the program
        // fails.
        ASSERT_EQ(run("djpeg -pnm -outfile " + quoted(dir.path / "t.pnm") + " " + quoted(dir.path / "t.jpg")), 0);
        int channels = 0;
        const std::vector<std::uint8_t> decoded = pnmSamples(dir.path / "t.pnm", channels);
        const int expectedChannels = c.channels == 1 ? 1 : 3;
        EXPECT_EQ(channels, expectedChannels);
        std::vector<std::uint8_t> firstBands;
        // The remainder of i by the channel count is the band of the sample. For RGBA the indices
        // 3, 7, 11 and so on are dropped, leaving 64 * 48 * 3 = 9216 values to compare with the
        // decoded JPEG.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (static_cast<int>(i % static_cast<std::size_t>(c.channels)) < expectedChannels)
                firstBands.push_back(pixels[i]);
        EXPECT_GE(psnr(decoded, firstBands), 35.0) << c.channels;
        const std::vector<std::wstring> warnings = log.messages(gnr::LOG_WARNING);
        if (c.channels == 4)
            EXPECT_EQ(warnings,
                      (std::vector<std::wstring>{L"JPG encoder: ignoring texture channels other than the first 3."}));
        else
            EXPECT_TRUE(warnings.empty());
    }
}

// GREY16: an 8-bit JPEG of the high bytes, 16-bit PNG and TIFF of the samples.
TEST(GDALEncoders, Grey16KeepsSixteenBitsExceptInJPEG) {
    TempDir dir;
    const std::uint32_t w = 32, h = 16;
    std::vector<std::uint16_t> samples;
    // The largest sample is 31 * 2000 + 15 * 100 + 7 = 63507, which fits in 16 bits. The low bytes
    // vary, so an output reduced to 8 bits could not match.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            samples.push_back(static_cast<std::uint16_t>(x * 2000 + y * 100 + 7));
    const auto texture = makeTexture(w, h, gnrx::Texture::GREY16, asBytes(samples), L"memory://t.bmp?flipH=false");
    const auto contents = contentsOf({texture});
    for (const char* format : {"png", "tif"}) {
        const EncodeRun out = std::string(format) == "png"
                                  ? encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contents)
                                  : encodeInto<TIFFEncoder>(textures::TIFF_ENCODER_ID, nullptr, contents);
        const fs::path file = dir.path / (std::string("t.") + format);
        writeBytes(file, out.blocks.at(0).bytes);
        // The stored type is checked apart from the pixels, so the file itself has to declare 16
        // bits.
        EXPECT_NE(output("gdalinfo " + quoted(file)).find("Type=UInt16"), std::string::npos) << format;
        EXPECT_EQ(gdalDump(file, dir.path), asBytes(samples)) << format;
    }
    const EncodeRun jpg = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, nullptr, contents);
    writeBytes(dir.path / "t.jpg", jpg.blocks.at(0).bytes);
    ASSERT_EQ(run("djpeg -pnm -outfile " + quoted(dir.path / "t.pnm") + " " + quoted(dir.path / "t.jpg")), 0);
    int channels = 0;
    const std::vector<std::uint8_t> decoded = pnmSamples(dir.path / "t.pnm", channels);
    std::vector<std::uint8_t> high;
    // The expected JPEG value is the high byte, not a stretch over the range of samples: 63507
    // gives 248.
    for (std::uint16_t s : samples)
        high.push_back(static_cast<std::uint8_t>(s >> 8));
    EXPECT_EQ(channels, 1);
    EXPECT_GE(psnr(decoded, high), 35.0);
}

// FLOAT32 to TIFF: Float32 samples with the texture's georeferencing.
TEST(GDALEncoders, Float32TIFFCarriesTheMetadata) {
    TempDir dir;
    const std::uint32_t w = 8, h = 4;
    std::vector<float> samples;
    // Steps of 0.25 from -3.0 to 4.75 are exact in a float, so the dump can be compared byte for
    // byte.
    for (std::uint32_t i = 0; i < w * h; ++i)
        samples.push_back(static_cast<float>(i) * 0.25f - 3.0f);
    const char* wkt = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";
    const auto texture = makeTexture(
        w, h, gnrx::Texture::FLOAT32, asBytes(samples), L"memory://t.bmp?flipH=false", [&](gnrx::TextureBuilder& b) {
            // In GDAL's order: origin x 10, pixel width 0.5, no rotation, origin y 20, no
            // rotation, pixel height -0.5, negative because rows run downwards.
            b.setFloatArray(gnrx::Texture::METADATA_KEY_GEOTRANSFORM, {10, 0.5, 0, 20, 0, -0.5});
            b.setString(gnrx::Texture::METADATA_KEY_PROJECTIONREF, std::wstring(wkt, wkt + std::strlen(wkt)));
            b.setFloatArray(gnrx::Texture::METADATA_KEY_OFFSET, {1.5});
            b.setFloatArray(gnrx::Texture::METADATA_KEY_SCALE, {2.0});
            // The first sample is also -3.0, so the final comparison shows that a no-data sample
            // is stored unchanged.
            b.setFloatArray(gnrx::Texture::METADATA_KEY_NODATAVALUE, {-3.0});
            // The semicolon separates two units, while the texture has one band; the first is the
            // one expected in the file.
            b.setString(gnrx::Texture::METADATA_KEY_UNIT, L"metre;feet");
        });
    const EncodeRun out = encodeInto<TIFFEncoder>(textures::TIFF_ENCODER_ID, nullptr, contentsOf({texture}));
    writeBytes(dir.path / "t.tif", out.blocks.at(0).bytes);
    const std::string info = output("gdalinfo -json " + quoted(dir.path / "t.tif"));
    const auto has = [&](const std::string& text) { return info.find(text) != std::string::npos; };
    EXPECT_TRUE(has("\"type\":\"Float32\"")) << info;
    // The match includes gdalinfo's line breaks and indentation, so it depends on that program's
    // JSON layout.
    EXPECT_TRUE(has("\"geoTransform\":[\n    10.0,\n    0.5,\n    0.0,\n    20.0,\n    0.0,\n    -0.5\n  ]")) << info;
    EXPECT_TRUE(has("WGS 84")) << info;
    EXPECT_TRUE(has("\"offset\":1.5")) << info;
    EXPECT_TRUE(has("\"scale\":2.0")) << info;
    EXPECT_TRUE(has("\"noDataValue\":-3.0")) << info;
    // The closing quote is part of the search text, so a unit stored as "metre;feet" would not
    // match.
    EXPECT_TRUE(has("\"unit\":\"metre\"")) << info;
    EXPECT_EQ(gdalDump(dir.path / "t.tif", dir.path), asBytes(samples));
}

// FLOAT32 to PNG and JPEG: one band of bytes stretched over the samples' range.
TEST(GDALEncoders, Float32IsStretchedToBytesForPNGAndJPEG) {
    TempDir dir;
    const std::vector<float> samples{0.f, 1.f, 2.f, 3.f, 3.f, 2.f, 1.f, 0.f};
    const auto texture = makeTexture(4, 2, gnrx::Texture::FLOAT32, asBytes(samples), L"memory://t.bmp?flipH=false");
    const auto contents = contentsOf({texture});
    const EncodeRun png = encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contents);
    png_uint_32 w = 0, h = 0;
    // The range 0 to 3 is spread over 255, or 85 for each unit: 1 gives 85 and 2 gives 170.
    EXPECT_EQ(pngPixels(png.blocks.at(0).bytes, PNG_FORMAT_GRAY, w, h),
              (std::vector<std::uint8_t>{0, 85, 170, 255, 255, 170, 85, 0}));
    const EncodeRun jpg = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, nullptr, contents);
    writeBytes(dir.path / "t.jpg", jpg.blocks.at(0).bytes);
    const std::string info = output("gdalinfo " + quoted(dir.path / "t.jpg"));
    // JPEG is lossy, so the band layout is checked here instead of exact values. The block is one
    // row of the image's width of 4.
    EXPECT_NE(info.find("Band 1 Block=4x1 Type=Byte"), std::string::npos) << info;
    EXPECT_EQ(info.find("Band 2"), std::string::npos) << info;
}

// Base64: one text block, the data URI of the PNG file.
TEST(GDALEncoders, Base64WritesTheDataURIOfTheFile) {
    const std::vector<std::uint8_t> pixels = bytePixels(9, 5, 3, smooth);
    const auto texture = makeTexture(9, 5, gnrx::Texture::RGB8, pixels, L"memory://t.bmp");
    const auto contents = contentsOf({texture});
    // The same contents are encoded twice, and this run without options supplies the reference
    // bytes.
    const EncodeRun binary = encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contents);
    const Owned<const gnr::AttributeMap> base64 =
        makeMap([](gnr::AttributeMapBuilder& b) { b.setBool(L"textureBase64", true); });
    const EncodeRun text = encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, base64.get(), contents);
    ASSERT_EQ(text.blocks.size(), 1u);
    const std::string uri = text.blocks[0].text();
    const std::string prefix = "data:image/png;base64,";
    // The prefix must be present before the next step cuts off its length.
    ASSERT_EQ(uri.rfind(prefix, 0), 0u) << uri.substr(0, 40);
    // Decoded, the text is the binary output byte for byte.
    std::string decoded = output("printf %s '" + uri.substr(prefix.size()) + "' | base64 -d");
    EXPECT_EQ(std::vector<std::uint8_t>(decoded.begin(), decoded.end()), binary.blocks.at(0).bytes);
}

// A null or invalid element fails PNG and TIFF with 30; JPG skips a null element.
TEST(GDALEncoders, NullAndInvalidTextures) {
    const auto texture = makeTexture(2, 2, gnrx::Texture::GREY8, std::vector<std::uint8_t>(4, 1), L"memory://t.bmp");
    // Turns a thrown StatusException into its status so that failure and success can be compared
    // alike. Other exceptions pass through and fail the test. Both return statements must have the
    // same type, as the lambda's return type is deduced from them.
    const auto statusOf = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const gnrx::StatusException& e) {
            return e.getStatus();
        }
        return gnr::STATUS_OK;
    };
    // The valid texture after the null element does not rescue the call.
    EXPECT_EQ(statusOf([&] {
                  encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, {nullptr, texture});
              }),
              gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(statusOf([&] { encodeInto<TIFFEncoder>(textures::TIFF_ENCODER_ID, nullptr, {nullptr}); }),
              gnr::STATUS_ILLEGAL_VALUE);
    const auto noURI = makeTexture(2, 2, gnrx::Texture::GREY8, std::vector<std::uint8_t>(4, 1), L"");
    EXPECT_EQ(statusOf([&] { encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contentsOf({noURI})); }),
              gnr::STATUS_ILLEGAL_VALUE);
    // Declared outside the lambda so that its blocks can still be counted after the call.
    EncodeRun jpg;
    EXPECT_EQ(statusOf([&] {
                  jpg = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, nullptr, {nullptr, texture});
              }),
              gnr::STATUS_OK);
    // Two elements went in, so the single block belongs to the valid texture.
    EXPECT_EQ(jpg.blocks.size(), 1u);
}

// Source files of unchanged size and flip are written as they are, by the encoder of their
// format only; ".JPG" is never copied.
TEST(GDALEncoders, CopyPathWritesTheSourceFile) {
    ensureFileRuntime(); // the data backend reads the sources
    TempDir dir;
    MemRaster raster(16, 8, 3, GDT_Byte, [](int x, int y, int b) { return (x * 11 + y * 17 + b * 40) % 256; });
    // With another compression level than the encoder's default of 6, equal bytes point to a copy
    // and not to a re-encoding that happens to agree.
    raster.copyTo("PNG", dir.path / "s.png", {"ZLEVEL=1"}); // not what the encoder would write
    raster.copyTo("GTiff", dir.path / "s.tif");
    raster.copyTo("JPEG", dir.path / "s.jpg");
    // The two names differ in case alone, so this needs a file system that tells them apart.
    fs::copy_file(dir.path / "s.jpg", dir.path / "s.JPG");
    // The flip asked for has to agree with that of the decoded files, or the encoders would not
    // take the copy path.
    const auto keep = makeMap([](gnr::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", true); });
    const auto png = decodeFile(dir.path / "s.png");
    const auto pngBytes = readBytes(dir.path / "s.png");
    EXPECT_EQ(encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, keep.get(), contentsOf({png})).blocks.at(0).bytes,
              pngBytes);
    // The source is a PNG, so the TIFF encoder has to write a file of its own, even though size
    // and flip are unchanged.
    EXPECT_NE(encodeInto<TIFFEncoder>(textures::TIFF_ENCODER_ID, keep.get(), contentsOf({png})).blocks.at(0).bytes,
              pngBytes);
    // Another flip or size re-encodes.
    EXPECT_NE(encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contentsOf({png})).blocks.at(0).bytes,
              pngBytes);
    const auto tif = decodeFile(dir.path / "s.tif");
    EXPECT_EQ(encodeInto<TIFFEncoder>(textures::TIFF_ENCODER_ID, keep.get(), contentsOf({tif})).blocks.at(0).bytes,
              readBytes(dir.path / "s.tif"));
    const auto upper = decodeFile(dir.path / "s.JPG");
    // The bytes equal those of s.jpg, which is copied below, so the extension's case makes the
    // difference.
    EXPECT_NE(encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, keep.get(), contentsOf({upper})).blocks.at(0).bytes,
              readBytes(dir.path / "s.JPG"));
    const auto jpg = decodeFile(dir.path / "s.jpg");
    EXPECT_EQ(encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, keep.get(), contentsOf({jpg})).blocks.at(0).bytes,
              readBytes(dir.path / "s.jpg"));
}

// A JPEG-with-alpha source yields its JPEG part: the first alphaMaskOffset bytes.
TEST(GDALEncoders, CopyPathCutsJPEGWithAlphaAtItsOffset) {
    ensureFileRuntime();
    TempDir dir;
    MemRaster raster(16, 8, 3, GDT_Byte, [](int x, int y, int b) { return (x * 11 + y * 17 + b * 40) % 256; });
    raster.copyTo("JPEG", dir.path / "s.jpg");
    std::vector<std::uint8_t> bytes = readBytes(dir.path / "s.jpg");
    // The length is taken before anything is appended, since it is both the offset put into the
    // URI and the expected size of the output.
    const std::size_t n = bytes.size();
    // Eight arbitrary bytes stand where the alpha data would be; copying the whole file would
    // carry them into the output.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    writeBytes(dir.path / "s.jpga", bytes);
    const auto jpg = decodeFile(dir.path / "s.jpg"); // the pixels; the URI names the JPEG-with-alpha file
    const std::wstring uri = fileURI(dir.path / "s.jpga", L"?alphaMaskOffset=" + std::to_wstring(n));
    const auto texture = makeTexture(16, 8, gnrx::Texture::RGB8, pixelsOf(*jpg), uri);
    const auto keep = makeMap([](gnr::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", true); });
    const std::vector<std::uint8_t> written =
        encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, keep.get(), contentsOf({texture})).blocks.at(0).bytes;
    // Equality with the first n bytes shows both that the JPEG part was copied without re-encoding
    // and that the eight appended bytes were left out.
    EXPECT_EQ(written, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
}

} // namespace
