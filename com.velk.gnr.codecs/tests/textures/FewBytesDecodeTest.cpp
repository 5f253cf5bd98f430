// Streams of a few bytes that declare large rasters, decoded through the entries the fuzz
// harnesses use: each ends with its status, and the bytes allocated while it decodes stay within
// the texture it gives (a constant LERC1 tile expands straight into the texture's floats) or a
// small constant when it is refused. Legitimate large LERC1 rasters decode as the library's own
// decode gives them.
#include "TextureCodecTestSupport.h"
#include "TextureTestSupport.h"

#include "textures/DecodeBudget.h"
#include "textures/LercEncoder.h"

#include "lerc/LercCApi.h"

#include "LercTestSupport.h"

#include "ObjExportSupport.h"
#include "gnrtest/Fixtures.h"

#include <cpl_vsi.h>
#include <gdal.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>

namespace {

// Atomics, because the replaced operators serve each thread of the process, including ones a
// library may start. Counting is off except while allocatedBy runs its function, so the test
// framework's other allocations stay out of the sum.
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocated{0};

// The throwing forms call this directly and the nothrow ones through a catch, so one place does
// the counting. The sum only grows: a 1 MiB buffer allocated, freed and allocated again counts as
// 2 MiB, so the tests bound the total handed out, not the peak. Memory taken straight from malloc
// does not pass through here. A request is counted before malloc is tried, so one that fails
// counts as well.
void* allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocated.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhaustion below; operator new has to
    // give a non-null pointer even for zero bytes.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Replacements have to stand in the global namespace, so the anonymous one is closed around them.
// They take effect for the whole program and belong together: memory from any of these forms comes
// from malloc, so each delete has to end in free.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The sized forms ignore the size, since free does not need it and nothing is subtracted from the
// count.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The nothrow forms as well (libraries allocate with them and free with plain delete).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The function is noexcept, so a bad_alloc leaving it would end the process; it becomes the
    // null that nothrow callers test for.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// The language calls the nothrow deletes when a constructor throws inside a new (std::nothrow)
// expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using texcodectest::TexturePtr;

// 64 bits wide, so that products such as 8 * MiB and the sums with a texture's size are computed
// without narrowing.
constexpr std::uint64_t MiB = std::uint64_t(1) << 20;

// The bytes operator new handed out while f ran.
std::uint64_t allocatedBy(const std::function<void()>& f) {
    // The total is reset before counting starts, so each call measures its own function. Calls
    // must not nest: an inner one would zero the outer total and switch counting off early.
    g_allocated = 0;
    g_counting = true;
    try {
        f();
    } catch (...) {
        // Counting must stop on the way out of a throwing function too, or the flag would stay set
        // for the code that follows.
        g_counting = false;
        throw;
    }
    g_counting = false;
    return g_allocated.load();
}

// A file that does not open records a failure and gives an empty string, which the caller has to
// reject before it reads the first byte.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// As the harnesses: the first byte picks the key, the rest is the stream.
const wchar_t* const kLercKeys[] = {L"file:/fuzz/blob.lerc2", L"file:/fuzz/blob.lerc?flipH=false"};
// The order matters: the first byte modulo the 16 entries selects the extension, so 4 and 20 both
// give .gif. Moving an entry would send stored inputs to another format.
const wchar_t* const kGDALExtensions[] = {L".png", L".jpg", L".tif", L".bmp", L".gif", L".jpga", L".ntf", L".img",
                                          L".asc", L".xpm", L".pix", L".grd", L".hgt", L".ers",  L".xyz", L".dem"};

// The texture is null whenever the status is a failure.
struct Outcome {
    std::string status; // "decoded WxH" or the failure's text
    TexturePtr texture;
};

// The input must not be empty: at(0) throws outside the try block, so that would escape instead of
// becoming a status.
Outcome decodeAsHarness(const std::string& harness, const std::string& input) {
    texturetest::registeredDecoders();
    Outcome outcome;
    const std::uint8_t first = std::uint8_t(input.at(0));
    std::istringstream stream(input.substr(1));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        if (harness == "lerc_texture") {
            // The low bit chooses: an even first byte gives the .lerc2 key, an odd one the key
            // with flipH=false.
            LercDecoder().decode(results, stream, nullptr, kLercKeys[first & 1], nullptr, warnings);
        } else {
            const std::wstring key = std::wstring(L"memory://fuzz/asset") +
                                     kGDALExtensions[first % (sizeof kGDALExtensions / sizeof kGDALExtensions[0])];
            GDALTextureDecoder().decode(results, stream, nullptr, key, nullptr, warnings);
        }
    } catch (const std::exception& e) {
        // The message itself is the status, which is how the regression table can tell one refusal
        // from another.
        outcome.status = e.what();
        return outcome;
    }
    if (results.size() != 1)
        return {"results: " + std::to_string(results.size()), nullptr};
    outcome.texture = std::dynamic_pointer_cast<gnrx::Texture>(results.front());
    if (outcome.texture == nullptr)
        return {"not a texture", nullptr};
    // Width comes first, so the tile of 12,089 rows by 10,604 columns reads "decoded 10604x12089".
    outcome.status =
        "decoded " + std::to_string(outcome.texture->getWidth()) + "x" + std::to_string(outcome.texture->getHeight());
    return outcome;
}

