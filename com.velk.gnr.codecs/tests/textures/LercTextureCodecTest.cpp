// The LERC texture encoder and decoder: hand vectors, round trips through both, validity from
// the no-data value, options, failures and the decoder's handling of outside input.
#include "TextureCodecTestSupport.h"
#include "TextureTestSupport.h"

#include "LercTestSupport.h"
#include "ObjExportSupport.h"
#include "textures/DxtEncoder.h"
#include "textures/LercEncoder.h"
#include "textures/TextureCodecFactories.h"

#include "lerc/Lerc1Image.h"
#include "lerc/Lerc2.h"
#include "lerc/LercCApi.h"

#include "gnrtest/TempDir.h"
#include "gnrx/DataBackend.h"
#include "gnrx/StatusException.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using namespace texcodectest;
using codecstest::Owned;
using lerctest::Bytes;
using lerctest::hex;
using lerctest::toHex;

// The 2 x 2 UInt8 raster 1, 2 / 3, 4, lossless (a Lerc2 version 3 blob of 71 bytes).
const char* const kUInt8Lossless =
    "4C 65 72 63 32 20 03 00 00 00 C4 3F 8E 84 02 00 00 00 02 00 00 00 04 00 00 00 08 00 00 00 47 00 00 00 "
    "01 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 10 40 00 00 00 00 01 01 "
    "02 03 04";
// 100 x 100 pixels of 5, LERC1 with maxZError 0.5 (68 bytes).
const char* const kConstant100 =
    "43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 E0 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 01 00 00 00 01 00 00 00 02 00 00 00 00 00 A0 40 83 05";

// The caller owns the map. Tests pass .get() of the temporary straight into a call, which is valid
// because the temporary lives until that full expression ends.
Owned<const gnr::AttributeMap> lercOptions(const wchar_t* version, double maxError, bool flip) {
    return codecstest::makeMap([&](gnr::AttributeMapBuilder& b) {
        b.setString(L"lercVersion", version);
        b.setFloat(L"textureMaxError", maxError);
        b.setBool(L"textureFlipH", flip);
    });
}

// The one blob the encoder writes for the texture.
Bytes encodeLerc(const TexturePtr& texture, const gnr::AttributeMap* options) {
    // Runs the encoder on a single texture with default-named output. The size is checked twice:
    // EXPECT_EQ only records the failure, and ASSERT_EQ cannot be used in a function that returns
    // a value, so the early return guards the indexing.
    objtest::RecordingCallbacks callbacks;
    encodeWith<LercEncoder>(textures::LERC_ENCODER_ID, options, callbacks, {texture});
    EXPECT_EQ(callbacks.entities.size(), 1u);
    if (callbacks.entities.size() != 1)
        return {};
    EXPECT_TRUE(callbacks.entities[0].closed);
    return callbacks.entities[0].bytes;
}

// Decodes through the public decode call and demands one result and no warnings. The default key
// has no query, so rows come back flipped; tests that compare in blob order pass "flipH=false".
// at(0) throws when there is no result, and the cast gives null for content that is no texture.
TexturePtr decodeLerc(const Bytes& blob, const std::wstring& key = L"file:/textures/t.lerc") {
    std::istringstream in(std::string(blob.begin(), blob.end()));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    LercDecoder().decode(results, in, nullptr, key, nullptr, warnings);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(warnings, L"");
    return std::dynamic_pointer_cast<gnrx::Texture>(results.at(0));
}

