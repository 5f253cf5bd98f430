// Bitmaps: files the object owns (PNG and JPEG, cropped at the top left), built-in resources,
// and images whose header claims too much.
#include <TervixFileHelperLibEx/GdiPlusBitmap.h>

#include "helperlib/util/BitmapResources.h"

#include "gnrtest/AddressSpaceLimit.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace TervixFileHelperLibEx;

namespace {

namespace fs = std::filesystem;

// Declared ahead because testseams::bitmapResources below calls it, while its definition has to
// follow otherModule and EMPTY_BYTES, which it uses.
const std::vector<helperlib::ResourceEntry>& seamResources();

} // namespace

namespace testseams {
// Has external linkage, unlike the helpers around it, so that code in another translation unit can
// link to it. The returned reference stays valid until the process ends, because the table behind
// it is a static.
const std::vector<helperlib::ResourceEntry>& bitmapResources() {
    return seamResources();
}
} // namespace testseams

namespace {

// C++ has no arrays of length zero, so the empty resource points at one real byte and gives its
// size as 0 separately.
const unsigned char EMPTY_BYTES[1] = {0};
// An address inside another loaded object (the C library).
HMODULE otherModule() {
    return reinterpret_cast<HMODULE>(&::getpid);
}

const std::vector<helperlib::ResourceEntry>& seamResources() {
    // Built on the first call, so the table is ready however early it is asked for. Its single
    // entry has the type PNG, the id 5 and no bytes, and belongs to the module that otherModule
    // names.
    static const std::vector<helperlib::ResourceEntry> entries = {
        {u"PNG", 0, nullptr, 5, EMPTY_BYTES, 0, otherModule()},
    };
    return entries;
}

// Stands for the library under test in the Load calls: an address inside a module serves as its
// handle, here that of GdiplusStartup.
HMODULE library() {
    return reinterpret_cast<HMODULE>(&GdiplusStartup);
}

std::u16string wide(const fs::path& p) {
    return win32compat::toUTF16(p.string());
}

// 100 x 80, RGBA: a pattern with every channel varying.
std::vector<std::uint8_t> sourceRGBA(std::uint32_t width, std::uint32_t height) {
    // Widening the first factor makes the whole product a size_t; 100 x 80 gives 32000 bytes.
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
            // Each colour grows at its own rate, so swapped channels or axes change the result:
            // the pixel at x = 10, y = 20 is 20, 60, 30. At 100 x 80 the largest values are 198,
            // 237 and 178; a larger image would wrap at 256. Alpha stays opaque.
            p[0] = static_cast<std::uint8_t>(x * 2);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    return rgba;
}

void writePNG(const fs::path& path, std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, which is how sourceRGBA lays them out. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

// The top-left width x height part of an RGBA image, as BGRA.
std::vector<std::uint8_t> expectedBGRA(const std::vector<std::uint8_t>& rgba, std::uint32_t stride, std::uint32_t width,
                                       std::uint32_t height, int channels = 4) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The stride counts pixels of the full source row, not of the crop. For a 50 x 40 crop
            // of a 100 pixel wide RGBA image, the second row starts at byte (1 * 100 + 0) * 4 =
            // 400. With 3 channels there is no alpha to read, so 255 is filled in.
            const std::uint8_t* p = &rgba[(std::size_t{y} * stride + x) * static_cast<std::size_t>(channels)];
            out.insert(out.end(), {p[2], p[1], p[0], channels == 4 ? p[3] : std::uint8_t{255}});
        }
    return out;
}

void expectImage(const BitmapImage* image, std::uint32_t width, std::uint32_t height,
                 const std::vector<std::uint8_t>& bgra) {
    // Must come first and end the helper, since the checks after it go through the pointer.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), width);
    EXPECT_EQ(image->GetHeight(), height);
    // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of bytes.
    EXPECT_TRUE(image->GetPixels() == bgra);
}