TEST(FewBytesDecode, RegressionsEndWithTheirStatusWithinTheirBytes) {
    struct Case {
        const char* harness;
        const char* name;
        const char* status;       // prefix of the status
        std::uint64_t extraBytes; // allocations allowed beyond the texture's pixels (the GIF
                                  // decoder's stream buffer reserves 4 MiB)
    };
    const Case cases[] = {
        // One constant tile of 12,089 rows of 10,604 floats: the texture and nothing of its size besides.
        {"lerc_texture", "lerc1-12089x10604-floats-decodes-for-53-s", "decoded 10604x12089", MiB},
        {"lerc_texture", "lerc1-header-without-band-asks-1-gb-of-zeros", "lerc decoder: a raster of", MiB},
        {"lerc_texture", "lerc2-header-asks-2-gb-of-floats", "lerc decoder: a raster of", MiB},
        // GIFs that declare far more pixels than their LZW codes can give: above the budget once
        // expanded to RGB, or within it and refused before the read.
        {"texture_decode", "gif-paletted-17993x24888-hashed-for-seconds", "GDALCodec: a raster of 17993 x 24888",
         8 * MiB},
        {"texture_decode", "gif-paletted-28009x28005-expands-to-2-gb", "GDALCodec: a raster of 28009 x 28005", 8 * MiB},
        {"texture_decode", "gif-paletted-16000x16000-within-budget-from-30-bytes",
         "GDALCodec: the raster could not be read: a GIF stream of 30 bytes cannot hold 16000 x 16000 pixels", 8 * MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The harness name serves twice, as the fixture's directory here and as the choice of
        // decoder in decodeAsHarness.
        const std::string input =
            readFile(gnrtest::fixturePath(std::filesystem::path("fuzz/regressions") / c.harness / c.name));
        ASSERT_FALSE(input.empty());
        Outcome outcome;
        const std::uint64_t allocated = allocatedBy([&] { outcome = decodeAsHarness(c.harness, input); });
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(outcome.status.rfind(c.status, 0), 0u) << outcome.status;
        // A refused input has no texture, so its limit is extraBytes alone. The constant tile
        // takes 10,604 x 12,089 x 4 = 512,767,024 bytes, and with 1 MiB on top a second buffer of
        // that size would break the limit.
        const std::uint64_t pixels = outcome.texture != nullptr ? outcome.texture->getBufferSize() : 0;
        EXPECT_LE(allocated, pixels + c.extraBytes) << "texture of " << pixels << " bytes";
        // This reads the buffer as floats, which suits the table's one decoding case; a decoding
        // case of another format or value needs its own check.
        if (outcome.texture != nullptr && pixels > 0) {
            // The constant tile's value, first and last pixel.
            const float* floats = reinterpret_cast<const float*>(outcome.texture->getBuffer());
            EXPECT_EQ(floats[0], 5.0f);
            EXPECT_EQ(floats[pixels / 4 - 1], 5.0f);
        }
    }
}

// A paletted GIF of 3,000 x 2,000 pixels that compresses (blocks of four grey levels)
// written by GDAL's own GIF driver: decoded, every pixel expanded from the colour table.
TEST(FewBytesDecode, LargeGIFDecodes) {
    constexpr int W = 3000, H = 2000;
    texturetest::registeredDecoders();
    // Blocks of 64 x 64 pixels in diagonal steps: (0, 0) gives 0, (64, 0) gives 1, and (200, 64)
    // gives (3 + 1) % 4 = 0.
    const auto level = [](int x, int y) { return std::uint8_t((x / 64 + y / 64) % 4); };
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", W, H, 1, GDT_Byte, nullptr);
    ASSERT_NE(mem, nullptr);
    std::vector<std::uint8_t> source(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            source[std::size_t(y) * W + x] = level(x, y);
    GDALRasterBandH band = GDALGetRasterBand(mem, 1);
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, W, H, source.data(), W, H, GDT_Byte, 0, 0), CE_None);
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    for (int i = 0; i < 256; ++i) {
        // The pixels use indices 0 to 3 only, which become the greys 0, 40, 80 and 120; the
        // comparison at the end recomputes them as level * 40.
        const GDALColorEntry entry{short(i * 40 % 256), short(i * 40 % 256), short(i * 40 % 256), 255};
        GDALSetColorEntry(table, i, &entry);
    }
    GDALSetRasterColorTable(band, table);
    // The band keeps its own copy of the table, so this one can be destroyed at once.
    GDALDestroyColorTable(table);
    const char* path = "/vsimem/few-bytes-large.gif";
    GDALDatasetH gif = GDALCreateCopy(GDALGetDriverByName("GIF"), path, mem, FALSE, nullptr, nullptr, nullptr);
    GDALClose(mem);
    ASSERT_NE(gif, nullptr);
    // Closing the dataset finishes the file, so it comes before the bytes are fetched.
    GDALClose(gif);
    vsi_l_offset length = 0;
    // FALSE leaves the buffer owned by the in-memory file. The string below copies it before
    // VSIUnlink releases it.
    GByte* bytes = VSIGetMemFileBuffer(path, &length, FALSE);
    ASSERT_NE(bytes, nullptr);
    // The leading byte 4 selects .gif in kGDALExtensions.
    const std::string input = std::string(1, char(4)) + std::string(reinterpret_cast<const char*>(bytes), length);
    VSIUnlink(path);
    EXPECT_LT(input.size(), std::size_t(W) * H / 10) << "the fixture should be a compressed GIF";

    const Outcome outcome = decodeAsHarness("texture_decode", input);
    ASSERT_EQ(outcome.status, "decoded 3000x2000");
    const std::size_t channels = gnrx::Texture::getBytesPerPixel(outcome.texture->getFormat());
    ASSERT_GE(channels, 3u);
    const std::uint8_t* pixels = outcome.texture->getBuffer();
    // Mismatches are summed and checked once, rather than with 18,000,000 separate expectations.
    std::size_t wrong = 0;
    for (int y = 0; y < H; ++y) // stored last row first
        for (int x = 0; x < W; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                wrong += pixels[(std::size_t(H - 1 - y) * W + x) * channels + c] != std::uint8_t(level(x, y) * 40);
    EXPECT_EQ(wrong, 0u);
}

// The texture the library's own decode gives for a one-band LERC1 blob: its floats, invalid
// pixels NaN, rows reversed when flipped.
std::vector<float> libraryFloats(const lerctest::Bytes& blob, bool flip) {
    unsigned int info[7] = {};
    double range[3] = {};
    EXPECT_EQ(gnr_lerc_getBlobInfo(blob.data(), unsigned(blob.size()), info, range, 7, 3), 0u);
    const std::uint32_t w = info[2], h = info[3];
    std::vector<float> values(std::size_t(w) * h);
    std::vector<unsigned char> valid(values.size());
    EXPECT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), valid.data(), int(w), int(h), 1, 6, values.data()),
              0u);
    std::vector<float> out(values.size());
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t k = std::size_t(y) * w + x;
            // The caller compares bytes, so a hole needs exactly this NaN pattern; another NaN
            // payload would count as a difference. When flipped, row 0 of a 1,500-row raster lands
            // in row 1,499.
            out[std::size_t(flip ? h - 1 - y : y) * w + x] =
                valid[k] != 0 ? values[k] : std::bit_cast<float>(std::uint32_t(0x7FC00000));
        }
    return out;
}