// Takes ints so that tests can write plain literals. Values outside 0..255 would wrap, for example
// 256 to 0.
std::vector<std::uint8_t> grey8(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

// Compares the whole message, not a part of it. An exception that is not a std::runtime_error
// passes through and fails the test by itself.
template <class F> void expectRuntimeError(F&& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(LercTextureCodec, HandVectors) {
    // Compared as hex text, so a mismatch prints readable bytes.
    const TexturePtr square = makeTexture(2, 2, gnrx::Texture::GREY8, grey8({1, 2, 3, 4}));
    EXPECT_EQ(toHex(encodeLerc(square, lercOptions(L"LERC_V2", 0.0, false).get())), toHex(hex(kUInt8Lossless)));

    // The constant raster fits the 68 bytes of the vector, but the written entity has three zero
    // bytes after them, 71 in all. The comparison pins those as well.
    const std::vector<std::uint8_t> fives(100 * 100, 5);
    EXPECT_EQ(toHex(encodeLerc(makeTexture(100, 100, gnrx::Texture::GREY8, fives),
                               lercOptions(L"LERC_V1", 0.5, false).get())),
              toHex(hex(kConstant100)) + " 00 00 00");

    // Decoded as floats, the last blob row first unless "flipH" is "false".
    const TexturePtr flipped = decodeLerc(hex(kUInt8Lossless));
    // The blob holds 8-bit samples, yet the decoded texture is FLOAT32. Rows 1, 2 / 3, 4 become 3,
    // 4 / 1, 2 under the default flip.
    EXPECT_EQ(flipped->getFormat(), gnrx::Texture::FLOAT32);
    EXPECT_EQ(flipped->getWidth(), 2u);
    EXPECT_EQ(flipped->getHeight(), 2u);
    EXPECT_EQ(pixelsOf<float>(*flipped), (std::vector<float>{3, 4, 1, 2}));
    EXPECT_EQ(pixelsOf<float>(*decodeLerc(hex(kUInt8Lossless), L"file:/textures/t.lerc?flipH=false")),
              (std::vector<float>{1, 2, 3, 4}));
}

// Random samples of a format, in its range (floats with a few negative and fractional values).
std::vector<std::uint8_t> randomPixels(gnrx::Texture::PixelFormat format, std::uint32_t count, std::uint32_t seed) {
    // mt19937 yields the same sequence for a given seed on every platform, so a failing case can
    // be repeated.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count * gnrx::Texture::getBytesPerPixel(format));
    for (std::uint32_t k = 0; k < count; ++k) {
        if (format == gnrx::Texture::GREY8) {
            bytes[k] = std::uint8_t(random() % 256);
        } else if (format == gnrx::Texture::GREY16) {
            const std::uint16_t v = std::uint16_t(random() % 65536);
            std::memcpy(bytes.data() + 2 * k, &v, 2);
        } else {
            // The remainder is made an int before 10000 is taken off, as the unsigned subtraction
            // would wrap. The range is -10000..10000 divided by 7, about -1428.6 to 1428.6, mostly
            // with fractions a float has to round.
            const float v = float(int(random() % 20001) - 10000) / 7.0f;
            // Copied bytewise, since the byte vector is not a float array and must not be accessed
            // as one.
            std::memcpy(bytes.data() + 4 * k, &v, 4);
        }
    }
    return bytes;
}

// Reads sample k of a raw pixel buffer, where k counts pixels and not bytes. All 8-bit and 16-bit
// integers are exact in a float, so the conversion adds no error of its own to the comparisons.
float sampleAsFloat(const std::vector<std::uint8_t>& bytes, gnrx::Texture::PixelFormat format, std::size_t k) {
    if (format == gnrx::Texture::GREY8)
        return float(bytes[k]);
    if (format == gnrx::Texture::GREY16) {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + 2 * k, 2);
        return float(v);
    }
    float v;
    std::memcpy(&v, bytes.data() + 4 * k, 4);
    return v;
}

TEST(LercTextureCodec, RoundTripsWithinTheMaximumError) {
    // Unequal sides make a swap of width and height visible, and neither is a multiple of a usual
    // block size, so partial blocks at the edges are covered.
    const std::uint32_t width = 37, height = 23;
    // The second number is the data type code expected in the blob's information for LERC2.
    const std::pair<gnrx::Texture::PixelFormat, unsigned> formats[] = {
        {gnrx::Texture::GREY8, 1}, {gnrx::Texture::GREY16, 3}, {gnrx::Texture::FLOAT32, 6}};
    // Three formats, two versions, two flips and two error bounds: 24 round trips.
    for (const auto& [format, dataType] : formats)
        for (const wchar_t* version : {L"LERC_V1", L"LERC_V2"})
            for (bool flip : {false, true})
                for (double maxError : {0.0, 0.75}) {
                    // version[6] is the digit after "LERC_V", so it tells the two versions apart.
                    SCOPED_TRACE(testing::Message() << "format " << format << (version[6] == L'1' ? " v1" : " v2")
                                                    << " flip " << flip << " error " << maxError);
                    // The seed depends on the format alone, so all versions, flips and error
                    // bounds of a format work on the same pixels.
                    const std::vector<std::uint8_t> pixels = randomPixels(format, width * height, 7 + format);
                    const Bytes blob = encodeLerc(makeTexture(width, height, format, pixels),
                                                  lercOptions(version, maxError, flip).get());
                    unsigned info[7] = {};
                    double range[3] = {};
                    // The last two arguments are the lengths of the arrays, which limit how much
                    // is filled in.
                    ASSERT_EQ(gnr_lerc_getBlobInfo(blob.data(), unsigned(blob.size()), info, range, 7, 3), 0u);
                    EXPECT_EQ(info[0] == 0, version[6] == L'1'); // version 0 marks LERC1
                    // LERC1 reports type 6, float, whatever the source format was; LERC2 keeps the
                    // type of the samples.
                    EXPECT_EQ(info[1], version[6] == L'1' ? 6u : dataType);
                    // Entry 4 is the number of bands.
                    EXPECT_EQ(info[4], 1u);
                    EXPECT_EQ(info[2], width);
                    EXPECT_EQ(info[3], height);
                    // Read in blob order: rows come back reversed exactly when written flipped.
                    const TexturePtr back = decodeLerc(blob, L"file:/textures/t.lerc2?flipH=false");
                    ASSERT_EQ(back->getWidth(), width);
                    ASSERT_EQ(back->getHeight(), height);
                    const std::vector<float> values = pixelsOf<float>(*back);
                    double worst = 0;
                    for (std::uint32_t y = 0; y < height; ++y)
                        for (std::uint32_t x = 0; x < width; ++x) {
                            // With the flip and a height of 23, blob row 0 must hold source row
                            // 22. The decoder's own flip is switched off by the key, so only the
                            // encoder's is measured.
                            const std::size_t source = std::size_t(flip ? height - 1 - y : y) * width + x;
                            worst = std::max(worst, std::fabs(double(values[y * width + x]) -
                                                              double(sampleAsFloat(pixels, format, source))));
                        }
                    // For a bound of 0 this demands exact samples.
                    EXPECT_LE(worst, maxError);
                }
}

TEST(LercTextureCodec, NoDataValueMarksInvalidPixels) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // One 3 x 2 texture and what should become of each pixel. noData counts only when
        // hasNoData is set, so a 0 there is not taken for a marker by accident.
        const char* what;
        gnrx::Texture::PixelFormat format;
        std::vector<std::uint8_t> bytes;
        bool hasNoData;
        double noData;
        std::vector<bool> invalid; // per pixel
    };
    auto floats = [](std::vector<float> v) {
        std::vector<std::uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    auto shorts = [](std::vector<std::uint16_t> v) {
        std::vector<std::uint8_t> b(v.size() * 2);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    // In the GREY16 case both 4464 and 70000 - 65536 are the value that 70000 would wrap to in 16
    // bits. They must stay valid: a no-data value outside the sample range marks nothing. In the
    // float cases NaN is invalid with or without a no-data value.
    const Case cases[] = {
        {"GREY8 no-data 0 marks exactly the zeros",
         gnrx::Texture::GREY8,
         grey8({0, 7, 0, 255, 1, 0}),
         true,
         0.0,
         {true, false, true, false, false, true}},
        {"GREY8 without no-data marks nothing",
         gnrx::Texture::GREY8,
         grey8({0, 7, 0, 255, 1, 0}),
         false,
         0.0,
         {false, false, false, false, false, false}},
        {"GREY8 no-data 7.9 truncates to 7",
         gnrx::Texture::GREY8,
         grey8({0, 7, 8, 7, 1, 0}),
         true,
         7.9,
         {false, true, false, true, false, false}},
        {"GREY16 no-data 70000 marks nothing",
         gnrx::Texture::GREY16,
         shorts({4464, 0, 65535, 70000 - 65536, 1, 2}),
         true,
         70000.0,
         {false, false, false, false, false, false}},
        {"FLOAT32 NaN and -9999 are invalid, infinity is not",
         gnrx::Texture::FLOAT32,
         floats({1.5f, nan, -9999.0f, inf, -inf, 0.0f}),
         true,
         -9999.0,
         {false, true, true, false, false, false}},
        {"FLOAT32 without no-data marks only NaN",
         gnrx::Texture::FLOAT32,
         floats({1.5f, nan, -9999.0f, inf, 2, 0}),
         false,
         0.0,
         {false, true, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (const wchar_t* version : {L"LERC_V1", L"LERC_V2"}) {
            SCOPED_TRACE(testing::Message() << c.what << (version[6] == L'1' ? " (LERC1)" : " (LERC2)"));
            // A null pointer stands for a texture without a no-data value. Otherwise the address
            // of the case's own field is passed, which lives as long as the loop.
            const TexturePtr texture = makeTexture(3, 2, c.format, static_cast<const void*>(c.bytes.data()),
                                                   c.hasNoData ? &c.noData : nullptr);
            // A bound of 0 keeps the valid samples exact, so they can be compared bit by bit
            // below.
            const Bytes blob = encodeLerc(texture, lercOptions(version, 0.0, false).get());
            const std::vector<float> values = pixelsOf<float>(*decodeLerc(blob, L"file:/textures/t.lerc?flipH=false"));
            ASSERT_EQ(values.size(), 6u);
            for (std::size_t k = 0; k < 6; ++k) {
                if (c.invalid[k]) {
                    // NaN compares unequal to itself, so the bits are compared. Invalid pixels
                    // come back as this one quiet NaN, whichever value marked them in the source.
                    EXPECT_EQ(bitsOf(values[k]), 0x7FC00000u) << k;
                } else {
                    EXPECT_EQ(bitsOf(values[k]), bitsOf(sampleAsFloat(c.bytes, c.format, k))) << k;
                }
            }
        }
}

TEST(LercTextureCodec, DefaultsWriteLerc1UnderTextureExt) {
    const std::vector<std::uint8_t> pixels = grey8({10, 20, 30, 40, 50, 60});
    objtest::RecordingCallbacks callbacks;
    // An empty map, as opposed to no map; the null case is checked at the end of this test.
    const Owned<const gnr::AttributeMap> none = codecstest::makeMap([](gnr::AttributeMapBuilder&) {});
    encodeWith<LercEncoder>(textures::LERC_ENCODER_ID, none.get(), callbacks,
                            {makeTexture(3, 2, gnrx::Texture::GREY8, pixels)});
    ASSERT_EQ(callbacks.entities.size(), 1u);
    const auto& entity = callbacks.entities[0];
    EXPECT_EQ(entity.name, L"texture.ext");
    EXPECT_EQ(entity.encoderId, textures::LERC_ENCODER_ID);
    EXPECT_EQ(entity.type, gnr::CT_TEXTURE);
    EXPECT_EQ(entity.mode, gnr::SimpleOutputCallbacks::ALWAYS);
    // The first ten bytes are the marker of a LERC1 blob, which makes it the default version.
    EXPECT_EQ(std::string(entity.bytes.begin(), entity.bytes.begin() + 10), "CntZImage ");
    unsigned info[7] = {};
    double range[3] = {};
    ASSERT_EQ(gnr_lerc_getBlobInfo(entity.bytes.data(), unsigned(entity.bytes.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(info[0], 0u);
    // Entry 2 is the error bound stored in the blob. The default is the float 0.1f widened to
    // double, 0.10000000149011612, which differs from the double 0.1; changing the constant's type
    // would alter the written bytes.
    EXPECT_EQ(range[2], double(0.1f));
    EXPECT_NE(range[2], 0.1);
    EXPECT_EQ(pixelsOf<float>(*decodeLerc(entity.bytes, L"file:/t.lerc?flipH=false")),
              (std::vector<float>{10, 20, 30, 40, 50, 60}));
    // Reading the options from a null map must give the same default as the empty map.
    EXPECT_EQ(LercEncoder::readOptions(nullptr, &callbacks).maxError, 0.10000000149011612);
}

TEST(LercTextureCodec, ValidatorsRepairNameAndVersion) {
    struct Case {
        const char* what;
        // Chooses the encoder whose validator runs. The DXT rows leave version empty, and it is
        // not compared for them.
        bool lerc;
        std::function<void(gnr::AttributeMapBuilder&)> given;
        std::wstring name;    // validated "textureName"
        std::wstring version; // validated "lercVersion" (LERC only)
    };
    const Case cases[] = {
        {"unknown version", true, [](gnr::AttributeMapBuilder& b) { b.setString(L"lercVersion", L"LERC_V3"); },
         L"texture.ext", L"LERC_V1"},
        {"missing version", true, [](gnr::AttributeMapBuilder&) {}, L"texture.ext", L"LERC_V1"},
        {"version 2 kept", true, [](gnr::AttributeMapBuilder& b) { b.setString(L"lercVersion", L"LERC_V2"); },
         L"texture.ext", L"LERC_V2"},
        {"empty name (LERC)", true, [](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L""); },
         L"texture.ext", L"LERC_V1"},
        {"name kept (LERC)", true, [](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L"dem.lerc"); },
         L"dem.lerc", L"LERC_V1"},
        {"empty name (DXT)", false, [](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L""); },
         L"texture.ext", L""},
        {"name kept (DXT)", false, [](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L"a.dds"); }, L"a.dds",
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const common::EncoderInfoPtr info =
            c.lerc ? textures::createLercEncoderInfo() : textures::createDxtEncoderInfo();
        const Owned<const gnr::AttributeMap> given = codecstest::makeMap(c.given);
        // The call hands out a raw pointer through its last argument; result takes ownership of
        // it, so the map is released even when a later expectation fails.
        const gnr::AttributeMap* validated = nullptr;
        // Bad or missing values are repaired in the returned map, and the status is still OK.
        ASSERT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated), gnr::STATUS_OK);
        const Owned<const gnr::AttributeMap> result(validated);
        EXPECT_EQ(std::wstring(result->getString(L"textureName")), c.name);
        if (c.lerc) {
            EXPECT_EQ(std::wstring(result->getString(L"lercVersion")), c.version);
        }
    }
}

TEST(LercTextureCodec, MultiBandAndOtherFormatsAreRefused) {
    // Sixteen bytes are enough for the 2 x 2 RGBA8 texture and also serve the RGB8 one, which
    // needs 12.
    const std::vector<std::uint8_t> rgba(2 * 2 * 4, 9);
    const std::vector<std::uint8_t> grey(4, 1);
    for (const wchar_t* version : {L"LERC_V1", L"LERC_V2"})
        for (auto format : {gnrx::Texture::RGB8, gnrx::Texture::RGBA8}) {
            objtest::RecordingCallbacks callbacks;
            // A valid grey texture comes first, so the refusal happens in the middle of the list
            // and not before any output.
            const Contents list{makeTexture(2, 2, gnrx::Texture::GREY8, grey),
                                makeTexture(2, 2, format, static_cast<const void*>(rgba.data()))};
            try {
                encodeWith<LercEncoder>(textures::LERC_ENCODER_ID, lercOptions(version, 0.0, false).get(), callbacks,
                                        list);
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Multi band textures are not (yet) supported.");
            }
            // The texture before it stays written.
            ASSERT_EQ(callbacks.entities.size(), 1u);
            EXPECT_TRUE(callbacks.entities[0].closed);
        }
}

TEST(LercTextureCodec, DecoderRefusesWhatIsNoBlob) {
    // The blob has 71 bytes, so index 70 below is its last pixel sample and the cut at 40 leaves
    // part of the header.
    const Bytes vec = hex(kUInt8Lossless);
    Bytes truncated(vec.begin(), vec.begin() + 40);
    Bytes corrupt = vec;
    corrupt[70] ^= 0xFF; // the checksum no longer matches
    // The message tells the two stages apart. Empty input, bytes without a known marker and a cut
    // header fail when the blob information is read; a changed sample leaves the header readable
    // and fails only when the pixels are decoded.
    const std::pair<Bytes, const char*> cases[] = {
        {Bytes{}, "lerc decoder: failed to decode metadata"},
        {Bytes(500, 0x41), "lerc decoder: failed to decode metadata"},
        {truncated, "lerc decoder: failed to decode metadata"},
        {corrupt, "lerc decoder: failed to decode encoded lerc data"},
    };
    for (const auto& [bytes, message] : cases)
        expectRuntimeError([&] { decodeLerc(bytes); }, message);
}

// A Lerc2 header claiming more pixels than a texture may hold, with a matching checksum: refused
// before anything is allocated.
TEST(LercTextureCodec, DecoderRefusesRastersAbove4GiB) {
    Bytes blob = hex(kUInt8Lossless);
    // Overwrites four bytes at a fixed header offset in the machine's byte order, which matches
    // the blob's on a little-endian machine.
    const auto store = [&](std::size_t at, std::uint32_t v) { std::memcpy(blob.data() + at, &v, 4); };
    store(14, 32768); // rows
    store(18, 32768); // cols: 2^30 pixels, 4 GiB of floats
    // With no valid pixel claimed, the blob needs no pixel data for the huge raster, and its real
    // length of 71 bytes need not give the claim away.
    store(22, 0);     // no valid pixel
    // Must come last: the checksum covers the bytes from offset 14 to the end, 57 of them, among
    // them the three fields just changed.
    store(10, LercNS::Lerc2::computeChecksum(blob.data() + 14, int(blob.size()) - 14));
    unsigned info[7] = {};
    double range[3] = {};
    // If the library itself turns the header down, the decoder's own limit cannot be reached, so
    // the test is skipped and not passed.
    if (gnr_lerc_getBlobInfo(blob.data(), unsigned(blob.size()), info, range, 7, 3) != 0)
        GTEST_SKIP() << "the header is not accepted as blob information";
    // Confirms that the library accepted the claimed size, so the refusal below is the decoder's.
    // 2^30 floats take exactly 2^32 bytes.
    EXPECT_EQ(std::uint64_t(info[2]) * info[3], std::uint64_t(1) << 30);
    expectRuntimeError([&] { decodeLerc(blob); }, "lerc decoder: failed to decode metadata");
}

TEST(LercTextureCodec, DecoderReadsEveryBandAndShowsTheFirst) {
    // Band first, then pixel: six values of one band are followed by six of the next. The second
    // band is negative, so showing the wrong one is noticed.
    const float bands[2][6] = {{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}};
    // One mask serves both bands, with pixel 2 invalid.
    const unsigned char valid[6] = {1, 1, 0, 1, 1, 1};
    unsigned size = 0;
    // The size is asked for first, as the encoder writes into a buffer of the caller's.
    ASSERT_EQ(gnr_lerc_computeCompressedSize(bands, 6, 3, 2, 2, valid, 0.0, &size), 0u);
    Bytes blob(size);
    unsigned written = 0;
    ASSERT_EQ(gnr_lerc_encode(bands, 6, 3, 2, 2, valid, 0.0, blob.data(), size, &written), 0u);
    const textures::LercFloats floats = textures::decodeLercFloats(blob.data(), blob.size(), false);
    ASSERT_EQ(floats.bands, 2u);
    std::vector<float> all(12);
    // Two bands of six floats are 48 bytes.
    std::memcpy(all.data(), floats.floats.get(), 48);
    const float nan = std::bit_cast<float>(0x7FC00000u);
    // k / 6 is the band and k % 6 the pixel, so k = 2 and k = 8 must be NaN, while k = 9 is pixel
    // 3 of band 1, -4.
    for (std::size_t k = 0; k < 12; ++k)
        EXPECT_EQ(bitsOf(all[k]), bitsOf(k % 6 == 2 ? nan : bands[k / 6][k % 6])) << k;
    const TexturePtr texture = decodeLerc(blob, L"file:/t.lerc?flipH=false");
    // Six floats: the texture holds the first band only, although both were decoded.
    EXPECT_EQ(texture->getBufferSize(), 24u);
    const std::vector<float> shown = pixelsOf<float>(*texture);
    EXPECT_EQ(shown[0], 1.0f);
    EXPECT_EQ(shown[5], 6.0f);
}

TEST(LercTextureCodec, VoidLerc1BlobDecodesToZeros) {
    CntZImage none;
    // Sets every pixel to zero, its count included, so the LERC1 image has no valid pixel at all.
    ASSERT_TRUE(none.resizeFill0(5, 3));
    const unsigned size = none.computeNumBytesNeededToWrite(0.5);
    ASSERT_EQ(size, 67u);
    Bytes blob(size);
    // write takes the address of the pointer and moves it forward, so it needs a variable of its
    // own and not blob.data().
    LercNS::Byte* p = blob.data();
    ASSERT_TRUE(none.write(&p, 0.5, true));
    const TexturePtr texture = decodeLerc(blob);
    EXPECT_EQ(texture->getWidth(), 5u);
    EXPECT_EQ(texture->getHeight(), 3u);
    // Differs from the no-data test above, where single invalid pixels become NaN: a LERC1 blob
    // without any valid pixel gives zeros.
    EXPECT_EQ(pixelsOf<float>(*texture), std::vector<float>(15, 0.0f));
}

// A stream that cannot tell its position: read to its end all the same.
TEST(LercTextureCodec, DecoderReadsStreamsWithoutSize) {
    struct Unseekable : std::streambuf {
        // The bytes are copied into the member before the body sets the read area to them. The
        // area points into that member, so the buffer must not be copied or moved afterwards.
        explicit Unseekable(const Bytes& b) : bytes(b) {
            char* begin = reinterpret_cast<char*>(bytes.data());
            setg(begin, begin, begin + bytes.size());
        }
        // Reports failure for every relative seek, which is also how a stream is asked for its
        // position. A reader that sizes its buffer from the position gets -1 here.
        pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
        Bytes bytes;
    } buffer(hex(kUInt8Lossless));
    std::istream in(&buffer);
    EXPECT_EQ(textures::readLercStream(in), hex(kUInt8Lossless));
}

// Failures of the output, for both encoders: foreign callbacks, a skipped entity, a failing
// open, a failing write.
struct EncoderCase {
    // Lets the output tests below run once per encoder. Lambdas without captures convert to these
    // plain function pointers.
    const char* what;
    void (*encode)(const gnr::AttributeMap*, gnr::Callbacks&, const Contents&);
    // Makes a new texture that this encoder accepts: one band for LERC, RGB8 for DXT. Each of them
    // refuses the other's input.
    TexturePtr (*texture)();
};

const EncoderCase ENCODERS[] = {
    {"LERC",
     [](const gnr::AttributeMap* o, gnr::Callbacks& c, const Contents& l) {
         encodeWith<LercEncoder>(textures::LERC_ENCODER_ID, o, c, l);
     },
     [] {
         return makeTexture(2, 2, gnrx::Texture::GREY8, grey8({1, 2, 3, 4}));
     }},
    {"DXT",
     [](const gnr::AttributeMap* o, gnr::Callbacks& c, const Contents& l) {
         encodeWith<DxtEncoder>(textures::DXT_ENCODER_ID, o, c, l);
     },
     [] { return makeTexture(2, 2, gnrx::Texture::RGB8, std::vector<std::uint8_t>(12, 200)); }},
};

// Refuses the first open of an existing entity with 7 and lets later ones through; refuses
// writes with a chosen status.
class OutputOnce : public objtest::RecordingCallbacks {
public:
    using RecordingCallbacks::write;
    // Returned by the byte write below; the default leaves writes successful.
    gnr::Status byteWriteStatus = gnr::STATUS_OK;
    // Counts down with each refused open, so the first texture of a list is skipped and the second
    // goes through.
    int refusals = 1;
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, gnr::Status* status = nullptr) override {
        // Only the mode used when existing files are to be skipped is refused; other modes go
        // straight to the base class and leave the counter alone.
        if (mode == IF_NOT_EXISTING && refusals > 0) {
            --refusals;
            *status = gnr::STATUS_FILE_ALREADY_EXISTS;
            // Handle 0 goes with the failure status, and the base class is not called, so a
            // refused open leaves no entity in the record.
            return 0;
        }
        return RecordingCallbacks::open(encoderId, type, name, encoding, mode, status);
    }
    // The bytes are recorded first and the base class's status is dropped in favour of the chosen
    // one. The using declaration above keeps other overloads of write reachable, which this
    // override would hide.
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        RecordingCallbacks::write(handle, bytes, size);
        return byteWriteStatus;
    }
};