TEST(Bitmap, FilesOpenCroppedAtTheTopLeft) {
    gnrtest::TempDir dir;
    const std::vector<std::uint8_t> rgba = sourceRGBA(100, 80);
    // Each axis is limited by itself to the smaller of the wanted and the real size, without
    // scaling: 50 x 200 gives 50 x 80, and 300 x 10 gives 100 x 10.
    struct Case {
        SIZE wanted;
        std::uint32_t width, height;
    } cases[] = {
        {{120, 120}, 100, 80}, {{100, 80}, 100, 80}, {{50, 40}, 50, 40}, {{50, 200}, 50, 80}, {{300, 10}, 100, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted.cx << "x" << c.wanted.cy);
        // Written anew in each round, because the bitmap of the round before deleted the file when
        // it was destroyed.
        writePNG(dir / "a.png", 100, 80, rgba);
        CGdiPlusBitmap bitmap;
        ASSERT_TRUE(bitmap.Open(wide(dir / "a.png").c_str(), c.wanted));
        expectImage(bitmap, c.width, c.height, expectedBGRA(rgba, 100, c.width, c.height));
    }

    // JPEG, made and decoded by the libjpeg-turbo tools as the reference.
    std::ofstream ppm(dir / "a.ppm", std::ios::binary);
    // A binary PPM holds RGB triplets, so the loop writes 3 of every 4 source bytes and leaves out
    // alpha.
    ppm << "P6\n100 80\n255\n";
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        ppm.write(reinterpret_cast<const char*>(&rgba[i]), 3);
    // Closed before cjpeg starts, or the tool could read a file whose last bytes are still in the
    // stream's buffer.
    ppm.close();
    ASSERT_EQ(std::system(
                  ("cjpeg -quality 90 -outfile " + (dir / "a.jpg").string() + " " + (dir / "a.ppm").string()).c_str()),
              0);
    // JPEG is lossy, so the pixels to expect come from decoding the same a.jpg, not from the
    // source pattern. Both tools have to be on the PATH.
    ASSERT_EQ(
        std::system(("djpeg -ppm -outfile " + (dir / "ref.ppm").string() + " " + (dir / "a.jpg").string()).c_str()), 0);
    std::ifstream in(dir / "ref.ppm", std::ios::binary);
    const std::string ref{std::istreambuf_iterator<char>(in), {}};
    const std::string header = "P6\n100 80\n255\n";
    // The pixel data is taken from a fixed offset, which holds only if djpeg wrote exactly this
    // header.
    ASSERT_EQ(ref.substr(0, header.size()), header);
    const std::vector<std::uint8_t> decoded(ref.begin() + static_cast<long>(header.size()), ref.end());
    CGdiPlusBitmap jpeg;
    ASSERT_TRUE(jpeg.Open(wide(dir / "a.jpg").c_str(), {50, 40}));
    expectImage(jpeg, 50, 40, expectedBGRA(decoded, 100, 50, 40, 3));
}