// Each raster is encoded once and decoded with and without the flip. The expected floats come from
// the blob through libraryFloats, not from the source, so the loss that maxError permits does not
// enter the comparison.
TEST(FewBytesDecode, LargeLerc1RastersDecodeAsTheLibraryDecodes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        double maxError;
        std::function<float(std::uint32_t, std::uint32_t)> value;
    };
    const Case cases[] = {
        {"varying values and scattered holes", 2000, 1500, 0.01,
         [&](std::uint32_t x, std::uint32_t y) {
             // Pixel (0, 0) is a hole, as is any whose coordinates add up to a multiple of 17; (1,
             // 0) holds 7 * 0.5 = 3.5.
             return (x + y) % 17 == 0 ? nan : float((x * 7 + y * 13) % 1000) * 0.5f;
         }},
        {"constant with a rectangular hole", 3000, 2000, 0.5,
         [&](std::uint32_t x, std::uint32_t y) { return x > 100 && x < 900 && y > 50 && y < 700 ? nan : 5.0f; }},
        {"constant everywhere", 4096, 4096, 0.5, [](std::uint32_t, std::uint32_t) { return -2.5f; }},
        {"no valid pixel", 1024, 768, 0.5, [&](std::uint32_t, std::uint32_t) { return nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> source(std::size_t(c.width) * c.height);
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x)
                source[std::size_t(y) * c.width + x] = c.value(x, y);
        const TexturePtr texture = texcodectest::makeTexture(c.width, c.height, gnrx::Texture::FLOAT32, source);
        const auto options = codecstest::makeMap([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"lercVersion", L"LERC_V1");
            b.setFloat(L"textureMaxError", c.maxError);
            b.setBool(L"textureFlipH", false);
        });
        objtest::RecordingCallbacks callbacks;
        texcodectest::encodeWith<LercEncoder>(textures::LERC_ENCODER_ID, options.get(), callbacks, {texture});
        ASSERT_EQ(callbacks.entities.size(), 1u);
        const lerctest::Bytes blob = callbacks.entities[0].bytes;
        // The signature confirms that the option produced a LERC1 blob, the format this test is
        // about.
        ASSERT_EQ(std::string(blob.begin(), blob.begin() + 10), "CntZImage ");
        for (const bool flip : {false, true}) {
            std::istringstream in(std::string(blob.begin(), blob.end()));
            std::vector<std::shared_ptr<gnrx::Content>> results;
            std::wstring warnings;
            // Without the query the decoder reverses the rows; flipH=false keeps them in blob
            // order.
            LercDecoder().decode(results, in, nullptr, flip ? L"file:/t.lerc" : L"file:/t.lerc?flipH=false", nullptr,
                                 warnings);
            ASSERT_EQ(results.size(), 1u);
            const auto decoded = std::dynamic_pointer_cast<gnrx::Texture>(results.front());
            ASSERT_NE(decoded, nullptr);
            ASSERT_EQ(decoded->getWidth(), c.width);
            ASSERT_EQ(decoded->getHeight(), c.height);
            const std::vector<float> expected = libraryFloats(blob, flip);
            // Equal sizes are asserted first, so memcmp cannot run past the shorter buffer.
            // Comparing bytes also lets NaN match NaN, which == on floats never does.
            ASSERT_EQ(decoded->getBufferSize(), expected.size() * 4);
            EXPECT_EQ(std::memcmp(decoded->getBuffer(), expected.data(), expected.size() * 4), 0) << "flip " << flip;
        }
    }
}

} // namespace
