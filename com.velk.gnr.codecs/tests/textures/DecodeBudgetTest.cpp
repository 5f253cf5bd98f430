// The decode budget of the texture decoders: every pixel buffer a decode needs is held to the
// budget of the cache it decodes through before any is allocated; a raster of a few bytes that
// declares gigabytes is an asset error naming the size and the budget.
#include "LercTestSupport.h"
#include "TextureTestSupport.h"

#include "textures/DecodeBudget.h"
#include "textures/LercEncoder.h"

#include "lerc/LercCApi.h"

#include "gnr/CacheObject.h"
#include "gnrtest/TempDir.h"

#include <cstring>
#include <limits>
#include <sstream>

namespace {

using namespace texturetest;
using codecstest::Owned;
using lerctest::Bytes;
using lerctest::hex;

constexpr std::uint64_t GiB = std::uint64_t(1) << 30;

std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const textures::DecodeBudgetError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("another failure: ") + e.what();
    }
    return "no failure";
}

std::string budgetText(const char* decoder, std::uint64_t w, std::uint64_t h, std::uint64_t bands, std::uint64_t sample,
                       std::uint64_t budget) {
    return std::string(decoder) + ": a raster of " + std::to_string(w) + " x " + std::to_string(h) + " x " +
           std::to_string(bands) + " bands x " + std::to_string(sample) + " bytes per sample (" +
           std::to_string(w * h * bands * sample) + " bytes) exceeds the decode budget of " + std::to_string(budget) +
           " bytes";
}

TEST(DecodeBudget, DeclaredSizesAgainstTheBudget) {
    struct Case {
        textures::PixelBuffer buffer;
        std::uint64_t budget;
        bool refused;
    };
    const Case cases[] = {
        {{8192, 8192, 4, 1}, GiB, false},   // 256 MiB of RGBA
        {{16384, 16384, 4, 1}, GiB, false}, // exactly the budget
        {{16384, 16384, 4, 1}, GiB - 1, true},
        {{28009, 28005, 3, 1}, GiB, true}, // the paletted GIF, expanded to RGB
        {{2, 268435458, 1, 4}, GiB, true}, // 2.15 GB of floats
        {{16484, 19556, 1, 8}, GiB, true}, // a LERC1 raster of counts and values
        {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 8}, std::numeric_limits<std::uint64_t>::max() - 1, true}, // saturated
        {{0, 100000, 4, 4}, 0, false},                                                                  // no pixel
        {{100, 100, 0, 1}, 0, false}, // a buffer not needed
        {{100, 100, 3, 1}, 30000, false},
        {{100, 100, 3, 1}, 29999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buffer.width) + " x " + std::to_string(c.buffer.height) + " x " +
                     std::to_string(c.buffer.bands) + " x " + std::to_string(c.buffer.bytesPerSample));
        const std::string text = thrownText([&] { textures::checkDecodeBudget("test", {c.buffer}, c.budget); });
        if (!c.refused) {
            EXPECT_EQ(text, "no failure");
            continue;
        }
        EXPECT_NE(text.find("test: a raster of " + std::to_string(c.buffer.width) + " x "), std::string::npos) << text;
        EXPECT_NE(text.find("(" + std::to_string(textures::bufferBytes(c.buffer)) +
                            " bytes) exceeds the decode budget of " + std::to_string(c.budget) + " bytes"),
                  std::string::npos)
            << text;
    }
    // The first buffer over the budget is named.
    EXPECT_EQ(thrownText([] {
                  textures::checkDecodeBudget("test", {{10, 10, 1, 1}, {10, 10, 4, 4}}, 100);
              }),
              budgetText("test", 10, 10, 4, 4, 100));
}

