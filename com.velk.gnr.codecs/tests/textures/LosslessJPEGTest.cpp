/*
 * Checks that a JPEG source texture reaches the encoder's output without re-compression where only
 * a vertical flip or a new header is needed, and that it takes the ordinary route otherwise. The
 * tests write small images to a directory of their own, decode them into textures, and pass them
 * through JPGEncoder or straight to transformSourceJPEG. Results are judged from outside: command
 * line JPEG tools decode or check the written files, and a small marker parser reads back their
 * headers. The tools must therefore be installed where the tests run.
 */
#include "textures/TextureEncoderTestSupport.h"

#include "textures/LosslessJPEG.h"
#include "textures/TextureEncoders.h"

#include "gnr/FileOutputCallbacks.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>

namespace {

using namespace texturetest;
using codecstest::makeMap;
using codecstest::Owned;
using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

// Process id plus test name keep parallel runs and different tests apart. The name comes from the
// running test, so construct this inside a test body; the directory and everything in it go when
// the object leaves scope.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("gnr-lossless-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A JPEG of GDAL's JPEG driver (JFIF, 4:2:0, so iMCU rows of 16 lines).
fs::path writeJPEG(const fs::path& dir, const std::string& name, int w, int h) {
    // The pattern differs from row to row, so a missing flip shows up in the pixels. For example
    // x=10, y=2, b=1 gives 50 + 6 + 60 + 20 % 7 = 122.
    MemRaster raster(w, h, 3, GDT_Byte,
                     [](int x, int y, int b) { return (x * 5 + y * 3 + b * 60 + (x * y) % 7) % 256; });
    const fs::path path = dir / name;
    raster.copyTo("JPEG", path, {"QUALITY=85"});
    return path;
}

// Returns the complete PNM, header included, so comparing two results compares dimensions as well
// as pixels. Each call overwrites the same decoded.pnm, but the bytes are read before returning,
// so two calls in one directory can be compared.
std::vector<std::uint8_t> djpeg(const fs::path& jpeg, const fs::path& dir) {
    const fs::path out = dir / "decoded.pnm";
    EXPECT_EQ(run("djpeg -pnm -outfile " + quoted(out) + " " + quoted(jpeg)), 0);
    return readBytes(out);
}

// The markers between SOI and SOS: (code, payload).
std::vector<std::pair<int, std::string>> markers(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::pair<int, std::string>> result;
    // Starts behind the two SOI bytes.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const int code = jpeg[pos + 1];
        // The length is big-endian and counts its own two bytes but not the two marker bytes. With
        // 00 10 it is 16: the payload is the 14 bytes from pos + 4 up to pos + 18, where the next
        // marker begins.
        const std::size_t length = (static_cast<std::size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        result.emplace_back(code, std::string(jpeg.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                              jpeg.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length)));
        pos += 2 + length;
    }
    return result;
}

// Builds one marker segment, the inverse of what markers() reads. The stored length includes its
// own two bytes, so the nine characters of "a comment" give 00 0B. A payload can hold at most
// 65533 bytes, or the length no longer fits in 16 bits.
std::vector<std::uint8_t> segment(int code, const std::string& payload) {
    std::vector<std::uint8_t> s;
    s.reserve(payload.size() + 4);
    s.push_back(0xFF);
    s.push_back(static_cast<std::uint8_t>(code));
    s.push_back(static_cast<std::uint8_t>((payload.size() + 2) >> 8));
    s.push_back(static_cast<std::uint8_t>((payload.size() + 2) & 0xFF));
    for (const char c : payload)
        s.push_back(static_cast<std::uint8_t>(c));
    return s;
}

// A texture decoded from the file (rows stored bottom first: no "flipH" query) needs a flip
// when written with textureFlipH false; the result decodes as jpegtran's perfect flip does.
TEST(LosslessJPEG, FlipEqualsJpegtranPixelForPixel) {
    ensureFileRuntime();
    TempDir dir;
    // 48 lines are exactly three 16-line iMCU rows, which a perfect vertical flip requires. The
    // width of 72 is no multiple of 16, but that matters only to horizontal transforms.
    const fs::path source = writeJPEG(dir.path, "s.jpg", 72, 48);
    const auto texture = decodeFile(source);
    const EncodeRun out = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, nullptr, contentsOf({texture}));
    ASSERT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.blocks[0].name, L"texture.jpg");
    writeBytes(dir.path / "ours.jpg", out.blocks[0].bytes);
    ASSERT_EQ(run("jpegtran -flip vertical -perfect -copy all -outfile " + quoted(dir.path / "theirs.jpg") + " " +
                  quoted(source)),
              0);
    const std::vector<std::uint8_t> theirs = djpeg(dir.path / "theirs.jpg", dir.path);
    // Keeps two failed decodes from passing as equal.
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(djpeg(dir.path / "ours.jpg", dir.path), theirs);
    EXPECT_EQ(run("jpeginfo -c " + quoted(dir.path / "ours.jpg")), 0);
}