TEST(TextureCodecOutput, FailuresOfTheOutput) {
    for (const EncoderCase& c : ENCODERS) {
        SCOPED_TRACE(c.what);
        const Owned<const gnr::AttributeMap> none = codecstest::makeMap([](gnr::AttributeMapBuilder&) {});
        // Foreign callbacks: 27 before any texture is looked at (this one could not be encoded).
        codecstest::RecordingCallbacks foreign;
        try {
            // The list holds a null content, so an encoder that looked at the textures before the
            // callbacks would fail in some other way than with this status.
            c.encode(none.get(), foreign, {std::shared_ptr<gnrx::Content>()});
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
        }
        // SKIP and an existing entity: a warning naming it, nothing written, the next texture is.
        {
            codecstest::LogCapture log;
            OutputOnce callbacks;
            const Owned<const gnr::AttributeMap> skip = codecstest::makeMap([](gnr::AttributeMapBuilder& b) {
                b.setString(L"existingFiles", L"SKIP");
                b.setString(L"textureName", L"t.out");
            });
            // Two textures under one name: the first open is refused and the second succeeds, so
            // one warning and one entity are expected.
            c.encode(skip.get(), callbacks, {c.texture(), c.texture()});
            EXPECT_EQ(log.messages(gnr::LOG_WARNING),
                      (std::vector<std::wstring>{L"Must not overwrite, skipping write operation of 't.out'."}));
            ASSERT_EQ(callbacks.entities.size(), 1u);
            EXPECT_EQ(callbacks.entities[0].name, L"t.out");
            EXPECT_EQ(callbacks.entities[0].mode, gnr::SimpleOutputCallbacks::IF_NOT_EXISTING);
            EXPECT_FALSE(callbacks.entities[0].bytes.empty());
        }
        // A failing open: logged with the status text and raised with the status.
        {
            codecstest::LogCapture log;
            objtest::RecordingCallbacks callbacks;
            // Keyed by entity name. The options are empty, so the default "texture.ext" is the
            // name that is opened.
            callbacks.openStatus[L"texture.ext"] = gnr::STATUS_UNSPECIFIED_ERROR;
            try {
                c.encode(none.get(), callbacks, {c.texture()});
                ADD_FAILURE() << "no exception";
            } catch (const gnrx::StatusException& e) {
                EXPECT_EQ(e.getStatus(), gnr::STATUS_UNSPECIFIED_ERROR);
            }
            // The description is narrow text, widened character by character for the comparison
            // with the log.
            const std::string text = gnr::getStatusDescription(gnr::STATUS_UNSPECIFIED_ERROR);
            EXPECT_EQ(log.messages(gnr::LOG_ERROR),
                      (std::vector<std::wstring>{L"Could not open texture file for writing at texture.ext; got error "
                                                 L"status: " +
                                                 std::wstring(text.begin(), text.end())}));
        }
        // A failing write is no success: raised with its status, the entity closed.
        {
            OutputOnce callbacks;
            callbacks.byteWriteStatus = gnr::STATUS_UNSPECIFIED_ERROR;
            try {
                // The second texture shows that the failure ends the whole call: only one entity
                // was ever opened.
                c.encode(none.get(), callbacks, {c.texture(), c.texture()});
                ADD_FAILURE() << "no exception";
            } catch (const gnrx::StatusException& e) {
                EXPECT_EQ(e.getStatus(), gnr::STATUS_UNSPECIFIED_ERROR);
            }
            ASSERT_EQ(callbacks.entities.size(), 1u);
            // The handle must be closed on the way out although the write raised an exception.
            EXPECT_TRUE(callbacks.entities[0].closed);
        }
        // A failing close as well.
        {
            objtest::RecordingCallbacks callbacks;
            // Open and write succeed here, so the exception can come only from the status of the
            // close, which must not be ignored.
            callbacks.closeStatus[L"texture.ext"] = gnr::STATUS_UNSPECIFIED_ERROR;
            EXPECT_THROW(c.encode(none.get(), callbacks, {c.texture()}), gnrx::StatusException);
        }
    }
}