TEST(DecodeBudget, TheCacheSetsIt) {
    EXPECT_EQ(gnr::CacheObject::DEFAULT_DECODE_BUDGET, GiB);
    EXPECT_EQ(gnr::CacheObject::decodeBudgetOf(nullptr), GiB);
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_NONREDUNDANT));
    EXPECT_EQ(cache->getDecodeBudget(), GiB);
    cache->setDecodeBudget(5000);
    EXPECT_EQ(cache->getDecodeBudget(), 5000u);
    EXPECT_EQ(gnr::CacheObject::decodeBudgetOf(cache.get()), 5000u);
    cache->setDecodeBudget(0);
    EXPECT_EQ(gnr::CacheObject::decodeBudgetOf(cache.get()), GiB);
}

std::vector<std::shared_ptr<gnrx::Content>> decodeThrough(gnrx::Decoder& decoder, const Bytes& bytes,
                                                          const std::wstring& key, gnr::Cache* cache) {
    registeredDecoders();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    decoder.decode(results, in, cache, key, nullptr, warnings);
    return results;
}

// Two GIFs of about 30 bytes whose screens declare hundreds of millions of paletted pixels: the
// expansion to RGB is refused before the indices are read (it once allocated 2.35 GB, or spent
// half a minute hashing 1.34 GB of pixels).
TEST(DecodeBudget, GIFsOfAFewBytesAreRefusedBeforeTheirPixels) {
    const struct {
        const char* bytes;
        std::uint64_t width, height;
    } cases[] = {
        {"47 49 46 38 39 61 04 00 03 00 f1 ff 00 00 ff 00 3c c3 14 78 87 28 b4 4b 3c 2c 00 2f 76 73 69 6d 65 6d 02 05",
         28009, 28005},
        {"47 49 46 38 39 61 00 00 ff 00 80 00 00 00 87 28 b4 4b 3c 2c 00 00 04 00 49 46 38 61 04 00", 17993, 24888},
    };
    for (const auto& c : cases) {
        GDALTextureDecoder decoder;
        EXPECT_EQ(thrownText([&] { decodeThrough(decoder, hex(c.bytes), L"memory://fuzz/asset.gif", nullptr); }),
                  budgetText("GDALCodec", c.width, c.height, 3, 1, GiB));
    }
}

TEST(DecodeBudget, ALegitimateRGBATextureOf8192SquaredDecodes) {
    gnrtest::TempDir dir;
    registeredDecoders();
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", 8192, 8192, 4, GDT_Byte, nullptr);
    ASSERT_NE(mem, nullptr);
    for (int b = 1; b <= 4; ++b)
        GDALFillRaster(GDALGetRasterBand(mem, b), 40.0 * b, 0);
    const std::uint8_t corner[4] = {1, 2, 3, 4};
    ASSERT_EQ(GDALDatasetRasterIO(mem, GF_Write, 8191, 8191, 1, 1, const_cast<std::uint8_t*>(corner), 1, 1, GDT_Byte, 4,
                                  nullptr, 4, 4, 1),
              CE_None);
    const char* options[] = {"ZLEVEL=1", nullptr};
    GDALDatasetH png = GDALCreateCopy(GDALGetDriverByName("PNG"), (dir / "big.png").c_str(), mem, FALSE,
                                      const_cast<char**>(options), nullptr, nullptr);
    ASSERT_NE(png, nullptr);
    GDALClose(png);
    GDALClose(mem);

    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    GDALTextureDecoder decoder;
    const auto results =
        decodeThrough(decoder, readBytes(dir / "big.png"), L"memory://1/big.png?flipH=false", cache.get());
    ASSERT_EQ(results.size(), 1u);
    const auto texture = std::dynamic_pointer_cast<gnrx::Texture>(results.front());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getFormat(), gnrx::Texture::RGBA8);
    EXPECT_EQ(texture->getWidth(), 8192u);
    EXPECT_EQ(texture->getHeight(), 8192u);
    ASSERT_EQ(texture->getBufferSize(), std::uint64_t(8192) * 8192 * 4);
    const std::uint8_t* pixels = texture->getBuffer();
    EXPECT_EQ(std::vector<int>(pixels, pixels + 4), (std::vector<int>{40, 80, 120, 160}));
    const std::uint8_t* last = pixels + texture->getBufferSize() - 4;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{1, 2, 3, 4}));

    // The same file through a cache whose budget is a byte smaller than its pixels.
    Owned<gnr::CacheObject> small(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    small->setDecodeBudget(std::uint64_t(8192) * 8192 * 4 - 1);
    EXPECT_EQ(
        thrownText([&] { decodeThrough(decoder, readBytes(dir / "big.png"), L"memory://1/big.png", small.get()); }),
        budgetText("GDALCodec", 8192, 8192, 4, 1, std::uint64_t(8192) * 8192 * 4 - 1));
}