// 50 lines are no whole number of 16-line iMCU rows: the step fails and the pixels re-encode.
TEST(LosslessJPEG, PartialIMCURowsReEncode) {
    ensureFileRuntime();
    TempDir dir;
    const fs::path source = writeJPEG(dir.path, "s.jpg", 72, 50);
    const std::vector<std::uint8_t> bytes = readBytes(source);
    // An empty result means the transform was refused. The next line runs the same bytes without a
    // flip, which shows that the flip is what fails and not the file.
    EXPECT_TRUE(textures::transformJPEG(bytes, textures::TRANSFORM_FLIP_VERTICAL, false).empty());
    EXPECT_FALSE(textures::transformJPEG(bytes, textures::TRANSFORM_NONE, false).empty());
    const auto texture = decodeFile(source);
    const EncodeRun out = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, nullptr, contentsOf({texture}));
    ASSERT_EQ(out.blocks.size(), 1u);
    writeBytes(dir.path / "ours.jpg", out.blocks[0].bytes);
    EXPECT_EQ(run("jpeginfo -c " + quoted(dir.path / "ours.jpg")), 0);
    // All 50 lines must survive; dropping the partial row would leave 48.
    EXPECT_NE(output("gdalinfo " + quoted(dir.path / "ours.jpg")).find("Size is 72, 50"), std::string::npos);
}

// forceJFIFHeaders on an Exif source: the first APP1 goes, a JFIF APP0 comes first, every other
// APPn and COM stays in order.
TEST(LosslessJPEG, ForcedJFIFReplacesTheExifHeader) {
    ensureFileRuntime();
    TempDir dir;
    const std::vector<std::uint8_t> jfif = readBytes(writeJPEG(dir.path, "j.jpg", 32, 32));
    const auto original = markers(jfif);
    ASSERT_FALSE(original.empty());
    // The offset computed below relies on APP0 being the first segment.
    ASSERT_EQ(original[0].first, 0xE0);
    // SOI, APP1 Exif, APP2, COM, a second APP1, then the source after its JFIF APP0.
    std::vector<std::uint8_t> exif{0xFF, 0xD8};
    // The explicit length 8 is needed because the payload contains zero bytes; without it the
    // string would end after "Exif". The second APP1 shows whether only the first one is removed.
    for (const auto& s : {segment(0xE1, std::string("Exif\0\0MM", 8)), segment(0xE2, "ICC_PROFILE"),
                          segment(0xFE, "a comment"), segment(0xE1, "http://ns.adobe.com/xap/1.0/")})
        exif.insert(exif.end(), s.begin(), s.end());
    // SOI, marker, payload and length field: a 14-byte payload gives 2 + 2 + 14 + 2 = 20.
    const std::size_t afterAPP0 = 2 + 2 + original[0].second.size() + 2;
    exif.insert(exif.end(), jfif.begin() + static_cast<std::ptrdiff_t>(afterAPP0), jfif.end());
    writeBytes(dir.path / "s.jpg", exif);
    EXPECT_TRUE(textures::hasAPP1Marker(exif));
    EXPECT_FALSE(textures::startsWithAPP0Marker(exif));

    const auto texture = decodeFile(dir.path / "s.jpg");
    const Owned<const gnr::AttributeMap> options = makeMap([](gnr::AttributeMapBuilder& b) {
        b.setBool(L"forceJFIFHeaders", true);
        b.setBool(L"textureFlipH", true); // no flip: only the header changes
    });
    const EncodeRun out = encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, options.get(), contentsOf({texture}));
    ASSERT_EQ(out.blocks.size(), 1u);
    const auto written = markers(out.blocks[0].bytes);
    std::vector<int> appAndCom;
    for (const auto& [code, payload] : written)
        if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE)
            appAndCom.push_back(code);
    // The new APP0 leads, the Exif APP1 is gone, and APP2, COM and the second APP1 keep their
    // order.
    EXPECT_EQ(appAndCom, (std::vector<int>{0xE0, 0xE2, 0xFE, 0xE1}));
    EXPECT_EQ(written.at(0).second.substr(0, 5), std::string("JFIF\0", 5));
    // The code list alone cannot tell which APP1 was kept, so the payload is compared too.
    for (const auto& [code, payload] : written) {
        if (code == 0xE1) {
            EXPECT_EQ(payload, "http://ns.adobe.com/xap/1.0/");
        }
    }
    // Not re-compressed: the same pixels as the source.
    writeBytes(dir.path / "ours.jpg", out.blocks[0].bytes);
    EXPECT_EQ(djpeg(dir.path / "ours.jpg", dir.path), djpeg(dir.path / "s.jpg", dir.path));
}

