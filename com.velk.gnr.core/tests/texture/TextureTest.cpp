/*
 * Tests textures from the public builder down to the binary header that stores their metadata.
 * TextureBuilder collects metadata, and createTexture combines it with size, format and pixels
 * into a texture whose attributes are read back by key. Other tests compare the header byte for
 * byte, check how textures compare with each other, and read cached values from several threads.
 * Errors are checked through statusOf() and domainError(), which turn an expected exception into a
 * value.
 */
#include "attributes/AttributableUtils.h"
#include "texture/TextureImpl.h"

#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/MaterialMap.h"
#include "util/SimpleTexture.h"
#include "util/TextureHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using gnrx::Texture;

// Returns n bytes from new[], each set to value. The tests hand the array on and never free it, so
// whoever receives it must release it with delete[].
std::uint8_t* pixels(std::size_t n, std::uint8_t value = 0) {
    auto* p = new std::uint8_t[n];
    std::memset(p, value, n);
    return p;
}

// Runs f and gives the status of a StatusException, or STATUS_OK if nothing is thrown. Exceptions
// of other types pass through and fail the test.
gnr::Status statusOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const gnrx::StatusException& e) {
        return e.getStatus();
    }
    return gnr::STATUS_OK;
}

// Does the same for std::domain_error, giving its message. The fallback text matches none of the
// expected messages, so a call that does not throw fails the comparison.
std::string domainError(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::domain_error& e) {
        return e.what();
    }
    return "no domain_error";
}

TEST(TextureFormats, Columns) {
    EXPECT_EQ(Texture::getChannelCount(Texture::FLOAT32), 1);
    EXPECT_EQ(Texture::getChannelCount(Texture::RGB8), 3);
    EXPECT_EQ(Texture::getChannelCount(Texture::RGBA8), 4);
    EXPECT_EQ(Texture::getBytesPerPixel(Texture::FLOAT32), 4);
    EXPECT_TRUE(Texture::hasAlpha(Texture::RGBA8));
    EXPECT_FALSE(Texture::hasAlpha(Texture::RGB8));
    EXPECT_EQ(Texture::getFormatAsString<std::wstring>(Texture::GREY16), L"GREY16");
    EXPECT_EQ(Texture::getFormatAsString<std::string>(Texture::FLOAT32), "FLOAT32");
    EXPECT_EQ(Texture::getFormatFromString(L"RGB8"), Texture::RGB8);
    // 0 is not a valid pixel format, and neither is the 6 used below.
    const auto bad = static_cast<Texture::PixelFormat>(0);
    // Format names must match exactly: lower case, a shortened name, a trailing space and an empty
    // string are all refused.
    for (const auto* f : {L"rgb8", L"RGB", L"RGB8 ", L""})
        EXPECT_EQ(statusOf([f] { Texture::getFormatFromString(f); }), gnr::STATUS_UNKNOWN_FORMAT);
    EXPECT_EQ(statusOf([bad] { Texture::hasAlpha(bad); }), gnr::STATUS_UNKNOWN_FORMAT);
    EXPECT_EQ(statusOf([bad] { Texture::getFormatAsString<std::string>(bad); }), gnr::STATUS_UNKNOWN_FORMAT);
    EXPECT_EQ(statusOf([] { Texture::getFormatAsString<std::wstring>(static_cast<Texture::PixelFormat>(6)); }),
              gnr::STATUS_UNKNOWN_FORMAT);
    // These two functions report a bad format with std::invalid_argument, not with a
    // StatusException like the calls above, so statusOf() cannot be used here.
    for (auto* fn : {&Texture::getBytesPerPixel, &Texture::getChannelCount}) {
        try {
            fn(bad);
            // Reached only if fn returns normally. Without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "no throw";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid pixel format");
        }
    }
}