TEST(Bitmap, TheObjectOwnsItsFile) {
    gnrtest::TempDir dir;
    std::ofstream(dir / "not-an-image.bin") << "GIF89a but not really";
    writePNG(dir / "first.png", 4, 4, sourceRGBA(4, 4));
    writePNG(dir / "second.png", 4, 4, sourceRGBA(4, 4));
    {
        CGdiPlusBitmap bitmap;
        // A failed Open still takes over the file; it exists until the scope ends and the object
        // goes.
        EXPECT_FALSE(bitmap.Open(wide(dir / "not-an-image.bin").c_str(), {10, 10}));
        EXPECT_EQ(static_cast<BitmapImage*>(bitmap), nullptr);
        EXPECT_TRUE(fs::exists(dir / "not-an-image.bin"));
    }
    EXPECT_FALSE(fs::exists(dir / "not-an-image.bin")); // still owned, deleted with the object
    {
        CGdiPlusBitmap bitmap;
        ASSERT_TRUE(bitmap.Open(wide(dir / "first.png").c_str(), {10, 10}));
        // Opening another file on the same object gives up the first one, which is deleted at
        // once.
        ASSERT_TRUE(bitmap.Open(wide(dir / "second.png").c_str(), {10, 10}));
        EXPECT_FALSE(fs::exists(dir / "first.png"));
        // Empty drops the image but keeps the file, which goes only with its owner.
        bitmap.Empty();
        EXPECT_EQ(static_cast<BitmapImage*>(bitmap), nullptr);
        EXPECT_TRUE(fs::exists(dir / "second.png"));
        // Ownership passes from bitmap to moved and on to target. Neither move may delete the
        // file; that happens once the scope ends.
        CGdiPlusBitmap moved(std::move(bitmap));
        CGdiPlusBitmap target;
        target = std::move(moved);
        EXPECT_TRUE(fs::exists(dir / "second.png"));
    }
    EXPECT_FALSE(fs::exists(dir / "second.png"));
    fs::create_directories(dir / "folder.png");
    {
        CGdiPlusBitmap bitmap;
        EXPECT_FALSE(bitmap.Open(wide(dir / "folder.png").c_str(), {10, 10}));
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.png")); // a folder is never deleted
}

TEST(Bitmap, Resources) {
    CGdiPlusBitmapResource banner(296, u"PNG", library());
    ASSERT_NE(static_cast<BitmapImage*>(banner), nullptr);
    EXPECT_EQ(static_cast<BitmapImage*>(banner)->GetWidth(), 300u);
    EXPECT_EQ(static_cast<BitmapImage*>(banner)->GetHeight(), 71u);
    CGdiPlusBitmapResource other;
    // The type name matches whatever its case.
    EXPECT_TRUE(other.Load(297, u"png", library()));
    ASSERT_NE(static_cast<BitmapImage*>(other), nullptr);
    EXPECT_EQ(static_cast<BitmapImage*>(other)->GetWidth(), 190u);
    EXPECT_EQ(static_cast<BitmapImage*>(other)->GetHeight(), 67u);
    EXPECT_TRUE(other.Load(MAKEINTRESOURCEW(296), u"PNG", library()));
    // A failed Load also drops the image that the object held before.
    EXPECT_FALSE(other.Load(298, u"PNG", library()));
    EXPECT_EQ(static_cast<BitmapImage*>(other), nullptr);
    EXPECT_FALSE(other.Load(296, u"JPG", library()));
    EXPECT_FALSE(other.Load(296, 10u, library()));
    EXPECT_FALSE(other.Load(u"296", u"PNG", library())); // a name is not an id
    EXPECT_FALSE(other.Load(296, u"PNG", nullptr));      // a module without a table
    EXPECT_FALSE(other.Load(296, u"PNG", otherModule()));
    EXPECT_FALSE(other.Load(5, u"PNG", otherModule())); // 0 bytes
    EXPECT_EQ(static_cast<BitmapImage*>(other), nullptr);
    CGdiPlusBitmapResource moved(std::move(banner));
    EXPECT_NE(static_cast<BitmapImage*>(moved), nullptr);
    EXPECT_EQ(static_cast<BitmapImage*>(banner), nullptr);
    std::uintptr_t token = 0;
    EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), 0);
    GdiplusShutdown(token);
}

// A PNG header of the given size (with a valid CRC) and no pixel data worth the name.
std::string claimingPNG(std::uint32_t width, std::uint32_t height) {
    auto be = [](std::uint32_t v) {
        // Most significant byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The checksum covers the type and the data but not the length, and the length counts the
        // data alone.
        const std::string body = type + data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return be(static_cast<std::uint32_t>(data.size())) + body + be(crc);
    };
    // The binary literals carry explicit lengths because they contain zero bytes, at which a plain
    // conversion to a string would stop.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be(width) + be(height) + std::string("\x08\x06\0\0\0", 5)) +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

TEST(Bitmap, HeadersClaimingTooMuchAreRefused) {
    gnrtest::TempDir dir;
    // 16385 is one more than 16384 and is tried on each side alone. 10000 x 10000 keeps both sides
    // below that, yet asks for 100,000,000 pixels, or 400 MB at 4 bytes each.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{100000, 100000}, {16385, 1}, {1, 16385}, {10000, 10000}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        std::ofstream(dir / "big.png", std::ios::binary) << claimingPNG(w, h);
        CGdiPlusBitmap bitmap;
        // The wanted crop is small, so a refusal can only come from what the file itself claims.
        EXPECT_FALSE(bitmap.Open(wide(dir / "big.png").c_str(), {100, 100}));
    }
    // The loop above has run by now; only the part with the memory limit is skipped.
    if (gnrtest::SANITIZED)
        GTEST_SKIP() << gnrtest::SANITIZED_SKIP_REASON;
    std::ofstream(dir / "bomb.png", std::ios::binary) << claimingPNG(100000, 100000);
    const std::u16string bomb = wide(dir / "bomb.png");
    // The limit is 256 MiB, while the claimed image would take 40 GB at 4 bytes a pixel, so the
    // refusal has to come before any allocation of that size.
    EXPECT_TRUE(gnrtest::passesWithAddressSpaceLimit(std::uint64_t{256} << 20, [&] {
        CGdiPlusBitmap bitmap;
        return !bitmap.Open(bomb.c_str(), {100, 100});
    }));
}

} // namespace