TEST(DecodeBudget, ScaledAndAlphaMergedRastersCountTheirOwnBuffers) {
    gnrtest::TempDir dir;
    // Three Float32 bands are read as floats (16 bytes per pixel of 3 bands x 4 bytes), then
    // scaled to bytes.
    MemRaster(10, 10, 3, GDT_Float32, [](int x, int y, int b) { return x + y + b; }).copyTo("GTiff", dir / "f.tif");
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    cache->setDecodeBudget(10 * 10 * 3 * 4 - 1);
    GDALTextureDecoder decoder;
    EXPECT_EQ(thrownText([&] { decodeThrough(decoder, readBytes(dir / "f.tif"), L"memory://1/f.tif", cache.get()); }),
              budgetText("GDALCodec", 10, 10, 3, 4, 10 * 10 * 3 * 4 - 1));
    cache->setDecodeBudget(10 * 10 * 3 * 4);
    EXPECT_EQ(decodeThrough(decoder, readBytes(dir / "f.tif"), L"memory://1/f.tif", cache.get()).size(), 1u);

    // An alpha mask makes RGB pixels RGBA: those are held to the budget before the merge.
    textures::RasterPixels rgb;
    rgb.width = 10;
    rgb.height = 10;
    rgb.format = gnrx::Texture::RGB8;
    rgb.pixels.reset(new std::uint8_t[300]());
    const std::uint8_t mask[1] = {0};
    EXPECT_EQ(thrownText([&] { textures::mergeAlphaMask(rgb, mask, 1, false, 399); }),
              budgetText("GDALCodec", 10, 10, 4, 1, 399));
    EXPECT_EQ(rgb.format, gnrx::Texture::RGB8);
}