TEST(TextureBuilderTest, FreshBuilderAttributes) {
    gnrx::TextureBuilder builder;
    // 4 x 2 pixels at 4 bytes each need the 32 bytes passed here.
    const auto t = builder.createTexture(gnrx::URI::create(L"memory://1/t.raw"), 4, 2, Texture::RGBA8, pixels(32));
    EXPECT_EQ(t->getInt(Texture::METADATA_KEY_WIDTH), 4);
    EXPECT_EQ(t->getInt(Texture::METADATA_KEY_HEIGHT), 2);
    EXPECT_EQ(t->getInt(Texture::METADATA_KEY_BYTESPERPIXEL), 4);
    EXPECT_EQ(t->getInt(Texture::METADATA_KEY_DEPTH), 4);
    EXPECT_EQ(t->getString(Texture::METADATA_KEY_FORMAT), L"RGBA8");
    EXPECT_EQ(t->getBufferSize(), 32u);
    EXPECT_EQ(t->getFloatArray(Texture::METADATA_KEY_OFFSET), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(t->getFloatArray(Texture::METADATA_KEY_SCALE), (std::vector<double>{1, 1, 1}));
    // Without a value from the caller, all three noDataValue entries hold the largest double.
    EXPECT_EQ(t->getFloatArray(Texture::METADATA_KEY_NODATAVALUE),
              std::vector<double>(3, std::numeric_limits<double>::max()));
    EXPECT_EQ(t->getFloatArray(Texture::METADATA_KEY_GEOTRANSFORM), (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(t->getString(Texture::METADATA_KEY_UNIT), L"");
    EXPECT_EQ(t->getString(Texture::METADATA_KEY_PROJECTIONREF), L"");
    EXPECT_EQ(t->getName(), L"");
    EXPECT_EQ(t->getWidth(), 4u);
    EXPECT_EQ(t->getFormat(), Texture::RGBA8);
    EXPECT_TRUE(t->isValid());
    EXPECT_EQ(t->getURI()->getText(), L"memory://1/t.raw");
    // The order of the keys is part of what is checked.
    EXPECT_EQ(t->getKeys(),
              (std::vector<std::wstring>{L"width", L"height", L"bytesPerPixel", L"depth", L"format", L"offset",
                                         L"scale", L"noDataValue", L"geoTransform", L"unit", L"projectionRef"}));
    EXPECT_EQ(t->getType(L"scale"), gnr::Attributable::PT_FLOAT_ARRAY);
    EXPECT_EQ(t->getType(L"unit"), gnr::Attributable::PT_STRING);
}

TEST(TextureBuilderTest, SettersAndRejections) {
    gnrx::TextureBuilder builder;
    // The unit field of the header has 32 bytes and the text keeps one free for its end, so 31 of
    // the 40 characters remain.
    builder.setString(L"unit", std::wstring(40, L'm'));
    // Entries that are not given keep their defaults, so {2} reads back as {2, 1, 1}.
    builder.setFloatArray(L"scale", {2});
    builder.setFloatArray(L"offset", {1, 2, 3, 4, 5}); // values beyond the field are ignored
    const auto first = builder.createTexture(gnrx::URI::create(L"memory://1/a"), 1, 1, Texture::GREY8, pixels(1));
    EXPECT_EQ(first->getString(L"unit"), std::wstring(31, L'm'));
    EXPECT_EQ(first->getFloatArray(L"scale"), (std::vector<double>{2, 1, 1}));
    EXPECT_EQ(first->getFloatArray(L"offset"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(first->getFloatArray(L"noDataValue"), std::vector<double>(3, std::numeric_limits<double>::max()));

    // The unit stays for the next texture; createTextureAndReset clears it afterwards.
    const auto second =
        builder.createTextureAndReset(gnrx::URI::create(L"memory://1/b"), 1, 1, Texture::GREY8, pixels(1));
    EXPECT_EQ(second->getString(L"unit"), std::wstring(31, L'm'));
    // The reset cleared the scale as well as the unit, so this texture is back at the defaults.
    const auto third = builder.createTexture(gnrx::URI::create(L"memory://1/c"), 1, 1, Texture::GREY8, pixels(1));
    EXPECT_EQ(third->getString(L"unit"), L"");
    EXPECT_EQ(third->getFloatArray(L"scale"), (std::vector<double>{1, 1, 1}));

    // Non-ASCII text is cut at a character boundary and reads back unchanged.
    builder.setString(L"unit", std::wstring(20, L'\u00e9'));
    builder.setString(L"projectionRef", L"EPSG:4326 \u00b0");
    const auto accented = builder.createTexture(gnrx::URI::create(L"memory://1/d"), 1, 1, Texture::GREY8, pixels(1));
    EXPECT_EQ(accented->getString(L"unit"), std::wstring(15, L'\u00e9'));
    EXPECT_EQ(accented->getString(L"projectionRef"), L"EPSG:4326 \u00b0");

    // A setter is refused when the key is unknown or when it exists with another type, such as
    // width set as an int or unit set as a float array. The status is the same in both cases.
    const std::vector<std::function<void()>> rejected = {
        [&] { builder.setBool(L"width", true); },     [&] { builder.setInt(L"width", 1); },
        [&] { builder.setFloat(L"scale", 1); },       [&] { builder.setString(L"format", L"RGB8"); },
        [&] { builder.setBoolArray(L"x", {}); },      [&] { builder.setIntArray(L"x", {}); },
        [&] { builder.setFloatArray(L"unit", {1}); }, [&] { builder.setStringArray(L"x", {}); },
        [&] { builder.setBlindData(L"x", nullptr); },
    };
    // The index is printed with a failure because the lambdas have no names.
    for (std::size_t i = 0; i < rejected.size(); ++i)
        EXPECT_EQ(statusOf(rejected[i]), gnr::STATUS_KEY_NOT_SUPPORTED) << i;
    // Nothing of the header changed.
    const auto after = builder.createTexture(gnrx::URI::create(L"memory://1/e"), 1, 1, Texture::GREY8, pixels(1));
    EXPECT_EQ(after->getString(L"unit"), std::wstring(15, L'\u00e9'));
    EXPECT_EQ(after->getFloatArray(L"scale"), (std::vector<double>{1, 1, 1}));

    // The payload side rejects writes too.
    detail::TexturePayload payload(gnrx::URI::create(), nullptr);
    EXPECT_EQ(statusOf([&] { payload.setString(L"unit", L"m"); }), gnr::STATUS_KEY_NOT_SUPPORTED);
    EXPECT_EQ(statusOf([&] { payload.setFloatArray(L"scale", {1}); }), gnr::STATUS_KEY_NOT_SUPPORTED);
}

TEST(TextureBuilderTest, FailedCreationFreesThePixelsAndKeepsTheMetadata) {
    gnrx::TextureBuilder builder;
    builder.setString(L"unit", L"m");
    const auto uri = gnrx::URI::create(L"memory://1/x");
    // Every case must be refused. The second needs 65536 x 65536 x 4 = 2^34 bytes, which is more
    // than a 32-bit count can hold. The first needs 2 x 2 x 3 = 12 bytes but passes no pixels.
    const struct {
        std::uint32_t w, h;
        Texture::PixelFormat f;
        bool nullPixels;
        const char* message;
    } cases[] = {
        {2, 2, Texture::RGB8, true, "null pixel data with non-zero size"},
        {65536, 65536, Texture::RGBA8, false, "texture byte count does not fit 32 bits"},
        {1, 1, static_cast<Texture::PixelFormat>(9), false, "invalid pixel format"},
    };
    for (const auto& c : cases) {
        try {
            // The array has just 4 bytes whatever size is claimed, so the arguments must be
            // refused before any pixel is read. The resetting call is used on purpose: a failure
            // must leave the builder's metadata alone.
            builder.createTextureAndReset(uri, c.w, c.h, c.f, c.nullPixels ? nullptr : pixels(4));
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The unit set at the start is still there after three failed calls. A null pixel pointer is
    // accepted here because a 0 x 0 texture has no bytes.
    const auto t = builder.createTexture(uri, 0, 0, Texture::RGB8, nullptr);
    EXPECT_EQ(t->getString(L"unit"), L"m");
    EXPECT_EQ(t->getBufferSize(), 0u);
}

TEST(TextureImplTest, HeaderBlockDigestAndErrors) {
    gnrx::TextureBuilder builder;
    builder.setString(L"unit", L"metre");
    builder.setString(L"projectionRef", L"EPSG:2056");
    builder.setFloatArray(L"scale", {0.5, 2, 4});
    builder.setFloatArray(L"geoTransform", {10, 0.25, 0, 20, 0, -0.25});
    const auto t = builder.createTexture(gnrx::URI::create(L"memory://1/g"), 1, 1, Texture::GREY8, pixels(1));

    // The record written out field by field, independently of the header struct.
    std::vector<std::uint8_t> expected(1208, 0);
    // Copies a value in the byte order of the host, so the comparison assumes that the header is
    // kept in that order as well.
    const auto put = [&expected](std::size_t offset, const void* p, std::size_t n) {
        std::memcpy(expected.data() + offset, p, n);
    };
    const std::uint32_t three = 3, one = 1;
    const std::int32_t grey8 = 1;
    const std::uint8_t md5[16] = {0x93, 0xb8, 0x85, 0xad, 0xfe, 0x0d, 0xa0, 0x89,
                                  0xcd, 0xf6, 0x34, 0x90, 0x4f, 0xd5, 0x9f, 0x71};
    const double offset[3] = {0, 0, 0}, scale[3] = {0.5, 2, 4};
    const double none[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max()};
    const double geo[6] = {10, 0.25, 0, 20, 0, -0.25};
    // Each offset is the previous one plus the size of the field before it. For example, the three
    // doubles at 80 end at 104, where the unit starts, and its 32 bytes end at 136, where the geo
    // transform starts.
    put(0, &three, 4);
    put(4, md5, 16);
    put(20, &one, 4);
    put(24, &one, 4);
    put(28, &grey8, 4);
    put(32, offset, 24);
    put(56, scale, 24);
    put(80, none, 24);
    put(104, "metre", 5);
    put(136, geo, 48);
    put(184, "EPSG:2056", 9);
    // The builder returns the public type. The header can be reached only through the
    // implementation class, hence the cast.
    const auto core = static_cast<const core::TextureImpl&>(*t).getCoreTexture();
    const auto& header = core->getHeader();
    // An ASSERT, because the next line reads 1208 bytes from the header and must not run on a
    // shorter one.
    ASSERT_EQ(header->size, 1208u);
    EXPECT_EQ(std::vector<std::uint8_t>(header->data, header->data + 1208), expected);

    // The digest can be read by its key, yet hasKey() does not report it. It holds the same 16
    // bytes as the header does from offset 4.
    EXPECT_FALSE(t->hasKey(L"/core/MD5Hash"));
    const auto* digest = static_cast<const std::uint8_t*>(t->getBlindData(L"/core/MD5Hash"));
    EXPECT_EQ(std::vector<std::uint8_t>(digest, digest + 16), std::vector<std::uint8_t>(md5, md5 + 16));

    // The message names the type that was asked for. A key that exists with another type, such as
    // width read as a bool, is reported just like a key that does not exist.
    EXPECT_EQ(domainError([&] { t->getBool(L"width"); }), "unknown bool key 'width'");
    EXPECT_EQ(domainError([&] { t->getType(L"k"); }), "unknown  key 'k'");
    EXPECT_EQ(domainError([&] { t->getInt(L"format"); }), "unknown int key 'format'");
    EXPECT_EQ(domainError([&] { t->getFloat(L"scale"); }), "unknown float key 'scale'");
    EXPECT_EQ(domainError([&] { t->getString(L"width"); }), "unknown string key 'width'");
    EXPECT_EQ(domainError([&] { t->getBoolArray(L"a"); }), "unknown bool array key 'a'");
    EXPECT_EQ(domainError([&] { t->getIntArray(L"a"); }), "unknown int array key 'a'");
    EXPECT_EQ(domainError([&] { t->getFloatArray(L"unit"); }), "unknown float array key 'unit'");
    EXPECT_EQ(domainError([&] { t->getStringArray(L"a"); }), "unknown string array key 'a'");
    EXPECT_EQ(domainError([&] { t->getBlindData(L"md5"); }), "unknown blind data key 'md5'");
    // The message is narrow text: U+0141 comes out as its low byte 0x41.
    EXPECT_EQ(util::formatUnknownKeyError("float", L"a\u0141"), std::string("unknown float key 'a\x41'"));
}

TEST(TextureImplTest, IdentityComparisonAndEmptyTextures) {
    auto core = std::make_shared<const util::SimpleTexture>(L"memory://1/p", 1, 1, 1,
                                                            std::unique_ptr<std::uint8_t[]>(pixels(1)));
    // Has the same name, size and pixels as core but is a separate object, which shows that
    // textures are compared by identity and not by content.
    auto twin = std::make_shared<const util::SimpleTexture>(L"memory://1/p", 1, 1, 1,
                                                            std::unique_ptr<std::uint8_t[]>(pixels(1)));
    const core::TextureImpl a(core), b(core), c(twin);
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.equals(c));
    // Which of the two sorts first is not fixed, but exactly one of them must.
    EXPECT_NE(a < c, c < a);
    EXPECT_FALSE(a < b);
    EXPECT_EQ(a.getURI()->getText(), L"memory://1/p");
    EXPECT_TRUE(a.isValid());

    // A comparable object of another kind. equals() answers false for it, whereas operator< has no
    // sensible answer and throws std::bad_cast.
    class NotATexture final : public gnrx::ComparableContent {
    public:
        bool equals(const gnrx::ComparableContent&) const override { return false; }
        bool operator==(const gnrx::ComparableContent&) const override { return false; }
        bool operator!=(const gnrx::ComparableContent&) const override { return true; }
        bool operator<(const gnrx::ComparableContent&) const override { return false; }
    } other;
    EXPECT_FALSE(a.equals(other));
    EXPECT_THROW((void)(a < other), std::bad_cast);

    // A wrapper around null behaves like one around the shared empty texture: zero size, format
    // RGB8 and not valid. The last check shows that it really holds that shared object, which is
    // why the two compare equal.
    const core::TextureImpl overNull(nullptr);
    const core::TextureImpl overEmpty(util::detail::emptyTexture());
    for (const core::TextureImpl* t : {&overNull, &overEmpty}) {
        EXPECT_EQ(t->getWidth(), 0u);
        EXPECT_EQ(t->getHeight(), 0u);
        EXPECT_EQ(t->getFormat(), Texture::RGB8);
        EXPECT_EQ(t->getBufferSize(), 0u);
        EXPECT_EQ(t->getInt(L"width"), 0);
        EXPECT_FALSE(t->isValid());
        EXPECT_EQ(t->getName(), L"");
    }
    EXPECT_TRUE(overNull.equals(overEmpty));
    EXPECT_EQ(overNull.getCoreTexture(), util::detail::emptyTexture());
}

// The getters return references, so a value must stay at one address once it has been handed out.
// Eight threads read the same texture at about the same time and must all see the same addresses.
TEST(TextureImplConcurrency, CachedReadsGiveTheSameReferences) {
    gnrx::TextureBuilder builder;
    builder.setString(L"unit", L"m");
    const auto t = builder.createTexture(gnrx::URI::create(L"memory://1/c"), 2, 2, Texture::RGB8, pixels(12, 7));
    struct Seen {
        const std::wstring* format = nullptr;
        const std::wstring* unit = nullptr;
        const std::wstring* projection = nullptr; // empty text, filled once all the same
        const std::vector<double>* scale = nullptr;
        const std::vector<double>* geo = nullptr;
        const std::uint8_t* buffer = nullptr;
    };
    // One element for each thread, created before the threads start, so no two threads write to
    // the same memory.
    std::vector<Seen> seen(8);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is captured by value because the loop changes it while the threads are running.
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            // Waits until all eight threads are ready, so that the first reads compete. The 8 must
            // match the size of seen.
            while (ready.load() < 8) {
            }
            seen[i] = {&t->getString(L"format"),           &t->getString(L"unit"),
                       &t->getString(L"projectionRef"),    &t->getFloatArray(L"scale"),
                       &t->getFloatArray(L"geoTransform"), t->getBuffer()};
        });
    }
    // All threads are joined before the results are read, so the comparisons below need no lock.
    for (auto& th : threads)
        th.join();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.format, seen[0].format);
        EXPECT_EQ(s.unit, seen[0].unit);
        EXPECT_EQ(s.projection, seen[0].projection);
        EXPECT_EQ(s.scale, seen[0].scale);
        EXPECT_EQ(s.geo, seen[0].geo);
        EXPECT_EQ(s.buffer, seen[0].buffer);
    }
    EXPECT_EQ(*seen[0].format, L"RGB8");
    // Index 11 is the last of the 2 x 2 x 3 = 12 bytes, each filled with 7.
    EXPECT_EQ(seen[0].buffer[11], 7);
}

} // namespace