TEST(TextureCodecOutput, EveryTextureOfAListGoesToTheSameName) {
    for (const EncoderCase& c : ENCODERS) {
        SCOPED_TRACE(c.what);
        objtest::RecordingCallbacks callbacks;
        const Owned<const gnr::AttributeMap> named =
            codecstest::makeMap([](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L"same.bin"); });
        c.encode(named.get(), callbacks, {c.texture(), c.texture()});
        // Names are not made unique: two textures give two separate entities with the same name.
        ASSERT_EQ(callbacks.entities.size(), 2u);
        for (const auto& entity : callbacks.entities) {
            EXPECT_EQ(entity.name, L"same.bin");
            EXPECT_TRUE(entity.closed);
            // Both textures have the same pixels, so equal bytes show that nothing carries over
            // from one texture to the next.
            EXPECT_EQ(entity.bytes, callbacks.entities[0].bytes);
        }
    }
}

TEST(TextureCodecOutput, SingleBandFormatsAreNoDxtInput) {
    for (auto format : {gnrx::Texture::GREY8, gnrx::Texture::GREY16, gnrx::Texture::FLOAT32}) {
        objtest::RecordingCallbacks callbacks;
        // Enough for the largest of the three formats, 2 x 2 floats of 4 bytes; the smaller ones
        // use only the front part.
        const std::vector<std::uint8_t> bytes(16, 0);
        try {
            // Null options are accepted, so the exception is about the format and not about the
            // missing map.
            encodeWith<DxtEncoder>(textures::DXT_ENCODER_ID, nullptr, callbacks,
                                   {makeTexture(2, 2, format, static_cast<const void*>(bytes.data()))});
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "No way to convert texture to dxt format");
        }
        // The format is refused before any output is opened, so no empty entity is left behind.
        EXPECT_TRUE(callbacks.entities.empty());
    }
}