// GDAL's own buffers: a block read of a pixel-interleaved raster brings in every band of the
// block, however few bands the texture keeps.
TEST(DecodeBudget, GDALBlocksOfAllBandsAreHeldToIt) {
    // 32,772 x 3 pixels of 35,072 32-bit samples in one strip: 4.6 GB for one block.
    const Bytes strip =
        hex("49 49 2a 00 08 00 00 00 10 00 00 01 03 00 01 00 00 00 04 80 08 00 01 01 03 00 01 00 00 00 03 00 00 00 "
            "02 01 03 00 01 00 00 00 20 00 00 00 03 01 03 00 01 00 00 00 01 00 00 fa 06 01 03 00 05 00 00 00 01 00 "
            "00 fa 11 01 04 00 01 00 00 00 6e 01 00 00 15 01 03 00 01 00 00 00 00 89 50 4e 47 1a 0a 00 06 00 68 11 "
            "01 00 4a 50 45 47 5f 44 41 08 99 63 d4 08 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 "
            "67 a8 10 84 01 ff ff ff 7f 2e 2f 72 59 00 00 00 00 01 00 4a 50 45 47 5f 53 00 49 45 4e 44 17 3a 87 71 "
            "c3 0d 06 38 07 00 68 11 05 16 00 00 2f 2e 2f 72 59 00 00 00 00 01 00 4a 50 45 47 5f 53 00 49 45 4e 44");
    GDALTextureDecoder decoder;
    const std::string refused = thrownText([&] { decodeThrough(decoder, strip, L"memory://fuzz/asset.tif", nullptr); });
    EXPECT_EQ(refused.rfind("GDALCodec: a raster of 32772 x ", 0), 0u) << refused;
    EXPECT_NE(refused.find(" x 35072 bands x 4 bytes per sample ("), std::string::npos) << refused;

    // A legitimate RGBA TIFF of 8,192 squared and a pixel-interleaved one of 16 bands decode.
    gnrtest::TempDir dir;
    registeredDecoders();
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", 8192, 8192, 4, GDT_Byte, nullptr);
    ASSERT_NE(mem, nullptr);
    for (int b = 1; b <= 4; ++b)
        GDALFillRaster(GDALGetRasterBand(mem, b), 40.0 * b, 0);
    const char* options[] = {"INTERLEAVE=PIXEL", nullptr};
    GDALDatasetH tif = GDALCreateCopy(GDALGetDriverByName("GTiff"), (dir / "rgba.tif").c_str(), mem, FALSE,
                                      const_cast<char**>(options), nullptr, nullptr);
    ASSERT_NE(tif, nullptr);
    GDALClose(tif);
    GDALClose(mem);
    MemRaster(64, 32, 16, GDT_Byte, [](int x, int y, int b) {
        return x + y + b;
    }).copyTo("GTiff", dir / "bands.tif", {"INTERLEAVE=PIXEL", "BLOCKYSIZE=32"});
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    for (const char* name : {"rgba.tif", "bands.tif"}) {
        SCOPED_TRACE(name);
        const auto results = decodeThrough(decoder, readBytes(dir / name),
                                           L"memory://1/" + std::wstring(name, name + std::strlen(name)), cache.get());
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NE(std::dynamic_pointer_cast<gnrx::Texture>(results.front()), nullptr);
    }
    // Its 16 bands of 64 x 32 are one block of 32,768 bytes, above a budget that holds the
    // texture's own buffers.
    cache->setDecodeBudget(64 * 32 * 16 - 1);
    EXPECT_EQ(
        thrownText([&] { decodeThrough(decoder, readBytes(dir / "bands.tif"), L"memory://1/b.tif", cache.get()); }),
        budgetText("GDALCodec", 64, 32, 16, 1, 64 * 32 * 16 - 1));
}

const char* const kUInt8Lossless =
    "4C 65 72 63 32 20 03 00 00 00 C4 3F 8E 84 02 00 00 00 02 00 00 00 04 00 00 00 08 00 00 00 47 00 00 00 "
    "01 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 10 40 00 00 00 00 01 01 "
    "02 03 04";