// When the step does not apply: transformSourceJPEG answers false and writes nothing.
TEST(LosslessJPEG, StepAppliesOnlyToFullResolutionJPEGSources) {
    ensureFileRuntime();
    TempDir dir;
    const fs::path jpeg = writeJPEG(dir.path, "s.jpg", 32, 32);
    MemRaster raster(32, 32, 3, GDT_Byte, [](int x, int, int) { return x; });
    raster.copyTo("PNG", dir.path / "p.png");
    EXPECT_FALSE(textures::isDecodableJPEG(readBytes(dir.path / "p.png")));
    EXPECT_FALSE(textures::isDecodableJPEG({}));
    EXPECT_TRUE(textures::isDecodableJPEG(readBytes(jpeg)));
    const auto fixed = [](gnr::AttributeMapBuilder& b) {
        const std::int32_t size[] = {32, 32};
        b.setIntArray(L"textureFixedDimensions", size, 2);
    };
    struct Case {
        const char* what;
        fs::path source;
        Fill options;
    };
    // Cases that leave textureFlipH unset would otherwise need a flip, so the named option or
    // source format is what rules the step out. The 4096 maximum and the 32 by 32 fixed size would
    // not change this image, yet asking for them is enough.
    const std::vector<Case> cases = {
        {"JFIF source without APP1, no flip", jpeg,
         [](gnr::AttributeMapBuilder& b) {
             b.setBool(L"forceJFIFHeaders", true);
             b.setBool(L"textureFlipH", true);
         }},
        {"no flip and no forced header", jpeg, [](gnr::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", true); }},
        {"PNG source", dir.path / "p.png", [](gnr::AttributeMapBuilder&) {}},
        {"Base64", jpeg, [](gnr::AttributeMapBuilder& b) { b.setBool(L"textureBase64", true); }},
        {"a valid fixed size, even the source's", jpeg, fixed},
        {"factor 0.5", jpeg, [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.5); }},
        {"a maximum size", jpeg, [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", 4096); }},
    };
    for (const Case& c : cases) {
        const auto texture = decodeFile(c.source);
        const Owned<const gnr::AttributeMap> options = makeMap(c.options);
        // Fresh callbacks for each case, so the block count belongs to that case alone.
        Owned<gnr::MemoryOutputCallbacks> callbacks(gnr::MemoryOutputCallbacks::create());
        EXPECT_FALSE(textures::transformSourceJPEG(*texture, options.get(), callbacks.get())) << c.what;
        EXPECT_EQ(callbacks->getNumBlocks(), 0u) << c.what;
    }
}

// An existing output under "SKIP" ends the texture at the lossless step: nothing is written and
// nothing raised (the output handle logs its warning).
TEST(LosslessJPEG, ExistingOutputUnderSkipEndsTheTexture) {
    ensureFileRuntime();
    TempDir dir;
    const fs::path source = writeJPEG(dir.path, "s.jpg", 32, 32);
    const auto texture = decodeFile(source); // needs a flip with textureFlipH false
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything tries to write to it.
    std::ofstream(dir.path / "out.jpg") << "kept";
    const Owned<const gnr::AttributeMap> options = makeMap([](gnr::AttributeMapBuilder& b) {
        b.setString(L"existingFiles", L"SKIP");
        b.setString(L"textureName", L"out.jpg");
    });
    Owned<gnr::FileOutputCallbacks> files(gnr::FileOutputCallbacks::create(dir.path.wstring().c_str()));
    codecstest::LogCapture log;
    // True means that the texture is dealt with, not that something was written. A false here
    // would send the encoder on to re-encoding.
    EXPECT_TRUE(textures::transformSourceJPEG(*texture, options.get(), files.get()));
    JPGEncoder encoder(textures::JPG_ENCODER_ID, options.get(), files.get());
    EXPECT_NO_THROW(encoder.encode(contentsOf({texture})));
    EXPECT_EQ(readBytes(dir.path / "out.jpg"), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    // One warning from the direct call and one from encode(), which meets the same existing file;
    // the capture has to exist before both.
    EXPECT_EQ(log.messages(gnr::LOG_WARNING).size(), 2u);
}

} // namespace