// The runtime picks the LERC decoder for ".lerc" and ".lerc2" URIs; no raster-library factory
// accepts them.
TEST(LercTextureCodec, RuntimeDecodesLercFilesWithTheLercDecoder) {
    objtest::World& world = objtest::World::get();
    // Needs the running runtime. If it did not start, the test fails with the reason and is not
    // skipped.
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    gnrtest::TempDir dir;
    for (const char* name : {"a.lerc", "b.lerc2"}) {
        SCOPED_TRACE(name);
        texturetest::writeBytes(dir / name, hex(kUInt8Lossless));
        const std::wstring uri = texturetest::fileURI(dir / name);
        // Goes through the runtime's own choice of decoder, unlike the tests above, which call
        // LercDecoder directly.
        const TexturePtr texture = gnrx::DataBackend::resolveTexture(nullptr, uri, nullptr, nullptr);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getFormat(), gnrx::Texture::FLOAT32);
        // The float format and the flipped rows match what decodeLerc gives for the same blob
        // under a key without a query.
        EXPECT_EQ(pixelsOf<float>(*texture), (std::vector<float>{3, 4, 1, 2}));
        const gnrx::URIPtr parsed = gnrx::URIUtils::createFileURI((dir / name).wstring());
        // Checks all factories as registered, including several with the same id, so no raster
        // driver can compete for these extensions.
        for (const auto& factory : texturetest::registeredDecoders().factories())
            EXPECT_FALSE(factory->canHandleURI(parsed))
                << std::string(factory->getID().begin(), factory->getID().end());
    }
}

} // namespace