// A LERC1 blob of w x h pixels, all of count 1, whose value part is one tile of the value 7.
Bytes constantLerc1(std::int32_t w, std::int32_t h) {
    Bytes b;
    const auto bytes = [&](const void* p, std::size_t n) {
        b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    const auto i32 = [&](std::int32_t v) { bytes(&v, 4); };
    const auto f32 = [&](float v) { bytes(&v, 4); };
    const double maxZError = 0.5;
    bytes("CntZImage ", 10);
    i32(11);
    i32(8);
    i32(h);
    i32(w);
    bytes(&maxZError, 8);
    i32(0); // counts: constant 1
    i32(0);
    i32(0);
    f32(1);
    i32(1); // values: one tile, flag 3 (constant) with a 1-byte offset of 7
    i32(1);
    i32(2);
    f32(7);
    b.push_back(0x83);
    b.push_back(7);
    return b;
}

TEST(DecodeBudget, LercBlobsAreHeldToItBeforeDecoding) {
    // A Lerc2 header of 2 x 268,435,458 pixels (72 bytes; 2.15 GB of floats).
    Bytes lerc2 = hex(kUInt8Lossless);
    const std::uint32_t rows = 0x10000002;
    std::memcpy(lerc2.data() + 14, &rows, 4);
    EXPECT_EQ(thrownText([&] { textures::decodeLercFloats(lerc2.data(), lerc2.size(), true); }),
              budgetText("lerc decoder", 2, rows, 1, 4, GiB));
    unsigned info[7] = {};
    double range[3] = {};
    ASSERT_EQ(gnr_lerc_getBlobInfo(lerc2.data(), unsigned(lerc2.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(std::vector<unsigned>(info + 1, info + 5), (std::vector<unsigned>{1, 2, rows, 1}));

    // LERC1 blobs of 68 bytes: their information comes without a raster of their pixels, and the
    // decode counts the reader's raster of counts and values (8 bytes a pixel): 10,000 x 20,000
    // pixels are 800 MB of floats but 1.6 GB of that raster.
    const Bytes lerc1 = constantLerc1(10000, 20000);
    ASSERT_EQ(gnr_lerc_getBlobInfo(lerc1.data(), unsigned(lerc1.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(std::vector<unsigned>(info, info + 7), (std::vector<unsigned>{0, 6, 10000, 20000, 1, 200000000, 68}));
    EXPECT_EQ(range[0], 7.0);
    EXPECT_EQ(range[1], 7.0);
    EXPECT_EQ(thrownText([&] { textures::decodeLercFloats(lerc1.data(), lerc1.size(), true); }),
              budgetText("lerc decoder", 10000, 20000, 1, 8, GiB));
    // A fuzz finding of 67 bytes: a LERC1 header of 16,484 x 19,556 pixels and no band. Its zeros
    // (1.29 GB of floats) are refused; a byte more makes the information read a band, whose parts
    // lie beyond the blob, without a raster of its pixels.
    Bytes cut = hex("43 6e 74 5a 49 6d 61 67 65 20 0b 00 00 00 08 00 00 00 64 4c 00 00 64 40 00 00 00 00 00 7a 00 "
                    "00 e0 3f 0b 00 00 00 00 00 00 00 00 02 00 00 00 81 fa ff ff 00 a0 40 81 fa ff ff 00 ff ff 00 a0 "
                    "fa ff ff 00");
    ASSERT_EQ(cut.size(), 67u);
    ASSERT_EQ(gnr_lerc_getBlobInfo(cut.data(), unsigned(cut.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(std::vector<unsigned>(info, info + 5), (std::vector<unsigned>{0, 6, 16484, 19556, 0}));
    EXPECT_EQ(thrownText([&] { textures::decodeLercFloats(cut.data(), cut.size(), true); }),
              budgetText("lerc decoder", 16484, 19556, 1, 4, GiB));
    cut.push_back(0);
    EXPECT_EQ(gnr_lerc_getBlobInfo(cut.data(), unsigned(cut.size()), info, range, 7, 3), 1u);

    // Through the decoder: the cache's budget, the floats of 2 x 2 pixels taking 16 bytes.
    const Bytes small = hex(kUInt8Lossless);
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    cache->setDecodeBudget(15);
    LercDecoder decoder;
    EXPECT_EQ(thrownText([&] { decodeThrough(decoder, small, L"file:/t.lerc", cache.get()); }),
              budgetText("lerc decoder", 2, 2, 1, 4, 15));
    cache->setDecodeBudget(16);
    EXPECT_EQ(decodeThrough(decoder, small, L"file:/t.lerc", cache.get()).size(), 1u);

    // A double blob counts its values in their own type: 8 bytes per sample.
    const double values[4] = {1, 2, 3, 4};
    unsigned size = 0;
    ASSERT_EQ(gnr_lerc_computeCompressedSize(values, 7, 2, 2, 1, nullptr, 0.0, &size), 0u);
    Bytes doubles(size);
    unsigned written = 0;
    ASSERT_EQ(gnr_lerc_encode(values, 7, 2, 2, 1, nullptr, 0.0, doubles.data(), size, &written), 0u);
    EXPECT_EQ(thrownText([&] { textures::decodeLercFloats(doubles.data(), doubles.size(), false, 31); }),
              budgetText("lerc decoder", 2, 2, 1, 8, 31));
    EXPECT_EQ(textures::decodeLercFloats(doubles.data(), doubles.size(), false, 32).width, 2u);
}

} // namespace
